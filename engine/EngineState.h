#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <atomic>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

// What the engine's steps share beyond the tables of GauModule.h.
namespace GauModule::detail {

// The simulator folder the latest inventory listed (with its trailing
// separator), so that the missing-gauge check can look at the same GAUGES
// folder; "" after a reset.
inline QString inventoryPath;
// The GAUGES folders that inventory listed, each with its trailing separator.
inline QStringList inventoryFolders;
// The file length MarkUnusedGauges measured for slot i of cGau, or -1.
inline QList<qint64> measuredBytes;

// The work of the engine's searches and sorts, counted so that tests can
// bound it by the size of their input instead of by a clock: the characters
// of every name looked up in a NameSet or NameIndex by view, and every
// CompareForSort call. They only ever grow.
inline qint64 lookedUpCharacters = 0;
inline qint64 sortComparisons = 0;

// A set of names that is searched with a view into a parser buffer: the
// view is copied into a key kept from call to call, so a name that is
// already known costs no allocation.
class NameSet {
public:
    void reserve(qsizetype n) { set_.reserve(n); }
    void insert(const QString& name) { set_.insert(name); }
    bool contains(const QString& name) const { return set_.contains(name); }
    bool contains(QStringView name) const {
        lookedUpCharacters += name.size();
        key_.resize(name.size());
        std::copy(name.begin(), name.end(), key_.begin());
        return set_.contains(key_);
    }

private:
    QSet<QString> set_;
    mutable QString key_;
};

// The hash NameIndex keys a name by: the same for a name and a view of it,
// so that it can be worked out where the name is found, on another thread.
inline size_t nameHash(QStringView name) {
    return qHash(name, size_t(0));
}

// A map from name to position, searched with a view and its nameHash, so a
// name that is already known costs neither an allocation nor a second hash.
class NameIndex {
public:
    void reserve(qsizetype n) { map_.reserve(size_t(n)); }
    void insert(const QString& name, int position) {
        map_.emplace(Key{name, nameHash(name)}, position);
    }
    // The position of `name`, or -1.
    int find(QStringView name) const { return find(name, nameHash(name)); }
    int find(QStringView name, size_t hash) const {
        lookedUpCharacters += name.size();
        const auto found = map_.find(View{name, hash});
        return found == map_.end() ? -1 : found->second;
    }

private:
    struct Key {
        QString name;
        size_t hash;
    };
    struct View {
        QStringView name;
        size_t hash;
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(const Key& k) const { return k.hash; }
        size_t operator()(const View& v) const { return v.hash; }
    };
    struct Equal {
        using is_transparent = void;
        static QStringView of(const Key& k) { return k.name; }
        static QStringView of(const View& v) { return v.name; }
        template <typename A, typename B> bool operator()(const A& a, const B& b) const {
            return a.hash == b.hash && of(a) == of(b);
        }
    };
    std::unordered_map<Key, int, Hash, Equal> map_;
};

// The threads that read the panels ahead of the scanner: -1 one per
// processor, 0 none (the scanner reads each file itself, as it meets it).
// The tables come out the same either way.
inline int scanWorkers = -1;

// How many of slots 1..n a table really has: before the first Scan of a
// run the exclusion list has no slots at all.
inline int filledSlots(const QStringList& table, int n) {
    return std::max(0, std::min(n, int(table.size()) - 1));
}

// The names of colGauUsed that the scanner kept cut, because the panel line
// named a gauge longer than it keeps (GaugeLineParser::kKept); emptied with
// colGauUsed.
inline QSet<QString> cutNames;

// Slots 1..n of a table as a set.
NameSet setOfSlots(const QStringList& table, int n);

// The file of the gauge in slot i of cGau: the one the inventory listed, or,
// for a slot it did not fill, the name's file in `simulatorPath`'s GAUGES.
QString gaugeFile(int i, const QString& simulatorPath);
// The length of slot i's own file, never of a twin of another spelling.
qint64 gaugeFileLength(int i, const QString& simulatorPath);

// The length of the gauge file at `file`, a path an inventory listed, never of
// a twin of another spelling.
qint64 gaugeFileLengthOf(const QString& file);

// The inventory, taken on another thread while the panels are read: what
// LoadInstalledGauges would find on its own, so that it only has to go
// through it with the window (the same texts, yields and errors, in the same
// order), and the length of every gauge for MarkUnusedGauges.
struct GaugeInventory {
    QString simulatorPath;
    QStringList folders;  // TopFolders(simulatorPath, "GAUGES")
    QStringList excluded; // the exclusion list it was taken with
    struct Listed {
        QString name;  // as the listing gave it
        QString gauge; // its upper-cased name without ".GAU"; "" when it is no .GAU file
        bool excluded = false;
    };
    // Per folder, as far as the folders could be listed: the first whose
    // listing failed is the last, with its error.
    QList<QList<Listed>> listed;
    int error = 0;
    // The gauges it keeps, in the order found, as places in `listed`
    // (folder, entry), and their places sorted by name as the inventory
    // sorts them.
    QList<std::pair<int, int>> kept;
    QList<int> order;
    // When measured: per place in `order`, the length, or -1 when it could
    // not be measured (it is measured again when needed, and fails then as
    // it would have).
    QList<qint64> bytes;
    // When asked for: the names of the gauges installed as cabinets in the
    // folders it listed, as the missing-gauge check takes them.
    std::optional<NameSet> cabinets;
    bool complete = false; // not stopped before its end
};

// Takes the inventory of `simulatorPath`'s GAUGES folders (`folders`) as
// LoadInstalledGauges would with the exclusion list's names `excluded`,
// measuring the gauges when `measure`. Stops early (with a result of no use)
// once `stop` is set. Thread-safe.
GaugeInventory TakeInventory(const QString& simulatorPath, const QStringList& folders,
                             const QStringList& excluded, bool measure, bool cabinets,
                             const std::atomic<bool>& stop);
// The names of the gauges installed as cabinets (NAME.CAB, any letter case)
// at the top level of `folders`.
NameSet cabinetGauges(const QStringList& folders);
// The exclusion list's names as the inventory takes them.
QStringList exclusionNames();

// An inventory taken ahead, for the next LoadInstalledGauges; emptied by it.
inline std::optional<GaugeInventory> inventoryAhead;
// The lengths that inventory measured, for MarkUnusedGauges: slot i of cGau
// as LoadInstalledGauges filled it is place i - 1 of `files`.
struct MeasuredAhead {
    QStringList files;
    QList<qint64> bytes;
};
inline MeasuredAhead measuredAhead;
// The cabinets the inventory that LoadInstalledGauges took ahead found, for
// FindMissingGauges; emptied by it.
inline std::optional<NameSet> cabinetsAhead;

// Leading and trailing spaces removed (spaces only, not tabs).
QString trimSpaces(const QString& text);

} // namespace GauModule::detail
