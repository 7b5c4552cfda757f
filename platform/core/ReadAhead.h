#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

// Reading ahead of the inventory and the marking. After the panels, a Scan
// lists the GAUGES folders and looks at every gauge in them; the first time
// after the computer starts, nothing of them is in memory yet, and one thread
// would wait on the disk for each entry in turn. Worker threads that list
// those folders and look at their entries while the panels are read let the
// inventory find them in memory instead.
//
// A ReadAhead only ever warms the system's caches: it keeps nothing of what it
// lists, the inventory still lists and looks at everything itself, and
// whatever fails here is passed over (the inventory meets the failure itself,
// if it is one). It puts more workers to work only while its tasks have the
// disk read, leaves folders that turn out to be in memory already alone, and
// ends when it is destroyed. The workers touch nothing but the system's caches
// and their own queue.
namespace platform::fs {

namespace detail {
class ReadAheadPool;
} // namespace detail

class ReadAhead {
public:
    struct Limits {
        int workers = 0;                // 0: one per core, at most 16
        qsizetype entriesPerTask = 128; // entries one task looks at, so that workers share a folder
    };
    // What the workers did, for tests and measurements.
    struct Counts {
        qint64 folders = 0;  // folders listed
        qint64 entries = 0;  // entries looked at
        qint64 failures = 0; // listings and lookups that failed
    };

    ReadAhead(); // the default limits
    explicit ReadAhead(const Limits& limits);
    ~ReadAhead(); // stop()
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Warms every folder of `parent` named `name` (any letter case): its
    // listing and the entries of its files whose names end with `suffix` (any
    // letter case), not their contents. Hidden and system entries are passed
    // over as Listing passes them over.
    void warmFolders(const QString& parent, const QString& name, const QString& suffix);

    // No worker starts anything more; returns when every worker has ended.
    void stop();
    Counts counts() const;

    // Off: no ReadAhead starts a worker (for comparisons; on by default).
    static void setEnabled(bool enabled);
    static bool enabled();

    // Test seams. Every `every`-th operation of the workers fails as a system
    // call would (0: none). waitUntilIdle returns once no worker of any live
    // ReadAhead is busy and none has anything left to start. lastCounts are
    // those of the ReadAhead that stopped last. The default limits are those
    // of ReadAhead().
    static void injectFailuresForTesting(int every);
    static void setDefaultLimitsForTesting(const Limits& limits);
    static void waitUntilIdleForTesting();
    static Counts lastCountsForTesting();
    static int liveWorkersForTesting();

private:
    std::unique_ptr<detail::ReadAheadPool> d;
};

} // namespace platform::fs
