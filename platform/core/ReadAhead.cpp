#include "ReadAhead.h"

#include "FileSystem.h"
#include "FileSystemOs.h"
#include "Paths.h"

#include <QList>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::fs {

namespace {

std::atomic<bool> g_enabled{true};
std::atomic<int> g_failEvery{0};
std::atomic<int> g_liveWorkers{0};

constexpr int kMostWorkers = 16;
// Workers at work at the start. Each task that had to wait for the disk
// doubles them, up to every worker; each run of kFastRun tasks that found
// everything in memory halves them, down to one: when the folders are in
// memory already, the workers would only take the processors from the scan.
constexpr int kFirstActive = 2;
constexpr int kFastRun = 16;
// After this many tasks in a row that found everything in memory, the
// folders are taken to be in memory: the workers stop, as the inventory
// would not gain what they cost.
constexpr int kInMemory = 256;
// Where the system does not say whether a thread's task read from the disk,
// a task that took this long did.
constexpr auto kSlowTask = std::chrono::microseconds(200);

// An entry as Listing returns it: hidden and system entries are never walked.
struct Item {
    QString upper;
    QString name;
    bool isDir = false;
};

// The entries of `folder` in listing order (ascending by upper-cased name,
// ties by exact name), or an error number.
int listInOrder(const QString& folder, QList<Item>& items) {
    QList<os::RawEntry> raw;
    if (const int err = os::listFolder(folder, raw))
        return err;
    items.reserve(raw.size());
    for (os::RawEntry& e : raw) {
        if (e.hidden || e.system)
            continue;
        QString upper = nameKey(e.name);
        items.append(Item{std::move(upper), std::move(e.name), e.isDir});
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        const int c = QString::compare(a.upper, b.upper, Qt::CaseSensitive);
        return c != 0 ? c < 0 : QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    return 0;
}

// The folder `path` names, matching each component case-blind as the layer
// does (the exact spelling first), or "".
QString resolveFolder(const QString& input) {
    const QString path = withoutTrailingSep(input);
    os::Info info;
    if (os::exactEntry(path, info))
        return info.isDir ? path : QString();
    qsizetype cut = path.size();
    while (cut > 0 && !isSeparator(path.at(cut - 1)))
        --cut;
    if (cut == 0 || cut == path.size())
        return {};
    const QString parent = resolveFolder(path.left(cut));
    if (parent.isEmpty())
        return {};
    const QString upper = nameKey(path.mid(cut));
    QList<Item> items;
    if (listInOrder(parent, items) != 0)
        return {};
    for (const Item& item : items)
        if (item.isDir && item.upper == upper)
            return joinPath(parent, item.name);
    return {};
}

struct Task {
    enum Kind {
        Parent,  // list a parent for the folders of the name looked for
        Listing, // list such a folder, queue lookups of its entries
        Look,    // look at entries of a folder
    };
    Kind kind = Parent;
    QString path;
    QString name;      // Parent: the folder name looked for
    QString suffix;    // Parent, Listing: upper-cased
    QStringList names; // Look: names in the folder `path`
};

std::mutex g_lastMutex;
ReadAhead::Counts g_lastCounts;
ReadAhead::Limits g_defaultLimits;

} // namespace

namespace detail {

class ReadAheadPool {
public:
    explicit ReadAheadPool(const ReadAhead::Limits& limits) : limits_(limits) {
        if (!g_enabled.load())
            return;
        int workers = limits_.workers;
        if (workers <= 0)
            workers = std::clamp(int(std::thread::hardware_concurrency()), 1, kMostWorkers);
        {
            std::lock_guard registry(registryMutex());
            live().push_back(this);
        }
        workers_ = workers;
        started_ = true;
        std::lock_guard lock(mutex_);
        threads_.reserve(size_t(workers));
        grow(std::min(workers, kFirstActive));
    }

    ~ReadAheadPool() { stop(); }

    bool running() const { return started_; }

    void addFolders(const QString& parent, const QString& name, const QString& suffix) {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        Task task;
        task.kind = Task::Parent;
        task.path = parent;
        task.name = name;
        task.suffix = upperCase(suffix);
        tasks_.push_back(std::move(task));
        wakeSome();
    }

    void stop() {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            threads.swap(threads_); // no worker starts another from now on
        }
        wake_.notify_all();
        idle_.notify_all();
        for (std::thread& t : threads)
            t.join();
        if (!started_ || stopped_)
            return;
        stopped_ = true;
        {
            std::lock_guard registry(registryMutex());
            std::erase(live(), this);
        }
        std::lock_guard last(g_lastMutex);
        g_lastCounts = counts_;
    }

    ReadAhead::Counts counts() const {
        std::lock_guard lock(mutex_);
        return counts_;
    }

    void waitUntilIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return stopping_ || (busy_ == 0 && !canTake()); });
    }

    static std::mutex& registryMutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<ReadAheadPool*>& live() {
        static std::vector<ReadAheadPool*> pools;
        return pools;
    }

private:
    // Under mutex_.
    bool canTake() const { return !inMemory_ && !tasks_.empty(); }

    void work() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (busy_ < active_ && canTake()) {
                Task task = std::move(tasks_.front());
                tasks_.pop_front();
                ++busy_;
                lock.unlock();
                const qint64 blocks = os::blocksReadByThisThread();
                const auto start = std::chrono::steady_clock::now();
                run(task);
                const bool waited = blocks >= 0
                                        ? os::blocksReadByThisThread() > blocks
                                        : std::chrono::steady_clock::now() - start > kSlowTask;
                lock.lock();
                --busy_;
                adapt(waited);
                idle_.notify_all();
                continue;
            }
            idle_.notify_all();
            ++sleepers_;
            wake_.wait(lock);
            --sleepers_;
        }
        lock.unlock();
        g_liveWorkers.fetch_sub(1);
    }

    // Under mutex_: wakes as many sleeping workers as may start a task now,
    // and no more; each wakes the next when it finds work beside its own.
    void wakeSome() {
        if (!canTake())
            return;
        const int n = std::min(sleepers_, active_ - busy_);
        for (int i = 0; i < n; ++i)
            wake_.notify_one();
    }

    // Under mutex_: `active` workers may be busy at once; threads are started
    // only when that many are first needed.
    void grow(int active) {
        active_ = active;
        while (!stopping_ && int(threads_.size()) < active_) {
            g_liveWorkers.fetch_add(1);
            try {
                threads_.emplace_back([this] { work(); });
            } catch (...) {
                // The system gives no more threads: the ones there are do
                // the work (none: nothing is read ahead).
                g_liveWorkers.fetch_sub(1);
                workers_ = std::max(1, int(threads_.size()));
                active_ = workers_;
                return;
            }
        }
    }

    // Under mutex_: more workers while the disk is read, fewer while it is not.
    void adapt(bool waited) {
        if (waited) {
            fastRun_ = 0;
            if (active_ < workers_) {
                grow(std::min(workers_, active_ * 2));
                wakeSome();
            }
            return;
        }
        ++fastRun_;
        if (fastRun_ % kFastRun == 0)
            active_ = std::max(1, active_ / 2);
        if (fastRun_ >= kInMemory && !inMemory_) {
            inMemory_ = true;
            tasks_.clear();
        }
    }

    // Whether this operation is one the test seam makes fail.
    bool failsNow() {
        const int every = g_failEvery.load(std::memory_order_relaxed);
        return every > 0 && ++operations_ % every == 0;
    }

    void failed() {
        std::lock_guard lock(mutex_);
        ++counts_.failures;
    }

    void run(const Task& task) {
        // Nothing a worker meets is reported: the inventory meets it too, if
        // it matters, and reports it itself.
        try {
            switch (task.kind) {
            case Task::Parent:
                findFolders(task);
                break;
            case Task::Listing:
                listFolder(task);
                break;
            case Task::Look:
                look(task);
                break;
            }
        } catch (...) {
            failed();
        }
    }

    // The folders named task.name in the folder task.path names.
    void findFolders(const Task& task) {
        const QString parent = failsNow() ? QString() : resolveFolder(task.path);
        const QString upper = nameKey(task.name);
        QList<Item> items;
        if (parent.isEmpty() || listInOrder(parent, items) != 0)
            return failed();
        std::lock_guard lock(mutex_);
        bool any = false;
        for (const Item& item : items) {
            if (!item.isDir || item.upper != upper)
                continue;
            any = true;
            Task next;
            next.kind = Task::Listing;
            next.path = joinPath(parent, item.name);
            next.suffix = task.suffix;
            tasks_.push_back(std::move(next));
        }
        if (!any)
            ++counts_.failures;
        wakeSome();
    }

    void listFolder(const Task& task) {
        QList<Item> items;
        if (failsNow() || listInOrder(task.path, items) != 0)
            return failed();
        const qsizetype perTask = std::max<qsizetype>(1, limits_.entriesPerTask);
        std::lock_guard lock(mutex_);
        ++counts_.folders;
        Task look;
        look.kind = Task::Look;
        look.path = task.path;
        for (const Item& item : items) {
            if (item.isDir || !item.upper.endsWith(task.suffix))
                continue;
            look.names.append(item.name); // the folder's path is kept once
            if (look.names.size() == 1)
                look.names.reserve(perTask);
            if (look.names.size() == perTask) {
                tasks_.push_back(look);
                look.names.clear();
            }
        }
        if (!look.names.isEmpty())
            tasks_.push_back(std::move(look));
        wakeSome();
    }

    void look(const Task& task) {
        qint64 seen = 0, failures = 0;
        for (const QString& name : task.names) {
            bool ok = false;
            {
                std::lock_guard lock(mutex_);
                if (stopping_)
                    break;
            }
            if (!failsNow()) {
                os::Info info;
                ok = os::info(joinPath(task.path, name), info) == 0;
            }
            ++(ok ? seen : failures);
        }
        std::lock_guard lock(mutex_);
        counts_.entries += seen;
        counts_.failures += failures;
    }

    const ReadAhead::Limits limits_;

    mutable std::mutex mutex_;
    std::condition_variable wake_; // work or stop
    std::condition_variable idle_; // a worker finished or found nothing to do
    std::deque<Task> tasks_;
    int busy_ = 0;
    int workers_ = 0;
    int active_ = 0; // how many may be busy at once
    int fastRun_ = 0;
    int sleepers_ = 0;
    bool started_ = false;
    bool stopped_ = false;
    bool inMemory_ = false;
    bool stopping_ = false;
    ReadAhead::Counts counts_;
    std::atomic<qint64> operations_{0};
    std::vector<std::thread> threads_;
};

} // namespace detail

ReadAhead::ReadAhead() : ReadAhead(g_defaultLimits) {}

ReadAhead::ReadAhead(const Limits& limits) : d(std::make_unique<detail::ReadAheadPool>(limits)) {}

ReadAhead::~ReadAhead() {
    stop();
}

void ReadAhead::warmFolders(const QString& parent, const QString& name, const QString& suffix) {
    if (d->running())
        d->addFolders(parent, name, suffix);
}

void ReadAhead::stop() {
    d->stop();
}

ReadAhead::Counts ReadAhead::counts() const {
    return d->counts();
}

void ReadAhead::setEnabled(bool enabled) {
    g_enabled.store(enabled);
}

bool ReadAhead::enabled() {
    return g_enabled.load();
}

void ReadAhead::injectFailuresForTesting(int every) {
    g_failEvery.store(every);
}

void ReadAhead::setDefaultLimitsForTesting(const Limits& limits) {
    g_defaultLimits = limits;
}

void ReadAhead::waitUntilIdleForTesting() {
    std::lock_guard registry(detail::ReadAheadPool::registryMutex());
    for (detail::ReadAheadPool* pool : detail::ReadAheadPool::live())
        pool->waitUntilIdle();
}

ReadAhead::Counts ReadAhead::lastCountsForTesting() {
    std::lock_guard last(g_lastMutex);
    return g_lastCounts;
}

int ReadAhead::liveWorkersForTesting() {
    return g_liveWorkers.load();
}

} // namespace platform::fs
