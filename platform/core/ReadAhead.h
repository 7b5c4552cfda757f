#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

// Reading ahead of a walk over folders. A walk made on one thread waits on the
// disk for one listing or file at a time when nothing of the tree is in memory
// yet (the first run after the computer starts); worker threads that list
// the folders it is about to list, and bring in the files it is about to read,
// let it find them in memory instead.
//
// A ReadAhead only ever warms the system's caches: it keeps nothing of what it
// lists, the walker still lists and reads everything itself, and whatever
// fails here is passed over (the walker meets the failure itself, if it is
// one). It paces itself by what this layer's Listing and TextReader have
// listed and read since it began, and ends when it is destroyed. It puts more
// workers to work only while its tasks have the disk read, and leaves a tree
// that turns out to be in memory already alone. The workers touch nothing but
// the system's caches and their own queue.
namespace platform::fs {

namespace detail {
class ReadAheadPool;
} // namespace detail

// Which entries of a tree the walker enters and reads, by the names as they
// are compared (nameKey). Called on the worker threads: they must be safe to
// call from any thread.
struct TreeRules {
    std::function<bool(const QString& upperName)> entersFolder;
    std::function<bool(const QString& upperName)> readsFile;
};

class ReadAhead {
public:
    struct Limits {
        int workers = 0;                 // 0: one per core, at most 16
        qint64 folders = 1024;           // listings ahead of the walker's
        qint64 bytes = qint64(32) << 20; // file bytes ahead of what the walker has read
    };
    // What the workers did, for tests and measurements.
    struct Counts {
        qint64 folders = 0;  // folders listed
        qint64 files = 0;    // files warmed
        qint64 bytes = 0;    // bytes of those files
        qint64 entries = 0;  // entries looked at (warmFolders)
        qint64 failures = 0; // listings, lookups and files that failed
    };

    ReadAhead(); // the default limits
    explicit ReadAhead(const Limits& limits);
    ~ReadAhead(); // stop()
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Warms the tree under `root` (a folder path) in the order a depth-first
    // walk in listing order lists it: each folder `rules` enters is listed,
    // each real folder once however many links lead to it, and each file they
    // read is brought into memory. Hidden and system entries are passed over
    // as Listing passes them over.
    void warmTree(const QString& root, const TreeRules& rules);
    // Warms, after the trees when there is room, every folder of `parent`
    // named `name` (any letter case): its listing and the entries of its
    // files whose names end with `suffix` (any letter case), not their
    // contents.
    void warmFolders(const QString& parent, const QString& name, const QString& suffix);

    // No worker starts anything more; returns when every worker has ended.
    void stop();
    Counts counts() const;

    // Off: no ReadAhead starts a worker (for comparisons; on by default).
    static void setEnabled(bool enabled);
    static bool enabled();

    // Test seams. Every `every`-th operation of the workers fails as a system
    // call would (0: none). waitUntilIdle returns once no worker of any live
    // ReadAhead is busy and none can start anything before the walker moves
    // on. lastCounts are those of the ReadAhead that stopped last. The
    // default limits are those of ReadAhead().
    static void injectFailuresForTesting(int every);
    static void setDefaultLimitsForTesting(const Limits& limits);
    static void waitUntilIdleForTesting();
    static Counts lastCountsForTesting();
    static int liveWorkersForTesting();

private:
    std::unique_ptr<detail::ReadAheadPool> d;
};

namespace detail {
// The walker's side, counted by Listing and TextReader.
void noteListing();
void noteBytesRead(qint64 bytes);
} // namespace detail

} // namespace platform::fs
