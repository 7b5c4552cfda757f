#include "FileSystem.h"

#include "FileSystemOs.h"
#include "Paths.h"
#include "ReadAhead.h"

#include <QHash>
#include <QList>
#include <QStringEncoder>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform::fs {

namespace {

// ---------------------------------------------------------------------------
// Names and paths

// On Linux a name starting with "." is hidden; Windows keeps it in the
// entry's attributes instead.
bool isHiddenName(const QString& name) {
#ifdef _WIN32
    Q_UNUSED(name);
    return false;
#else
    return name.startsWith(QLatin1Char('.'));
#endif
}

// Listing order: ascending by upper-cased name, ties by exact name.
bool listsBefore(const QString& upperA, const QString& a, const QString& upperB, const QString& b) {
    const int c = QString::compare(upperA, upperB, Qt::CaseSensitive);
    if (c != 0)
        return c < 0;
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

// The folder as the system calls take it: "" is the current folder.
QString ioFolder(const QString& folder) {
    return folder.isEmpty() ? QStringLiteral(".") : folder;
}

// DOS-style name pattern: "*" any run, "?" any one character, case-blind
// (both sides arrive upper-cased). "*.*" and "" match every name.
bool matchesPattern(const QString& upperName, const QString& upperPattern) {
    if (upperPattern.isEmpty() || upperPattern == QLatin1String("*.*") ||
        upperPattern == QLatin1String("*"))
        return true;
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < upperName.size()) {
        if (p < upperPattern.size() &&
            (upperPattern.at(p) == QLatin1Char('?') || upperPattern.at(p) == upperName.at(n))) {
            ++n;
            ++p;
        } else if (p < upperPattern.size() && upperPattern.at(p) == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < upperPattern.size() && upperPattern.at(p) == QLatin1Char('*'))
        ++p;
    return p == upperPattern.size();
}

bool hasWildcards(const QString& name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// ---------------------------------------------------------------------------
// The per-run folder cache

struct CachedEntry {
    QString name;
    bool isDir = false;
    bool system = false; // neither a regular file nor a folder
};

// What one folder holds, by upper-cased name; entries that share an
// upper-cased name are kept in listing order.
struct FolderEntries {
    QHash<QString, QList<CachedEntry>> byUpper;

    void add(const QString& name, bool isDir, bool system = false) {
        QList<CachedEntry>& bucket = byUpper[nameKey(name)];
        for (CachedEntry& e : bucket) {
            if (e.name == name) {
                e.isDir = isDir;
                e.system = system;
                return;
            }
        }
        auto at = std::find_if(bucket.begin(), bucket.end(), [&](const CachedEntry& e) {
            return QString::compare(name, e.name, Qt::CaseSensitive) < 0;
        });
        bucket.insert(at, CachedEntry{name, isDir, system});
    }

    void remove(const QString& name) {
        auto it = byUpper.find(nameKey(name));
        if (it == byUpper.end())
            return;
        it->removeIf([&](const CachedEntry& e) { return e.name == name; });
        if (it->isEmpty())
            byUpper.erase(it);
    }
};

struct CacheState {
    QHash<QString, int> lookups;             // resolved folder -> lookups so far
    QHash<QString, FolderEntries> folders;   // resolved folder -> what it holds
    QHash<QString, QString> resolvedFolders; // folder as asked -> spelling on disk
    QList<QString> listedOnly;               // folders cached by a Listing alone, oldest first
};

int g_cacheDepth = 0;
CacheState* g_cache = nullptr;

// A folder's contents are cached from this lookup on; single lookups stay
// uncached so memory holds only the folders a run keeps coming back to.
constexpr int kCacheAfterLookups = 2;
// What the last few listings found is kept as well: the files a folder lists
// are often opened right after, by names that differ in case.
constexpr qsizetype kListingsKept = 4;

std::atomic<qint64> g_listings{0};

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

// ---------------------------------------------------------------------------
// Case-blind lookups

struct Found {
    QString name; // spelling on disk; "" when nothing matched
    bool isDir = false;
    bool system = false;
};

// The entry of `folder` (already resolved) that `name` names: the exact
// spelling first, else the first case-blind match in listing order. With
// `admit` (name, isDir, system), only entries it accepts count.
template <typename Admit> Found findIn(const QString& folder, const QString& name, Admit admit) {
    if (name.isEmpty())
        return {};
    if (FolderEntries* entries = cachedFolder(folder)) {
        auto bucket = entries->byUpper.constFind(nameKey(name));
        if (bucket == entries->byUpper.constEnd())
            return {};
        for (const CachedEntry& e : *bucket)
            if (e.name == name && admit(e.name, e.isDir, e.system))
                return {e.name, e.isDir, e.system};
        for (const CachedEntry& e : *bucket)
            if (admit(e.name, e.isDir, e.system))
                return {e.name, e.isDir, e.system};
        return {};
    }
    os::Info info;
    if (os::exactEntry(joinPath(folder, name), info) && admit(name, info.isDir, info.system)) {
#ifdef _WIN32
        // The system matched without regard to case; take the spelling on disk.
        return {info.name.isEmpty() ? name : info.name, info.isDir, info.system};
#else
        return {name, info.isDir, info.system};
#endif
    }
    QList<os::RawEntry> raw;
    if (listCounted(folder, raw) != 0)
        return {};
    const QString key = nameKey(name);
    Found best;
    for (const os::RawEntry& e : raw) {
        if (nameKey(e.name) != key || !admit(e.name, e.isDir, e.system))
            continue;
        if (best.name.isEmpty() || QString::compare(e.name, best.name, Qt::CaseSensitive) < 0)
            best = {e.name, e.isDir, e.system};
    }
    return best;
}

Found findAny(const QString& folder, const QString& name) {
    return findIn(folder, name, [](const QString&, bool, bool) { return true; });
}

// The existing entry `path` names, in its spelling on disk, or "". `why`
// receives the reason for "": kNotFolder when a file stands where a folder
// should be, else kNotFound.
QString resolve(const QString& input, int* why = nullptr) {
    if (why)
        *why = os::kNotFound;
    if (input.isEmpty())
        return {};
    const QString path = withoutTrailingSep(input);
    const qsizetype root = rootLength(path);
    if (root == path.size()) {
        // A root (or "" for a relative path that was only separators).
        if (root == 0)
            return {};
        os::Info info;
        return os::exactEntry(path, info) ? path : QString();
    }

    QString askedFolder, lastName;
    splitLast(path, askedFolder, lastName);
    if (g_cache) {
        auto known = g_cache->resolvedFolders.constFind(askedFolder);
        if (known != g_cache->resolvedFolders.constEnd()) {
            const QString folder = known.value();
            const Found f = findAny(folder, lastName);
            return f.name.isEmpty() ? QString() : joinPath(folder, f.name);
        }
    }

    QString current = path.left(root);
    const QStringView rest = QStringView(path).mid(root);
    qsizetype i = 0;
    while (i < rest.size()) {
        qsizetype j = i;
        while (j < rest.size() && !isSeparator(rest.at(j)))
            ++j;
        const QString component = rest.mid(i, j - i).toString();
        i = j;
        while (i < rest.size() && isSeparator(rest.at(i)))
            ++i;
        if (component.isEmpty() || component == QLatin1String("."))
            continue;
        if (component == QLatin1String("..")) {
            current = joinPath(current, component);
            continue;
        }
        const Found f = findAny(current, component);
        if (f.name.isEmpty())
            return {};
        const bool last = i >= rest.size();
        if (!last && !f.isDir) {
            if (why)
                *why = os::kNotFolder;
            return {};
        }
        current = joinPath(current, f.name);
        if (g_cache && !last && rest.mid(i).indexOf(QLatin1Char('/')) < 0
#ifdef _WIN32
            && rest.mid(i).indexOf(QLatin1Char('\\')) < 0
#endif
        )
            g_cache->resolvedFolders.insert(askedFolder, current);
    }
    return current;
}

// A target that may not exist yet: its folder must exist; an existing entry
// of the same name (case-blind) keeps its spelling on disk.
struct Target {
    QString folder;
    QString name;
    bool exists = false;
    bool isDir = false;
    QString path() const { return joinPath(folder, name); }
};

// 0, or the error number that says why the target cannot be had. With
// `exactName`, an existing entry counts only under the target's own name.
int locateTarget(const QString& input, Target& target, bool exactName = false) {
    QString askedFolder, name;
    splitLast(withoutTrailingSep(input), askedFolder, name);
    if (name.isEmpty())
        return os::kNotFound;
    if (askedFolder.isEmpty()) {
        target.folder.clear();
    } else {
        int why = 0;
        target.folder = resolve(askedFolder, &why);
        if (target.folder.isEmpty())
            return why;
        os::Info info;
        if (os::info(target.folder, info) == 0 && !info.isDir)
            return os::kNotFolder;
    }
    if (exactName) {
        os::Info info;
        target.exists = os::exactEntry(joinPath(target.folder, name), info);
        target.isDir = target.exists && info.isDir;
        target.name = name;
        return 0;
    }
    const Found f = findAny(target.folder, name);
    target.exists = !f.name.isEmpty();
    target.isDir = f.isDir;
    target.name = target.exists ? f.name : name;
    return 0;
}

QString existingOrThrow(const QString& path, const QString& what) {
    const QString resolved = resolve(path);
    if (resolved.isEmpty())
        throw Error::fromErrno(os::kNotFound, what, path);
    return resolved;
}

struct CopyFailure {
    qint64 bytes = -1;
    int err = 0;
};
CopyFailure g_copyFailure;

} // namespace

// ---------------------------------------------------------------------------

Listing::Listing(const QString& pattern, int mask) {
    detail::noteListing();
    QString folderPart, namePattern;
    {
        qsizetype i = pattern.size();
        const qsizetype root = rootLength(pattern);
        while (i > root && !isSeparator(pattern.at(i - 1)))
            --i;
        folderPart = pattern.left(i);
        namePattern = pattern.mid(i);
    }
    QString folder;
    if (!folderPart.isEmpty()) {
        int why = 0;
        folder = resolve(folderPart, &why);
        if (folder.isEmpty()) {
            error_ = why;
            return;
        }
    }
    QList<os::RawEntry> raw;
    if (const int err = listCounted(folder, raw)) {
        error_ = err;
        return;
    }
    noteListed(folder, raw);
    const bool folders = (mask & attrDirectory) != 0;
    const QString upperPattern = upperCase(namePattern);
    struct Item {
        QString upper;
        QString name;
        bool isDir;
    };
    QList<Item> items;
    items.reserve(raw.size());
    for (os::RawEntry& e : raw) {
        if (e.hidden || e.system || isHiddenName(e.name) || (e.isDir && !folders))
            continue;
        QString upper = nameKey(e.name);
        if (!matchesPattern(upper, upperPattern))
            continue;
        items.append(Item{std::move(upper), std::move(e.name), e.isDir});
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return listsBefore(a.upper, a.name, b.upper, b.name);
    });
    names_.reserve(items.size());
    folders_.reserve(items.size());
    for (Item& item : items) {
        names_.append(std::move(item.name));
        folders_.append(item.isDir);
    }
}

Listing Listing::filtered(const QString& namePattern, int mask) const {
    Listing out;
    const bool folders = (mask & attrDirectory) != 0;
    const QString upperPattern = upperCase(namePattern);
    for (qsizetype i = 0; i < names_.size(); ++i) {
        if ((folders_.at(i) && !folders) || !matchesPattern(nameKey(names_.at(i)), upperPattern))
            continue;
        out.names_.append(names_.at(i));
        out.folders_.append(folders_.at(i));
    }
    return out;
}

QString Listing::next() {
    if (pos_ >= names_.size())
        return {};
    return names_.at(pos_++);
}

bool isNotThere(int error) {
    return error == os::kNotFound || error == os::kNotFolder;
}

QString dirEntry(const QString& path, int mask) {
    if (path.isEmpty())
        return {};
    QString askedFolder, name;
    splitLast(path, askedFolder, name);
    if (name.isEmpty() || hasWildcards(name))
        return Listing(path, mask).next();
    QString folder;
    if (!askedFolder.isEmpty()) {
        folder = resolve(askedFolder);
        if (folder.isEmpty())
            return {};
    }
    const bool folders = (mask & attrDirectory) != 0;
    const Found f = findIn(folder, name, [&](const QString& n, bool isDir, bool system) {
        if (system || isHiddenName(n) || (isDir && !folders))
            return false;
#ifdef _WIN32
        os::Info info;
        if (os::exactEntry(joinPath(folder, n), info) && (info.hidden || info.system))
            return false;
#endif
        return true;
    });
    return f.name;
}

QString resolvePath(const QString& path) {
    return resolve(path);
}

QString exactEntryPath(const QString& path, const QString& what) {
    const QString resolved = resolve(path);
    QString folder, name, askedFolder, askedName;
    splitLast(resolved, folder, name);
    splitLast(withoutTrailingSep(path), askedFolder, askedName);
#ifdef _WIN32
    // The system itself ignores case: the entry it finds is the one.
    const bool same = !resolved.isEmpty();
#else
    const bool same = !resolved.isEmpty() && name == askedName;
#endif
    if (!same)
        throw Error::fromErrno(os::kNotFound, what, path);
    return resolved;
}

QString systemEntryPath(const QString& path) {
#ifdef _WIN32
    return resolve(path);
#else
    QString askedFolder, name;
    splitLast(withoutTrailingSep(path), askedFolder, name);
    if (name.isEmpty())
        return {};
    const QString folder = askedFolder.isEmpty() ? QString() : resolve(askedFolder);
    if (!askedFolder.isEmpty() && folder.isEmpty())
        return {};
    const QString full = joinPath(folder, name);
    os::Info info;
    return os::exactEntry(full, info) ? full : QString();
#endif
}

QString folderIdentity(const QString& path) {
    const QString resolved = resolve(path);
    if (resolved.isEmpty())
        return {};
    return os::folderIdentity(resolved);
}

int attributes(const QString& path) {
    const QString resolved = existingOrThrow(path, QStringLiteral("Cannot read the attributes of"));
    os::Info info;
    if (const int err = os::info(resolved, info))
        throw Error::fromErrno(err, QStringLiteral("Cannot read the attributes of"), path);
    int bits = 0;
    if (info.isDir)
        bits |= attrDirectory;
    if (info.readOnly)
        bits |= attrReadOnly;
    if (info.hidden)
        bits |= attrHidden;
    if (info.system)
        bits |= attrSystem;
    if (info.archive)
        bits |= attrArchive;
    return bits;
}

bool isFolder(const QString& path) {
    return (attributes(path) & attrDirectory) != 0;
}

void setAttributes(const QString& path, int attributes) {
    const QString resolved = existingOrThrow(path, QStringLiteral("Cannot set the attributes of"));
    if (const int err = os::setAttributes(resolved, attributes))
        throw Error::fromErrno(err, QStringLiteral("Cannot set the attributes of"), path);
}

qint64 fileLength(const QString& path) {
    const QString resolved = existingOrThrow(path, QStringLiteral("Cannot read the length of"));
    os::Info info;
    if (const int err = os::info(resolved, info))
        throw Error::fromErrno(err, QStringLiteral("Cannot read the length of"), path);
    return info.size;
}

QDateTime lastModified(const QString& path) {
    const QString resolved = resolve(path);
    FileIdentity id;
    if (resolved.isEmpty() || os::identity(resolved, id) != 0)
        return {};
#ifdef _WIN32
    // 100-nanosecond ticks since 1601-01-01.
    return QDateTime::fromMSecsSinceEpoch(id.modified / 10000 - 11644473600000LL);
#else
    return QDateTime::fromMSecsSinceEpoch(id.modified / 1000000);
#endif
}

namespace {

FileIdentity copyTo(const QString& from, const QString& to, bool exactName) {
    const QString what = QStringLiteral("Cannot copy %1 to").arg(displayPath(from));
    const QString source = resolve(from);
    if (source.isEmpty())
        throw Error::fromErrno(os::kNotFound, what, to);
    Target target;
    if (const int err = locateTarget(to, target, exactName))
        throw Error::fromErrno(err, what, to);
    if (target.exists && target.isDir)
        throw Error::fromErrno(os::kIsFolder, what, to);

    const CopyFailure failure = g_copyFailure;
    g_copyFailure = CopyFailure{};
    FileIdentity copied;
    if (const int err = os::copyReplacing(source, target.folder, target.name, failure.bytes,
                                          failure.err, true, &copied))
        throw os::failure(err, what, to);
    noteAdded(target.folder, target.name, false);
    return copied;
}

} // namespace

FileIdentity copyFile(const QString& from, const QString& to) {
    return copyTo(from, to, false);
}

FileIdentity copyFileToExactName(const QString& from, const QString& to) {
    return copyTo(from, to, true);
}

namespace {

// A copy that only ever takes a free name: the final rename fails rather
// than replace what appeared meanwhile.
bool copyToFree(const QString& from, const QString& to, bool exactName, FileIdentity* copied) {
    const QString what = QStringLiteral("Cannot copy %1 to").arg(displayPath(from));
    const QString source = resolve(from);
    if (source.isEmpty())
        throw Error::fromErrno(os::kNotFound, what, to);
    Target target;
    if (const int err = locateTarget(to, target, exactName))
        throw Error::fromErrno(err, what, to);
    if (target.exists)
        return false;
    const CopyFailure failure = g_copyFailure;
    g_copyFailure = CopyFailure{};
    const int err = os::copyReplacing(source, target.folder, target.name, failure.bytes,
                                      failure.err, false, copied);
    if (err == os::kExists)
        return false;
    if (err != 0)
        throw os::failure(err, what, to);
    noteAdded(target.folder, target.name, false);
    return true;
}

} // namespace

bool copyFileKeeping(const QString& from, const QString& to) {
    return copyToFree(from, to, false, nullptr);
}

bool copyFileToFreeName(const QString& from, const QString& to, FileIdentity& copied) {
    return copyToFree(from, to, true, &copied);
}

void deleteFile(const QString& path) {
    const QString resolved = existingOrThrow(path, QStringLiteral("Cannot delete"));
    if (const int err = os::removeFile(resolved))
        throw Error::fromErrno(err, QStringLiteral("Cannot delete"), path);
    QString folder, name;
    splitLast(resolved, folder, name);
    noteRemoved(folder, name);
}

void checkUnchanged(const QString& path, const FileIdentity& copied) {
    const QString what = QStringLiteral("Cannot delete");
    const QString resolved = existingOrThrow(path, what);
    FileIdentity now;
    if (const int err = os::identity(resolved, now))
        throw Error::fromErrno(err, what, path);
    if (!(now == copied))
        throw Error::withReason(os::kChanged, what, path,
                                QStringLiteral("The file changed after its backup copy was made"));
}

bool sameContents(const QString& a, const QString& b) {
    const QString what = QStringLiteral("Cannot read");
    const QString first = existingOrThrow(a, what);
    const QString second = existingOrThrow(b, what);
    if (fileLength(first) != fileLength(second))
        return false;
    os::ReadFile fa, fb;
    if (const int err = fa.open(first))
        throw os::failure(err, what, a);
    if (const int err = fb.open(second))
        throw os::failure(err, what, b);
    constexpr qint64 kChunk = 1 << 16;
    QByteArray ba(kChunk, Qt::Uninitialized), bb(kChunk, Qt::Uninitialized);
    for (;;) {
        int err = 0;
        const qint64 na = fa.read(ba.data(), kChunk, err);
        if (na < 0)
            throw Error::fromErrno(err, what, a);
        // Fill the same count from the second file (reads may come short).
        qint64 nb = 0;
        while (nb < na) {
            const qint64 n = fb.read(bb.data() + nb, na - nb, err);
            if (n < 0)
                throw Error::fromErrno(err, what, b);
            if (n == 0)
                return false;
            nb += n;
        }
        if (na == 0) {
            char extra = 0;
            const qint64 n = fb.read(&extra, 1, err);
            if (n < 0)
                throw Error::fromErrno(err, what, b);
            return n == 0;
        }
        if (std::memcmp(ba.constData(), bb.constData(), size_t(na)) != 0)
            return false;
    }
}

void requireNameFits(const QString& path, const QString& what) {
    QString folder, name;
    splitLast(path, folder, name);
#ifdef _WIN32
    const qsizetype length = name.size();
#else
    const qsizetype length = toNative(name).size();
#endif
    if (length > 255)
        throw Error::fromErrno(os::kNameTooLong, what, path);
}

void createFolder(const QString& path) {
    const QString what = QStringLiteral("Cannot create the folder");
    Target target;
    if (const int err = locateTarget(path, target))
        throw Error::fromErrno(err, what, path);
    if (target.exists)
        throw Error::fromErrno(os::kExists, what, path);
    if (const int err = os::makeFolder(target.path()))
        throw Error::fromErrno(err, what, path);
    noteAdded(target.folder, target.name, true);
}

void writeTextFile(const QString& path, const QStringList& lines) {
    const QString what = QStringLiteral("Cannot write");
    Target target;
    if (const int err = locateTarget(path, target))
        throw Error::fromErrno(err, what, path);
    if (target.exists && target.isDir)
        throw Error::fromErrno(os::kIsFolder, what, path);
        // Written beside the target and renamed over its name: a link of that
        // name is replaced, not written through, and an older file stays whole
        // until the new one is.
#ifdef _WIN32
    os::NewFile file;
    if (const int err = file.create(target.folder))
        throw Error::fromErrno(err, what, path);
    QStringEncoder encoder(QStringEncoder::System);
    const QString lineEnd = QStringLiteral("\r\n");
    QByteArray chunk;
    auto flush = [&] {
        if (const int err = file.write(chunk.constData(), chunk.size()))
            throw Error::fromErrno(err, what, path);
        chunk.clear();
    };
    for (const QString& line : lines) {
        chunk += encoder.encode(line);
        chunk += encoder.encode(lineEnd);
        if (chunk.size() >= 1 << 16)
            flush();
    }
    flush();
    if (const int err = file.commit(target.name))
        throw Error::fromErrno(err, what, path);
#else
    // UTF-8, except that a path's bytes that are not UTF-8 are written as they
    // are, so every path in the file names what exists.
    QByteArray data;
    for (const QString& line : lines) {
        data += toNative(line);
        data += "\r\n";
    }
    if (const int err = os::writeReplacing(target.folder, target.name, data))
        throw Error::fromErrno(err, what, path);
#endif
    noteAdded(target.folder, target.name, false);
}

struct AppendFile::Impl {
    QString path;
    os::AppendFile file;
};

AppendFile::AppendFile(const QString& path) : d(std::make_unique<Impl>()) {
    d->path = path;
    const QString what = QStringLiteral("Cannot open");
    Target target;
    if (const int err = locateTarget(path, target))
        throw Error::fromErrno(err, what, path);
    if (target.exists && target.isDir)
        throw Error::fromErrno(os::kIsFolder, what, path);
    if (const int err = d->file.open(target.path()))
        throw os::failure(err, what, path);
    if (!target.exists)
        noteAdded(target.folder, target.name, false);
}

AppendFile::~AppendFile() = default;

void AppendFile::appendLine(const QString& line) {
    const QByteArray bytes = toNative(line) + "\r\n";
    if (const int err = d->file.write(bytes.constData(), bytes.size()))
        throw Error::fromErrno(err, QStringLiteral("Cannot write"), d->path);
}

QStringList readUtf8Lines(const QString& path) {
    const QString what = QStringLiteral("Cannot read");
    const QString resolved = existingOrThrow(path, what);
    os::ReadFile file;
    if (const int err = file.open(resolved))
        throw os::failure(err, what, path);
    QByteArray bytes;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        int err = 0;
        const qint64 n = file.read(chunk.data(), chunk.size(), err);
        if (n < 0)
            throw os::failure(err, what, path);
        if (n == 0)
            break;
        bytes.append(chunk.constData(), n);
    }
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        lines.append(fromNative(bytes.constData() + start, i - start));
        if (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(fromNative(bytes.constData() + start, size - start));
    return lines;
}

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

#ifndef _WIN32
int startProgram(const QString& program, const QStringList& arguments) {
    QList<QByteArray> native;
    native.reserve(arguments.size());
    for (const QString& argument : arguments)
        native.append(toNative(argument));
    return os::startProgram(toNative(program), native);
}

void makeFolderCaseBlindForTesting(const QString& folder) {
    os::makeFolderCaseBlindForTesting(folder.isEmpty() ? QString() : resolve(folder));
}
#endif

void injectCopyFailureForTesting(qint64 bytes, int errnoValue) {
    g_copyFailure = CopyFailure{bytes, errnoValue};
}

} // namespace platform::fs
