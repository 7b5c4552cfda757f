#include "PanelWalk.h"

#include "GaugeLine.h"

#include "platform/core/NameRules.h"
#include "platform/core/Paths.h"

#include <QThread>
#include <algorithm>
#include <functional>
#include <new>
#include <type_traits>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace GauModule::detail {

namespace fs = platform::fs;

namespace {

// A file name holds at most 255 characters, ".GAU" included.
constexpr qsizetype kLongestGaugeName = 255 - 4;
// Each worker's own memory adds to a Scan's peak: past sixteen workers that
// weighs more than what a Scan could still gain.
constexpr int kMostWorkers = 16;

std::atomic<int> g_liveWorkers{0};

// What a result costs beyond its names' characters.
constexpr qint64 kNodeBytes = 256;

// Takes the walk's lock back between the steps of a node's work, trying for a
// moment before sleeping on it: it is held for well under a microsecond at a
// time, and a thread put to sleep on it costs itself, and the thread that
// wakes it, a call into the system.
void lockSoon(std::unique_lock<std::mutex>& lock) {
    constexpr int kTries = 64;
    for (int i = 0; i < kTries; ++i) {
        if (lock.try_lock())
            return;
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    }
    lock.lock();
}

qint64 weightOf(const PanelNames& names) {
    return kNodeBytes + qint64(sizeof(void*)) * names.size();
}

qint64 weightOf(const fs::Listing& listing) {
    qint64 bytes = kNodeBytes;
    // Each name with its key.
    for (const QString& name : listing.names())
        bytes += 4 * name.size() + 64;
    return bytes;
}

} // namespace

bool isPassedOverFolder(const QString& upperName) {
    return upperName == QLatin1String("SOUND") || upperName == QLatin1String("MODEL") ||
           upperName.startsWith(QLatin1String("TEXTURE"));
}

bool isPassedOverFile(const QString& upperName) {
    return upperName == QLatin1String("AIRCRAFT.CFG") || upperName == QLatin1String("MODEL.CFG") ||
           upperName == QLatin1String("SOUND.CFG");
}

// The name by which a listed entry is used (each system's rule in
// NameRules.h).
QString entryName(const QString& name) {
    return platform::names::ofListedEntry(name);
}

// One shard's open-addressed table of entries. A slot, once filled, keeps
// its entry; a table that fills up is replaced by one twice its size, and the
// old one stays until the walk ends, since a thread may still be reading it.
// A slot holds its entry's hash too, so that a search passes over the
// entries of other names without reading them.
struct alignas(64) NameIds::Table {
    struct Slot {
        std::atomic<size_t> hash{0}; // written before the entry is
        std::atomic<const Entry*> entry{nullptr};
    };
    explicit Table(size_t size) : mask(size - 1), slots(new Slot[size]) {}
    // Read by every search and never written after, on a cache line of
    // their own: how many slots are filled is the shard's count of entries,
    // so that adding a name does not take this line from every thread that
    // searches.
    const size_t mask;
    const std::unique_ptr<Slot[]> slots;

    void put(const Entry& e) {
        size_t i = e.hash & mask;
        while (slots[i].entry.load(std::memory_order_relaxed))
            i = (i + 1) & mask;
        slots[i].hash.store(e.hash, std::memory_order_relaxed);
        slots[i].entry.store(&e, std::memory_order_release);
    }
};

namespace {
constexpr size_t kFirstTableSize = 64;
// The shard by the hash's top bits, the slot by its low bits.
constexpr int kShardShift = int(sizeof(size_t)) * 8 - 6;
} // namespace

NameIds::NameIds(const NameSet* excluded) : excluded_(excluded) {}

NameIds::~NameIds() = default;

const NameIds::Entry* NameIds::findIn(const Table& table, QStringView name, size_t hash) {
    for (size_t i = hash & table.mask;; i = (i + 1) & table.mask) {
        const Table::Slot& slot = table.slots[i];
        const Entry* e = slot.entry.load(std::memory_order_acquire);
        if (!e)
            return nullptr;
        if (slot.hash.load(std::memory_order_relaxed) == hash && e->name() == name)
            return e;
    }
}

NameIds::Entry& NameIds::make(Shard& shard, QStringView name) {
    static_assert(std::is_trivially_destructible_v<Entry> && alignof(Entry) <= 8);
    constexpr size_t kBlock = 8192;
    const size_t bytes = (sizeof(Entry) + sizeof(char16_t) * size_t(name.size()) + 7) & ~size_t(7);
    if (bytes > shard.left) {
        const size_t size = std::max(bytes, kBlock);
        shard.blocks.emplace_back(new char[size]);
        shard.free = shard.blocks.back().get();
        shard.left = size;
    }
    Entry* e = new (shard.free) Entry;
    e->size = name.size();
    std::copy(name.utf16(), name.utf16() + name.size(), reinterpret_cast<char16_t*>(e + 1));
    shard.free += bytes;
    shard.left -= bytes;
    return *e;
}

const NameIds::Entry& NameIds::entryOf(QStringView name, size_t hash) {
    static_assert(kShards == 64, "the shard is the hash's top six bits");
    Shard& shard = shards_[hash >> kShardShift];
    if (const Table* t = shard.table.load(std::memory_order_acquire))
        if (const Entry* e = findIn(*t, name, hash))
            return *e;

    std::lock_guard lock(shard.mutex);
    Table* t = shard.table.load(std::memory_order_relaxed);
    if (t) {
        // Another thread may have added it since.
        if (const Entry* e = findIn(*t, name, hash))
            return *e;
    }
    // The current table holds every entry of the shard.
    if (!t || (shard.entries.size() + 1) * 2 > t->mask + 1) {
        auto bigger = std::make_unique<Table>(t ? 2 * (t->mask + 1) : kFirstTableSize);
        for (const Entry* e : shard.entries)
            bigger->put(*e);
        t = bigger.get();
        shard.tables.push_back(std::move(bigger));
        shard.table.store(t, std::memory_order_release);
    }
    Entry& e = make(shard, name);
    e.hash = hash;
    e.id = next_.fetch_add(1, std::memory_order_relaxed);
    // Membership alone: a walk over the sorted list until the first equal
    // name gives the same answer.
    e.excluded = excluded_ && excluded_->contains(name.toString());
    shard.entries.push_back(&e);
    t->put(e);
    return e;
}

PanelNames ReadPanelNames(const QString& panelPath, const WalkRules& rules, NameIds& ids,
                          NameReader& names, const QString& pathOnDisk,
                          const std::atomic<bool>* stop) {
    const bool findMode = rules.findMode;
    PanelNames out;
    try {
        std::optional<fs::TextReader> opened;
        if (pathOnDisk.isEmpty())
            opened.emplace(panelPath);
        else
            opened.emplace(panelPath, pathOnDisk);
        fs::TextReader& reader = *opened;
        GaugeLineParser parser;
        // A name the file named before adds nothing: the scanner records a
        // name and its panel file at the first sight of the pair.
        const int file = ++names.file;
        bool begun = false;
        const std::function<void(QStringView)> feed = [&](QStringView piece) {
            if (!begun) {
                parser.begin(findMode);
                begun = true;
            }
            parser.feed(piece);
        };
        for (;;) {
            if (stop && stop->load(std::memory_order_relaxed))
                break;
            // A line comes whole unless it is too long to hold, and then in
            // pieces; both give the same names.
            QStringView line;
            begun = false;
            const fs::TextReader::Line got = reader.readLine(line, feed);
            if (got == fs::TextReader::Line::End)
                break;
            if (got == fs::TextReader::Line::Whole ? !parser.parseWhole(line, findMode)
                                                   : !begun || !parser.finish())
                continue;
            const qsizetype whole = parser.text().size();
            VisitGaugeLineNames(parser, [&](QStringView name) {
                // A scan-mode line of n parts yields n names of growing
                // length. A shorter name than the whole text that is longer
                // than any file name can match no installed gauge; recording
                // them all would make one hostile line cost the square of its
                // length.
                if (!findMode && name.size() > kLongestGaugeName && name.size() < whole)
                    return;
                const size_t hash = nameHash(name);
                const NameIds::Entry*& seen = names.recent[hash & (NameReader::kRecent - 1)];
                if (!seen || seen->hash != hash || seen->name() != name)
                    seen = &ids.entryOf(name, hash);
                const NameIds::Entry& entry = *seen;
                const size_t id = size_t(entry.id);
                if (id >= names.lastFile.size())
                    names.lastFile.resize(std::max(id + 1, 2 * names.lastFile.size()), 0);
                if (names.lastFile[id] == file)
                    return;
                names.lastFile[id] = file;
                if (entry.excluded)
                    return;
                if (parser.cut() && name.size() == whole)
                    out.cut.push_back(out.size());
                out.names.push_back({entry.id, &entry});
            });
        }
    } catch (...) {
        out.failure = std::current_exception();
    }
    return out;
}

int PanelWalk::workersFor(int workers) {
    if (workers >= 0)
        return workers;
    // The scanner's own thread takes what no worker has begun, so one
    // processor alone gains nothing from a worker. Otherwise a worker for
    // every processor but the scanner's, which works queued nodes too while
    // it waits; two at least, or the scanner would wait for the very node
    // that the one worker is on.
    const int processors = QThread::idealThreadCount();
    return processors <= 1 ? 0 : std::clamp(processors - 1, 2, kMostWorkers);
}

PanelWalk::PanelWalk(const WalkRules& rules, int workers)
    : rules_(rules), ids_(rules.excluded),
      helps_(workers > 0 && workers >= QThread::idealThreadCount() - 1) {
    threads_.reserve(size_t(std::max(0, workers)));
    garbage_.resize(size_t(std::max(0, workers)));
    for (int i = 0; i < workers; ++i)
        threads_.emplace_back([this, i] { work(i); });
}

PanelWalk::~PanelWalk() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    workCv_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

WalkNodePtr PanelWalk::addRoot(const QString& folder, int index) {
    // Not queued: the scanner lists a top folder itself as it reaches it.
    // Nothing of the walk can go on before that listing anyway, and the
    // nodes made of it, thousands for an AIRCRAFT folder, then come from the
    // scanner's memory, which the tables reuse as the walk frees them. Made
    // by a worker, they left that worker's memory pool holding some 10 MB,
    // freed but still resident, while the tables grew at the walk's end.
    auto node = std::make_shared<WalkNode>();
    node->key = {quint32(index)};
    node->path = folder;
    return node;
}

quint64 PanelWalk::prefixOf(const std::vector<quint32>& key) {
    // Four places of 16 bits, each one more than the place itself so that a
    // shorter key comes first, as it does in the key's own order. A place too
    // large for its bits is the largest value, which orders it rightly
    // against any smaller place; two such keys are then told apart by the
    // whole key.
    quint64 prefix = 0;
    for (size_t i = 0; i < 4; ++i) {
        const quint64 place = i < key.size() ? std::min<quint64>(key[i] + 1ULL, 0xFFFF) : 0;
        prefix = (prefix << 16) | place;
    }
    return prefix;
}

void PanelWalk::pushLocked(const WalkNodePtr& node) {
    // Without workers nothing takes from the queue: the scanner finds each
    // node through its parent.
    if (threads_.empty())
        return;
    heap_.push_back({prefixOf(node->key), node});
    std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void PanelWalk::wakeWorkers(int count) {
    if (threads_.empty())
        return;
    if (count >= int(threads_.size())) {
        workCv_.notify_all();
        return;
    }
    for (int i = 0; i < count; ++i)
        workCv_.notify_one();
}

bool PanelWalk::isDroppedLocked(const WalkNode& node) const {
    for (const WalkNode* n = &node; n; n = n->parent.get())
        if (n->dropped)
            return true;
    return false;
}

PanelWalk::Result PanelWalk::compute(const WalkNodePtr& nodePtr, NameReader& reader) {
    const WalkNode& node = *nodePtr;
    Result r;
    r.disk = node.disk;
    if (node.isFolder) {
        if (node.disk.isEmpty()) {
            // A top folder, as the caller spelt it: found on disk once, then
            // known and listed there. One that cannot be found is listed as
            // asked, for the reason it cannot be.
            const QString disk = fs::resolvePath(platform::withoutTrailingSep(node.path));
            if (disk.isEmpty()) {
                r.listing.emplace(node.path, fs::maskFilesAndFolders, fs::Listing::Keys::Keep);
            } else {
                r.identity = fs::folderIdentityOnDisk(disk);
                r.disk = disk + platform::kSep;
                r.listing.emplace(fs::Listing::ofFolderOnDisk(disk, fs::maskFilesAndFolders,
                                                              fs::Listing::Keys::Keep));
            }
        } else {
            r.identity = fs::folderIdentityOnDisk(node.disk);
            r.listing.emplace(fs::Listing::ofFolderOnDisk(node.disk, fs::maskFilesAndFolders,
                                                          fs::Listing::Keys::Keep));
        }
        r.weight = weightOf(*r.listing);
        if (r.listing->error() == 0)
            r.children = childrenOf(nodePtr, r.disk, *r.listing);
    } else {
        r.names = ReadPanelNames(node.path, rules_, ids_, reader, node.disk, &stop_);
        r.weight = weightOf(r.names);
    }
    return r;
}

void PanelWalk::publish(WalkNode& node, Result&& r) {
    node.disk = std::move(r.disk);
    node.identity = std::move(r.identity);
    node.listing = std::move(r.listing);
    node.children = std::move(r.children);
    node.names = std::move(r.names);
    node.weight = r.weight;
}

WalkNode::Children PanelWalk::childrenOf(const WalkNodePtr& node, const QString& disk,
                                         const fs::Listing& all) const {
    WalkNode::Children out;
    quint32 place = 0;
    // Where the folder's path is already spelt as on disk, so are its
    // entries' paths (on Linux, where an entry is used by its name as
    // listed): both are then one string.
    const bool spelledOnDisk = !disk.isEmpty() && disk == node->path;
    const auto child = [&](bool isFolder, const QString& name) {
        auto c = std::make_shared<WalkNode>();
        c->isFolder = isFolder;
        c->key.reserve(node->key.size() + 1);
        c->key = node->key;
        c->key.push_back(place++);
        const QString used = entryName(name);
        c->path = node->path + used;
        if (isFolder)
            c->path += platform::kSep;
        if (spelledOnDisk && used == name) {
            c->disk = c->path;
        } else if (!disk.isEmpty()) {
            c->disk = disk + name;
            if (isFolder)
                c->disk += platform::kSep;
        }
        c->parent = node;
        return c;
    };
    for (qsizetype i = 0; i < all.names().size(); ++i) {
        if (all.isFolder(i) && !isPassedOverFolder(all.key(i)))
            out.subfolders.push_back(child(true, all.names().at(i)));
    }
    out.panelFiles.emplace(all.filtered(rules_.panelPattern, fs::maskFiles));
    const fs::Listing& files = *out.panelFiles;
    for (qsizetype j = 0; j < files.names().size(); ++j) {
        const bool passedOver = isPassedOverFile(files.key(j));
        out.passedOver.push_back(passedOver);
        if (!passedOver)
            out.panels.push_back(child(false, files.names().at(j)));
    }
    return out;
}

int PanelWalk::expandLocked(const WalkNodePtr& node) {
    if (node->expanded || !node->listing || node->listing->error() != 0)
        return 0;
    node->expanded = true;
    if (!node->children)
        node->children = childrenOf(node, node->disk, *node->listing);
    node->subfolders = std::move(node->children->subfolders);
    node->panels = std::move(node->children->panels);
    for (const WalkNodePtr& c : node->subfolders)
        pushLocked(c);
    for (const WalkNodePtr& c : node->panels)
        pushLocked(c);
    return int(node->subfolders.size() + node->panels.size());
}

int PanelWalk::liveWorkersForTesting() {
    return g_liveWorkers.load();
}

void PanelWalk::work(int worker) {
    ++g_liveWorkers;
    struct Ended {
        ~Ended() { --g_liveWorkers; }
    } ended;
    NameReader reader;
    std::vector<WalkNodePtr> trash;
    std::unique_lock lock(mutex_);
    for (;;) {
        workCv_.wait(
            lock, [&] { return stop_ || side_ == Side::Queued || (!heap_.empty() && hasRoom()); });
        if (stop_)
            return;
        if (side_ == Side::Queued) {
            side_ = Side::Running;
            lock.unlock();
            sideTask_(stop_);
            lock.lock();
            side_ = Side::Done;
            doneCv_.notify_all();
            continue;
        }
        runQueued(lock, reader, worker, &trash);
    }
}

void PanelWalk::runQueued(std::unique_lock<std::mutex>& lock, NameReader& reader, int worker,
                          std::vector<WalkNodePtr>* trash) {
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    WalkNodePtr node = std::move(heap_.back().node);
    heap_.pop_back();
    if (trash)
        trash->swap(garbage_[size_t(worker)]);
    const auto freeTrash = [&] {
        if (trash && !trash->empty()) {
            lock.unlock();
            trash->clear();
            lockSoon(lock);
        }
    };
    if (isDroppedLocked(*node) || !claim(*node)) {
        freeTrash();
        return;
    }
    lock.unlock();
    if (trash)
        trash->clear();
    Result result = compute(node, reader);
    // A real folder is expanded once: a link back up the tree would
    // otherwise be listed without end. Which of its names the scanner
    // enters is the scanner's to say; it expands the one it enters itself
    // when a worker took another.
    const bool expands = node->isFolder && result.listing->error() == 0 &&
                         (result.identity.isEmpty() || claimFolder(result.identity));
    int queued = 0;
    lockSoon(lock);
    // The scanner did it itself while this worker was held up.
    if (node->state.load(std::memory_order_relaxed) == WalkNode::State::Done)
        return;
    publish(*node, std::move(result));
    node->madeBy = worker;
    if (isDroppedLocked(*node)) {
        node->state.store(WalkNode::State::Done, std::memory_order_release);
        return;
    }
    node->held = true;
    held_.fetch_add(1, std::memory_order_relaxed);
    heldBytes_.fetch_add(node->weight, std::memory_order_relaxed);
    if (expands)
        queued = expandLocked(node);
    node->state.store(WalkNode::State::Done, std::memory_order_release);
    if (awaited_ == node.get())
        doneCv_.notify_one();
    // The thread takes one of the nodes it queued itself; workers are woken
    // for the rest, outside the lock that they will take at once.
    if (queued > 1) {
        lock.unlock();
        wakeWorkers(queued - 1);
        lockSoon(lock);
    }
}

bool PanelWalk::claimFolder(const QString& identity) {
    Claimed& part = claimed_[qHash(identity) % claimed_.size()];
    std::lock_guard lock(part.mutex);
    // One search, not two: the set grows only by a name it did not hold.
    const qsizetype had = part.identities.size();
    part.identities.insert(identity);
    return part.identities.size() != had;
}

bool PanelWalk::claim(WalkNode& node) {
    WalkNode::State queued = WalkNode::State::Queued;
    return node.state.compare_exchange_strong(queued, WalkNode::State::Running,
                                              std::memory_order_acq_rel);
}

void PanelWalk::release(WalkNode& node) {
    const int held = held_.fetch_sub(1, std::memory_order_relaxed) - 1;
    const qint64 bytes = heldBytes_.fetch_sub(node.weight, std::memory_order_relaxed) - node.weight;
    node.held = false;
    // Workers that found the allowance spent are woken together once a
    // quarter of it is free again, not one by one as each result is taken:
    // each wake-up costs the scanner a call into the system.
    constexpr int kResume = kMostHeld * 3 / 4;
    constexpr qint64 kResumeBytes = kMostHeldBytes * 3 / 4;
    if (held == kResume || (bytes < kResumeBytes && bytes + node.weight >= kResumeBytes)) {
        std::lock_guard lock(mutex_);
        workCv_.notify_all();
    }
}

WalkNode& PanelWalk::take(const WalkNodePtr& node) {
    // What a worker finished is there without the lock: it published the
    // node (result, expansion) with its state.
    const auto done = [&] {
        return node->state.load(std::memory_order_acquire) == WalkNode::State::Done;
    };
    if (claim(*node)) {
        publish(*node, compute(node, scannerReader_));
        node->state.store(WalkNode::State::Done, std::memory_order_release);
    } else if (!done()) {
        std::unique_lock lock(mutex_);
        // Where no processor is spare for the scanner to sleep on, it reads
        // what comes next while a worker finishes the node.
        while (helps_ && !done() && !heap_.empty() && hasRoom())
            runQueued(lock, scannerReader_, -1, nullptr);
        awaited_ = node.get();
        // A worker the system holds up (a busy machine) would hold the
        // scanner up as long: past a moment the scanner does the node
        // itself, and whichever finishes first is taken.
        if (!doneCv_.wait_for(lock, kTakeOver, done)) {
            lock.unlock();
            Result result = compute(node, scannerReader_);
            lock.lock();
            if (!done()) {
                publish(*node, std::move(result));
                node->state.store(WalkNode::State::Done, std::memory_order_release);
            }
        }
        awaited_ = nullptr;
    }
    if (node->held)
        release(*node);
    if (node->isFolder && node->listing->error() == 0 && !node->expanded) {
        if (!node->identity.isEmpty())
            claimFolder(node->identity);
        int queued = 0;
        {
            std::lock_guard lock(mutex_);
            queued = expandLocked(node);
        }
        wakeWorkers(queued);
    }
    return *node;
}

void PanelWalk::dropLocked(WalkNode& node) {
    node.dropped = true;
    if (node.held) {
        node.held = false;
        held_.fetch_sub(1, std::memory_order_relaxed);
        heldBytes_.fetch_sub(node.weight, std::memory_order_relaxed);
    }
    for (const WalkNodePtr& c : node.subfolders)
        if (c)
            dropLocked(*c);
    for (const WalkNodePtr& c : node.panels)
        if (c)
            dropLocked(*c);
    // Children keep their parent: let go of them, or neither is ever freed.
    node.subfolders.clear();
    node.panels.clear();
    node.children.reset();
}

void PanelWalk::setSideTask(std::function<void(const std::atomic<bool>& stop)> task) {
    if (threads_.empty())
        return;
    {
        std::lock_guard lock(mutex_);
        sideTask_ = std::move(task);
        side_ = Side::Queued;
    }
    workCv_.notify_one();
}

bool PanelWalk::finishSideTask() {
    std::unique_lock lock(mutex_);
    if (side_ == Side::None || side_ == Side::Queued) {
        side_ = Side::None;
        return false;
    }
    doneCv_.wait(lock, [&] { return side_ == Side::Done; });
    return true;
}

size_t PanelWalk::freerOf(const WalkNode& node) {
    // A folder's listing and the nodes made of it are the memory of the
    // thread that listed it; a panel file's node, its path and key are its
    // folder's, only its names its own.
    const int by = node.isFolder || !node.parent ? node.madeBy : node.parent->madeBy;
    if (by >= 0)
        return size_t(by);
    return nextFreer_++ % garbage_.size();
}

void PanelWalk::retire(WalkNodePtr&& node) {
    if (threads_.empty())
        return;
    constexpr size_t kBatch = 64;
    retired_.push_back(std::move(node));
    if (retired_.size() < kBatch)
        return;
    std::vector<WalkNodePtr> left;
    {
        std::lock_guard lock(mutex_);
        for (WalkNodePtr& n : retired_) {
            std::vector<WalkNodePtr>& to = garbage_[freerOf(*n)];
            // A worker that found nothing to do for a while has not taken
            // what was handed over before: it is not left to pile up.
            if (to.size() >= 4 * kBatch) {
                left.insert(left.end(), std::make_move_iterator(to.begin()),
                            std::make_move_iterator(to.end()));
                to.clear();
            }
            to.push_back(std::move(n));
        }
    }
    retired_.clear();
}

void PanelWalk::drop(const WalkNodePtr& node) {
    std::lock_guard lock(mutex_);
    const int held = held_.load(std::memory_order_relaxed);
    dropLocked(*node);
    if (held_.load(std::memory_order_relaxed) != held)
        workCv_.notify_all();
}

} // namespace GauModule::detail
