#include "ReadAhead.h"

#include "FileSystem.h"
#include "FileSystemOs.h"
#include "Paths.h"

#include <QList>
#include <QSet>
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

// The walker's side: what Listing and TextReader did, process-wide.
std::atomic<qint64> g_listings{0};
std::atomic<qint64> g_bytesRead{0};

std::atomic<bool> g_enabled{true};
std::atomic<int> g_failEvery{0};
std::atomic<int> g_liveWorkers{0};

constexpr int kMostWorkers = 16;
// Gauge entries looked at per task, so that the workers share a large folder.
constexpr qsizetype kEntriesPerTask = 128;
// How often a worker held back by the limits looks whether the walker has
// moved on.
constexpr auto kPoll = std::chrono::milliseconds(1);
// Workers at work at the start. Each task that had to wait for the disk
// doubles them, up to every worker; each run of kFastRun tasks that found
// everything in memory halves them, down to one: when the tree is in memory
// already, the workers would only take the processors from the walker.
constexpr int kFirstActive = 2;
constexpr int kFastRun = 16;
// After this many tasks in a row that found everything in memory, the
// installation is taken to be in memory: the workers stop, as the walker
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

// Where an entry stands in the order of a depth-first walk in listing order:
// its position and its ancestors' in their folders' listings, from the top.
using Position = std::vector<quint32>;

struct Task {
    enum Kind {
        Roots,   // list the parent of a tree's root for the folders of its name
        Folder,  // list a folder of a tree, queue its subfolders and files
        File,    // warm a file of a tree
        Gauges,  // list a parent for the folders of warmFolders' name
        Listing, // list such a folder, queue lookups of its entries
        Look,    // look at entries
    };
    Kind kind = Folder;
    Position position;
    QString path;
    QString name; // Roots, Gauges: the name looked for; Listing: the suffix
    int rules = -1;
    QStringList paths; // Look: names in the folder `path`
};

// A min-heap on the position: the task the walker reaches first on top.
struct Later {
    bool operator()(const Task& a, const Task& b) const { return b.position < a.position; }
};

class Heap {
public:
    bool empty() const { return tasks_.empty(); }
    const Task& top() const { return tasks_.front(); }
    void push(Task task) {
        tasks_.push_back(std::move(task));
        std::push_heap(tasks_.begin(), tasks_.end(), Later{});
    }
    Task pop() {
        std::pop_heap(tasks_.begin(), tasks_.end(), Later{});
        Task task = std::move(tasks_.back());
        tasks_.pop_back();
        return task;
    }

private:
    std::vector<Task> tasks_;
};

std::mutex g_lastMutex;
ReadAhead::Counts g_lastCounts;
ReadAhead::Limits g_defaultLimits;

} // namespace

namespace detail {

void noteListing() {
    g_listings.fetch_add(1, std::memory_order_relaxed);
}

void noteBytesRead(qint64 bytes) {
    g_bytesRead.fetch_add(bytes, std::memory_order_relaxed);
}

class ReadAheadPool {
public:
    explicit ReadAheadPool(const ReadAhead::Limits& limits)
        : limits_(limits), baseListings_(g_listings.load(std::memory_order_relaxed)),
          baseBytes_(g_bytesRead.load(std::memory_order_relaxed)) {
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

    void addTree(const QString& root, const TreeRules& rules) {
        std::lock_guard lock(mutex_);
        rules_.push_back(rules);
        Task task;
        task.kind = Task::Roots;
        task.position = {quint32(nextRoot_++)};
        task.path = root;
        task.rules = int(rules_.size()) - 1;
        folders_.push(std::move(task));
        wakeSome();
    }

    void addFolders(const QString& parent, const QString& name, const QString& suffix) {
        std::lock_guard lock(mutex_);
        Task task;
        task.kind = Task::Gauges;
        task.path = parent;
        task.name = name;
        task.paths = {upperCase(suffix)};
        flat_.push_back(std::move(task));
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
    // Under mutex_: whether the walker's progress leaves room for another
    // listing or for more file bytes.
    bool folderRoom() const {
        const qint64 walked = g_listings.load(std::memory_order_relaxed) - baseListings_;
        return foldersStarted_ < walked + limits_.folders;
    }
    bool byteRoom() const {
        const qint64 read = g_bytesRead.load(std::memory_order_relaxed) - baseBytes_;
        return bytesWarmed_ < read + limits_.bytes;
    }
    bool canTake() const {
        if (inMemory_)
            return false;
        return !flat_.empty() || (!folders_.empty() && folderRoom()) ||
               (!files_.empty() && byteRoom());
    }

    enum class Take { Taken, HeldBack, Nothing };

    // The next task under mutex_: the one the walker reaches first, among the
    // listings and files the limits admit; the gauge folders when the trees
    // leave room, and always first for worker 0 so that they are warm when
    // the walk of the trees ends.
    Take take(int worker, Task& out) {
        if (inMemory_)
            return Take::Nothing;
        if (worker == 0 && !flat_.empty()) {
            out = std::move(flat_.front());
            flat_.pop_front();
            return Take::Taken;
        }
        const bool folderOk = !folders_.empty() && folderRoom();
        const bool fileOk = !files_.empty() && byteRoom();
        if (folderOk && (!fileOk || folders_.top().position < files_.top().position)) {
            out = folders_.pop();
            if (out.kind == Task::Folder)
                ++foldersStarted_;
            return Take::Taken;
        }
        if (fileOk) {
            out = files_.pop();
            return Take::Taken;
        }
        if (!flat_.empty()) {
            out = std::move(flat_.front());
            flat_.pop_front();
            return Take::Taken;
        }
        return folders_.empty() && files_.empty() ? Take::Nothing : Take::HeldBack;
    }

    void work(int worker) {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            Take taken = Take::Nothing;
            if (busy_ < active_) {
                Task task;
                taken = take(worker, task);
                if (taken == Take::Taken) {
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
            }
            idle_.notify_all();
            if (taken == Take::HeldBack && !polling_) {
                // One worker looks now and then whether the walker has moved
                // on; the others sleep until they are needed.
                polling_ = true;
                wake_.wait_for(lock, kPoll);
                polling_ = false;
                wakeSome();
            } else {
                ++sleepers_;
                wake_.wait(lock);
                --sleepers_;
            }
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
            const int index = int(threads_.size());
            g_liveWorkers.fetch_add(1);
            try {
                threads_.emplace_back([this, index] { work(index); });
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
            folders_ = Heap();
            files_ = Heap();
            flat_.clear();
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

    void run(Task& task) {
        // Nothing a worker meets is reported: the walker meets it too, if it
        // matters, and reports it itself.
        try {
            switch (task.kind) {
            case Task::Roots:
            case Task::Gauges:
                findFolders(task);
                break;
            case Task::Folder:
                listTreeFolder(task);
                break;
            case Task::File:
                warmFile(task);
                break;
            case Task::Listing:
                listGaugeFolder(task);
                break;
            case Task::Look:
                look(task);
                break;
            }
        } catch (...) {
            failed();
        }
    }

    // The folders named task.name in the folder task.path names, in listing
    // order: the roots of a tree, or the folders of warmFolders.
    void findFolders(const Task& task) {
        const QString path = withoutTrailingSep(task.path);
        qsizetype cut = path.size();
        while (cut > 0 && !isSeparator(path.at(cut - 1)))
            --cut;
        const bool roots = task.kind == Task::Roots;
        const QString parent = failsNow() ? QString()
                               : roots    ? resolveFolder(path.left(cut))
                                          : resolveFolder(path);
        const QString upper = nameKey(roots ? path.mid(cut) : task.name);
        QList<Item> items;
        if (parent.isEmpty() || listInOrder(parent, items) != 0)
            return failed();
        std::lock_guard lock(mutex_);
        quint32 i = 0;
        bool any = false;
        for (const Item& item : items) {
            if (!item.isDir || item.upper != upper)
                continue;
            any = true;
            Task next;
            next.path = joinPath(parent, item.name);
            if (roots) {
                next.kind = Task::Folder;
                next.position = task.position;
                next.position.push_back(i++);
                next.rules = task.rules;
                folders_.push(std::move(next));
            } else {
                next.kind = Task::Listing;
                next.paths = task.paths;
                flat_.push_back(std::move(next));
            }
        }
        if (!any)
            ++counts_.failures;
        wakeSome();
    }

    void listTreeFolder(const Task& task) {
        if (failsNow())
            return failed();
        // Each real folder once, as the walker enters it once.
        const QString identity = os::folderIdentity(task.path);
        if (identity.isEmpty())
            return failed();
        const TreeRules* found = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (entered_.contains(identity))
                return;
            entered_.insert(identity);
            found = &rules_.at(size_t(task.rules)); // a deque: it stays where it is
        }
        const TreeRules& rules = *found;
        QList<Item> items;
        if (listInOrder(task.path, items) != 0)
            return failed();
        std::vector<Task> next;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Item& item = items.at(i);
            const bool enters = item.isDir && rules.entersFolder && rules.entersFolder(item.upper);
            const bool reads = !item.isDir && rules.readsFile && rules.readsFile(item.upper);
            if (!enters && !reads)
                continue;
            Task t;
            t.kind = enters ? Task::Folder : Task::File;
            t.position = task.position;
            t.position.push_back(quint32(i));
            t.path = joinPath(task.path, item.name);
            t.rules = task.rules;
            next.push_back(std::move(t));
        }
        std::lock_guard lock(mutex_);
        ++counts_.folders;
        for (Task& t : next)
            (t.kind == Task::Folder ? folders_ : files_).push(std::move(t));
        wakeSome();
    }

    void warmFile(const Task& task) {
        qint64 bytes = 0;
        const int err = failsNow() ? os::kIoError : os::warmFile(task.path, limits_.bytes, bytes);
        std::lock_guard lock(mutex_);
        bytesWarmed_ += bytes;
        if (err != 0) {
            ++counts_.failures;
            return;
        }
        ++counts_.files;
        counts_.bytes += bytes;
    }

    void listGaugeFolder(const Task& task) {
        QList<Item> items;
        if (failsNow() || listInOrder(task.path, items) != 0)
            return failed();
        const QString& suffix = task.paths.front();
        std::lock_guard lock(mutex_);
        ++counts_.folders;
        Task look;
        look.kind = Task::Look;
        look.path = task.path;
        for (const Item& item : items) {
            if (item.isDir || !item.upper.endsWith(suffix))
                continue;
            look.paths.append(item.name); // the folder's path is kept once
            if (look.paths.size() == 1)
                look.paths.reserve(kEntriesPerTask);
            if (look.paths.size() == kEntriesPerTask) {
                flat_.push_back(look);
                look.paths.clear();
            }
        }
        if (!look.paths.isEmpty())
            flat_.push_back(std::move(look));
        wakeSome();
    }

    void look(const Task& task) {
        qint64 seen = 0, failures = 0;
        for (const QString& name : task.paths) {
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
    const qint64 baseListings_;
    const qint64 baseBytes_;

    mutable std::mutex mutex_;
    std::condition_variable wake_; // work, room or stop
    std::condition_variable idle_; // a worker finished or found nothing to do
    std::deque<TreeRules> rules_;
    Heap folders_;
    Heap files_;
    std::deque<Task> flat_;
    QSet<QString> entered_;
    qint64 nextRoot_ = 0;
    qint64 foldersStarted_ = 0;
    qint64 bytesWarmed_ = 0;
    int busy_ = 0;
    int workers_ = 0;
    int active_ = 0; // how many may be busy at once
    int fastRun_ = 0;
    int sleepers_ = 0;
    bool started_ = false;
    bool stopped_ = false;
    bool inMemory_ = false;
    bool polling_ = false;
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

void ReadAhead::warmTree(const QString& root, const TreeRules& rules) {
    if (d->running())
        d->addTree(root, rules);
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
