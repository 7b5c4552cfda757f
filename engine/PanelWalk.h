#pragma once

#include "EngineState.h"

#include "platform/core/FileSystem.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The panel scanner's reading, done ahead of it by worker threads. The scanner
// walks the aircraft folders depth-first in listing order, as ever, and at
// each step asks the walk for what it needs next: a folder's listing, or the
// gauge names of a panel file. Workers list the folders and read and parse the
// panel files of the same tree, nearest to the scanner first, so that what it
// asks for is usually there already; what is not yet there it does itself, at
// once. All that touches the tables stays with the scanner, in its own order,
// so the tables, the status texts and the errors are those of a walk on one
// thread, which is what a walk without workers is.
namespace GauModule::detail {

// A number for each name the panels of one walk name, the same on every
// thread, so that the scanner knows a name it has met by its number rather
// than by looking its text up. A name already numbered is found without a
// lock, which is nearly every name a walk meets: names repeat from aircraft
// to aircraft. Thread-safe.
class NameIds {
public:
    // A numbered name, there as long as the table, its characters right
    // after it: a search that finds it reads one place in memory, not two.
    // `excluded`: the names to leave out (the exclusion list's) hold it.
    struct Entry {
        size_t hash = 0; // nameHash(name())
        qsizetype size = 0;
        int id = 0;
        bool excluded = false;
        QStringView name() const {
            return QStringView(reinterpret_cast<const char16_t*>(this + 1), size);
        }
    };
    // `excluded`, when given, must stay as it is while the table lives.
    explicit NameIds(const NameSet* excluded = nullptr);
    ~NameIds();
    NameIds(const NameIds&) = delete;
    NameIds& operator=(const NameIds&) = delete;

    // The entry of `name` (whose nameHash is `hash`), numbered at its first
    // sight.
    const Entry& entryOf(QStringView name, size_t hash);

private:
    struct Table;
    static constexpr int kShards = 64;
    // Each shard on cache lines of its own, so that threads writing to
    // different shards do not slow one another; its table on one apart from
    // what adding a name writes, since every search reads it.
    struct alignas(64) Shard {
        std::atomic<Table*> table{nullptr};
        alignas(64) std::mutex mutex;               // taken to add a name
        std::vector<std::unique_ptr<Table>> tables; // the current one last
        std::vector<const Entry*> entries;
        // Where entries are made, block after block.
        std::vector<std::unique_ptr<char[]>> blocks;
        char* free = nullptr;
        size_t left = 0;
    };
    static const Entry* findIn(const Table& table, QStringView name, size_t hash);
    static Entry& make(Shard& shard, QStringView name);
    std::array<Shard, kShards> shards_;
    std::atomic<int> next_{0};
    const NameSet* excluded_;
};

// What a panel file names, worked out without the tables: each name its gauge
// lines yield, once, in the order of first sight in the file, with whether the
// parser kept it cut. A file that could not be read to its end holds the names
// before the failure and the failure.
struct PanelNames {
    struct Name {
        int id;                      // its number, all the scanner needs of a name it knows
        const NameIds::Entry* entry; // its text and hash, for one it does not know yet
    };
    std::vector<Name> names;
    std::vector<qsizetype> cut; // the places in `names` of the names kept cut
    std::exception_ptr failure;

    qsizetype size() const { return qsizetype(names.size()); }
    bool isCut(qsizetype i) const { return std::find(cut.begin(), cut.end(), i) != cut.end(); }
};

// What a thread that reads panel files keeps from file to file.
struct NameReader {
    std::vector<int> lastFile; // per number: the file that last named it
    int file = 0;
    // The entries this thread found lately, by their hash's low bits: most
    // names come again from file to file (in a Scan of 8,000 aircraft, 86 of
    // every 100 are found here), and a thread's own slots are nearer to hand
    // than the table that every thread shares. Entries live as long as the
    // walk's table, and so does a reader.
    static constexpr size_t kRecent = 4096;
    std::vector<const NameIds::Entry*> recent = std::vector<const NameIds::Entry*>(kRecent);
};

// A folder or a panel file of the walk. Its key orders it as the walk meets
// it: its parent's key, then its place among the parent's subfolders (first)
// and panel files.
struct WalkNode {
    enum class State { Queued, Running, Done };
    bool isFolder = true;
    std::vector<quint32> key;
    QString path; // a folder's with its trailing separator
    // The same in its spelling on disk, once known: what the workers list and
    // open, so that no name on the way is looked up again. "" for a top
    // folder until it is listed.
    QString disk;
    std::shared_ptr<WalkNode> parent;
    std::atomic<State> state{State::Queued};
    bool held = false;     // a worker's result the scanner has not yet taken
    bool dropped = false;  // the scanner will never ask for it
    bool expanded = false; // its subfolders and panel files are nodes
    qint64 weight = 0;     // what its result holds, roughly in bytes
    // The worker that worked it out, whose memory its result is; -1 for the
    // scanner.
    int madeBy = -1;

    // A folder: its identity and listing, and once expanded its nodes.
    QString identity;
    std::optional<platform::fs::Listing> listing;
    std::vector<std::shared_ptr<WalkNode>> subfolders;
    std::vector<std::shared_ptr<WalkNode>> panels;
    // The same nodes made ready with the listing, outside the walk's lock,
    // until the folder is expanded with them.
    struct Children {
        std::vector<std::shared_ptr<WalkNode>> subfolders, panels;
        // The listing's files of the walk's panel pattern, and which of them
        // the scanner passes over (aircraft.cfg and the like).
        std::optional<platform::fs::Listing> panelFiles;
        std::vector<bool> passedOver;
    };
    std::optional<Children> children;

    // A panel file.
    PanelNames names;
};

using WalkNodePtr = std::shared_ptr<WalkNode>;

// The scanner's rules, which workers must apply alike: which subfolders it
// enters and which files it reads, for the panel pattern the walk began with.
// The names to leave out, the exclusion list's, stay as they are while a walk
// lives.
struct WalkRules {
    bool findMode = false;
    QString panelPattern; // "*.cfg" or "panel.cfg"
    const NameSet* excluded = nullptr;
};

// Reads the gauge names of one panel file, less those `rules` exclude. `stop`
// ends the reading early (what it returns is then of no use). Thread-safe.
// `pathOnDisk`, when not "", is the file's path in its spelling on disk.
// The names are numbered by `ids`; `reader` is the calling thread's own.
PanelNames ReadPanelNames(const QString& panelPath, const WalkRules& rules, NameIds& ids,
                          NameReader& reader, const QString& pathOnDisk = QString(),
                          const std::atomic<bool>* stop = nullptr);

// The scanner's rules by upper-cased name: SOUND, MODEL and TEXTURE* folders
// are passed over, and so are aircraft.cfg, model.cfg and sound.cfg.
bool isPassedOverFolder(const QString& upperName);
bool isPassedOverFile(const QString& upperName);
// The name by which an entry that a listing returned is used in a path.
QString entryName(const QString& name);

class PanelWalk {
public:
    // `workers` threads (0: the scanner does everything itself).
    PanelWalk(const WalkRules& rules, int workers);
    ~PanelWalk(); // stops the workers and waits for them
    PanelWalk(const PanelWalk&) = delete;
    PanelWalk& operator=(const PanelWalk&) = delete;

    // A top folder of the walk, the `index`-th, with its trailing separator:
    // the scanner's own to list, when it takes it.
    WalkNodePtr addRoot(const QString& folder, int index);
    // The node's result, once there: worked out now by the caller when no
    // worker has begun it. A folder comes back expanded.
    WalkNode& take(const WalkNodePtr& node);
    // The node and whatever below it the scanner has not taken are of no
    // further use: what they hold no longer counts against the workers'
    // allowance.
    void drop(const WalkNodePtr& node);
    // The scanner is done with the node: freeing what it holds is left to
    // the workers, off the scanner's thread, which is what a Scan waits for.
    void retire(WalkNodePtr&& node);

    // Work beside the walk for the first worker that is free, such as the
    // inventory that follows it; none without workers.
    void setSideTask(std::function<void(const std::atomic<bool>& stop)> task);
    // Waits for the side task to end; false when no worker began it (it is
    // then never done).
    bool finishSideTask();

    const WalkRules& rules() const { return rules_; }
    // Reads a panel file on the scanner's thread, outside the walk's order.
    PanelNames readHere(const QString& panelPath) {
        return ReadPanelNames(panelPath, rules_, ids_, scannerReader_);
    }

    // The workers the processors call for (none on one processor), for
    // `workers` < 0; else `workers`.
    static int workersFor(int workers);

    // What the workers may hold that the scanner has not taken yet: so many
    // results and so many bytes. Beyond it they wait for the scanner.
    static constexpr int kMostHeld = 512;
    // Workers of every live walk, for tests.
    static int liveWorkersForTesting();
    static constexpr qint64 kMostHeldBytes = qint64(4) << 20;

private:
    // A queued node with the first places of its key packed into one
    // number that orders as the key does: the queue's order is mostly
    // decided without reaching into the nodes, which the queue's lock would
    // otherwise be held for.
    struct Queued {
        quint64 prefix;
        WalkNodePtr node;
    };
    struct Later {
        bool operator()(const Queued& a, const Queued& b) const {
            if (a.prefix != b.prefix)
                return b.prefix < a.prefix;
            return b.node->key < a.node->key;
        }
    };
    static quint64 prefixOf(const std::vector<quint32>& key);
    void work(int worker);
    // Under the lock, with a node queued: takes the first one and works it
    // out, letting go of the lock meanwhile. A worker gives its number and
    // `trash`, where what the scanner handed over to it is freed; the
    // scanner gives -1 and none.
    void runQueued(std::unique_lock<std::mutex>& lock, NameReader& reader, int worker,
                   std::vector<WalkNodePtr>* trash);
    // The worker whose memory most of a node the scanner is done with is,
    // to free it: memory freed by another thread than the one that took it
    // waits for that thread's allocator, which is busy taking more.
    size_t freerOf(const WalkNode& node);
    // What a node's work gives, kept apart until it is published.
    struct Result {
        QString disk, identity;
        std::optional<platform::fs::Listing> listing;
        std::optional<WalkNode::Children> children;
        PanelNames names;
        qint64 weight = 0;
    };
    Result compute(const WalkNodePtr& node, NameReader& reader);
    // The nodes of a listed folder's subfolders and panel files.
    WalkNode::Children childrenOf(const WalkNodePtr& node, const QString& disk,
                                  const platform::fs::Listing& all) const;
    static void publish(WalkNode& node, Result&& result);
    static constexpr std::chrono::microseconds kTakeOver{1000};
    // Under the lock: makes nodes of a listed folder's subfolders and panels,
    // and gives how many it queued, for as many workers to be woken once the
    // lock is let go.
    int expandLocked(const WalkNodePtr& node);
    void wakeWorkers(int count);
    void dropLocked(WalkNode& node);
    bool isDroppedLocked(const WalkNode& node) const;
    void pushLocked(const WalkNodePtr& node);
    bool hasRoom() const {
        return held_.load(std::memory_order_relaxed) < kMostHeld &&
               heldBytes_.load(std::memory_order_relaxed) < kMostHeldBytes;
    }
    // True for the first of a folder's names to be expanded. Not under the
    // walk's lock: every worker asks it once per folder, and the set's
    // search would otherwise be made while every other worker waits.
    bool claimFolder(const QString& identity);
    // Queued to Running, for whichever thread gets there first.
    static bool claim(WalkNode& node);
    void release(WalkNode& node);

    WalkRules rules_;
    NameIds ids_;
    bool helps_;               // the scanner works queued nodes while it waits
    NameReader scannerReader_; // for what the scanner's thread reads itself
    std::mutex mutex_;
    std::condition_variable workCv_;   // workers wait for tasks and allowance
    std::condition_variable doneCv_;   // the scanner waits for a result
    std::vector<Queued> heap_;         // queued nodes, the one the walk meets first on top
    std::vector<WalkNodePtr> retired_; // the scanner's, not yet handed over
    // Handed over, for each worker to free, by freerOf.
    std::vector<std::vector<WalkNodePtr>> garbage_;
    size_t nextFreer_ = 0; // for what the scanner worked out itself
    // The folder identities expanded so far, in parts each with a lock of
    // its own, on cache lines of their own, by the identity's hash.
    struct alignas(64) Claimed {
        std::mutex mutex;
        QSet<QString> identities;
    };
    std::array<Claimed, 16> claimed_;
    const WalkNode* awaited_ = nullptr; // the node the scanner waits for
    std::atomic<int> held_{0};
    std::atomic<qint64> heldBytes_{0};
    // On a cache line of its own: every worker reads it at each line of a
    // panel file, and each result changes the counts above, which would
    // take a line they shared from every worker.
    alignas(64) std::atomic<bool> stop_{false};
    enum class Side { None, Queued, Running, Done };
    alignas(64) Side side_ = Side::None; // under the lock
    std::function<void(const std::atomic<bool>&)> sideTask_;
    std::vector<std::thread> threads_;
};

} // namespace GauModule::detail
