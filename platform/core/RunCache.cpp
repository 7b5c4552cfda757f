#include "FileSystemDetail.h"

#include <atomic>

namespace platform::fs {

using namespace detail;

namespace {

// Each thread has its own: the scanner's workers list and read without one,
// as the thread that made a RunCache keeps its lookups to itself.
thread_local int g_cacheDepth = 0;
thread_local CacheState* g_cache = nullptr;

// A folder's contents are cached from this lookup on; single lookups stay
// uncached so memory holds only the folders a run keeps coming back to.
constexpr int kCacheAfterLookups = 2;
// What the last few listings found is kept as well: the files a folder lists
// are often opened right after, by names that differ in case.
constexpr qsizetype kListingsKept = 4;

std::atomic<qint64> g_listings{0};

} // namespace

namespace detail {

CacheState* activeCache() {
    return g_cache;
}

// Every folder listing of the layer goes through here, so that it is counted.
int listCounted(const QString& folder, QList<os::RawEntry>& raw) {
    g_listings.fetch_add(1, std::memory_order_relaxed);
    return os::listFolder(ioFolder(folder), raw);
}

FolderEntries* cachedFolder(const QString& folder) {
    if (!g_cache)
        return nullptr;
    auto found = g_cache->folders.find(folder);
    if (found != g_cache->folders.end())
        return &found.value();
    if (++g_cache->lookups[folder] < kCacheAfterLookups)
        return nullptr;
    QList<os::RawEntry> raw;
    if (listCounted(folder, raw) != 0)
        return nullptr;
    FolderEntries entries;
    entries.byUpper.reserve(raw.size());
    for (const os::RawEntry& e : raw)
        entries.add(e.name, e.isDir, e.system);
    return &g_cache->folders.insert(folder, std::move(entries)).value();
}

// Keeps what a listing of `folder` found, for the lookups that follow it.
void noteListed(const QString& folder, const QList<os::RawEntry>& raw) {
    if (!g_cache || g_cache->folders.contains(folder))
        return;
    FolderEntries entries;
    entries.byUpper.reserve(raw.size());
    for (const os::RawEntry& e : raw)
        entries.add(e.name, e.isDir, e.system);
    g_cache->folders.insert(folder, std::move(entries));
    g_cache->listedOnly.append(folder);
    if (g_cache->listedOnly.size() > kListingsKept)
        g_cache->folders.remove(g_cache->listedOnly.takeFirst());
}

void noteAdded(const QString& folder, const QString& name, bool isDir) {
    if (!g_cache)
        return;
    auto found = g_cache->folders.find(folder);
    if (found != g_cache->folders.end())
        found->add(name, isDir);
}

void noteRemoved(const QString& folder, const QString& name) {
    if (!g_cache)
        return;
    auto found = g_cache->folders.find(folder);
    if (found != g_cache->folders.end())
        found->remove(name);
}

} // namespace detail

RunCache::RunCache() {
    if (g_cacheDepth++ == 0)
        g_cache = new CacheState;
}

RunCache::~RunCache() {
    if (--g_cacheDepth == 0) {
        delete g_cache;
        g_cache = nullptr;
    }
}

qint64 folderListings() {
    return g_listings.load(std::memory_order_relaxed);
}

} // namespace platform::fs
