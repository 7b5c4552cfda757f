/*
 * Finds the entry on disk that a path means when its upper and lower case may differ from the
 * disk's. resolve walks the path one component at a time through findIn, which prefers the exact
 * spelling; locateTarget does the same for the folder of a name that need not exist yet. Listing
 * reads a folder once and then works from its own sorted lists. While a cache is active, resolve
 * stores folders it has found and findIn answers from cached entries. Failures come back as "" or
 * a number, except from existingOrThrow and exactEntryPath, which throw.
 */
#include "FileSystemDetail.h"

#include "Paths.h"

namespace platform::fs {

namespace detail {

namespace {

// The entry of `folder` (already resolved) that `name` names: the exact
// spelling first, else the first case-blind match in listing order. With
// `admit` (name, isDir, system), only entries it accepts count.
template <typename Admit> Found findIn(const QString& folder, const QString& name, Admit admit) {
    if (name.isEmpty())
        return {};
    // A cached folder is taken as complete: a name it lacks is reported missing without asking the
    // system.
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
        // Keeps the smallest spelling, so the result does not depend on the order the system lists
        // in: of "Data" and "DATA", asked for as "data", "DATA" wins because 'A' sorts before 'a'.
        if (best.name.isEmpty() || QString::compare(e.name, best.name, Qt::CaseSensitive) < 0)
            best = {e.name, e.isDir, e.system};
    }
    return best;
}

} // namespace

Found findAny(const QString& folder, const QString& name) {
    return findIn(folder, name, [](const QString&, bool, bool) { return true; });
}

// The existing entry `path` names, in its spelling on disk, or "". `why`
// receives the reason for "": kNotFolder when a file stands where a folder
// should be, else kNotFound.
QString resolve(const QString& input, int* why) {
    if (why)
        *why = os::kNotFound;
    if (input.isEmpty())
        return {};
    const QString path = withoutTrailingSep(nativeSeparators(input));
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
    // The folder part was resolved before, so only the last name is looked up; `why` stays
    // kNotFound here.
    if (activeCache()) {
        auto known = activeCache()->resolvedFolders.constFind(askedFolder);
        if (known != activeCache()->resolvedFolders.constEnd()) {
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
            // Kept in the path rather than folded away: after a symbolic link to a folder, ".."
            // means the parent of the link's target, which only the system can tell.
            current = joinPath(current, component);
            continue;
        }
        const Found f = findAny(current, component);
        if (f.name.isEmpty())
            return {};
        const bool last = i >= rest.size();
        // Only a component with more path after it must be a folder; the last may be a file.
        if (!last && !f.isDir) {
            if (why)
                *why = os::kNotFolder;
            return {};
        }
        current = joinPath(current, f.name);
        // With one name left to go, current is the folder part in its spelling on disk. It is
        // stored even if that last name then turns out to be missing, which helps the next lookup
        // in the same folder.
        if (activeCache() && !last && rest.mid(i).indexOf(QLatin1Char('/')) < 0
#ifdef _WIN32
            && rest.mid(i).indexOf(QLatin1Char('\\')) < 0
#endif
        )
            activeCache()->resolvedFolders.insert(askedFolder, current);
    }
    return current;
}

// 0, or the error number that says why the target cannot be had. With
// `exactName`, an existing entry counts only under the target's own name.
int locateTarget(const QString& input, Target& target, bool exactName) {
    QString askedFolder, name;
    splitLast(withoutTrailingSep(input), askedFolder, name);
    if (name.isEmpty())
        return os::kNotFound;
    if (askedFolder.isEmpty()) {
        target.folder.clear();
    } else {
        int why = 0;
        target.folder = resolve(askedFolder, &why);
        // The target's folder is not there: the system's own number for a
        // missing folder on the way (on Windows not the one for a missing file).
        if (target.folder.isEmpty())
            return why == os::kNotFound ? errors::kNoPath : why;
        // resolve accepts a file as the last component, so for "a.txt/b" it returns "a.txt"; this
        // test refuses it as a folder.
        os::Info info;
        if (os::info(target.folder, info) == 0 && !info.isDir)
            return os::kNotFolder;
    }
    // target.name stays as asked here, while the case-blind way below takes the spelling on disk
    // of an entry that exists, so that writing to "a.gau" replaces "A.GAU" instead of adding a
    // second file.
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

// resolve is not asked why, so a file in the middle of the path is reported as kNotFound too.
QString existingOrThrow(const QString& path, const QString& what) {
    const QString resolved = resolve(path);
    if (resolved.isEmpty())
        throw Error::fromErrno(os::kNotFound, what, path);
    return resolved;
}

} // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------

Listing::Listing(const QString& pattern, int mask, Keys keys) {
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
    // Without a folder part the folder stays "", the current one; resolve would report "" as not
    // found.
    if (!folderPart.isEmpty()) {
        int why = 0;
        folder = resolve(folderPart, &why);
        if (folder.isEmpty()) {
            error_ = why;
            return;
        }
    }
    fill(folder, namePattern, mask, keys);
}

// For a folder already in its spelling on disk: nothing is resolved, and the entries read are not
// passed to noteListed.
Listing Listing::ofFolderOnDisk(const QString& folderOnDisk, int mask, Keys keys) {
    Listing out;
    out.fill(withoutTrailingSep(folderOnDisk), QString(), mask, keys, false);
    return out;
}

void Listing::fill(const QString& folder, const QString& namePattern, int mask, Keys keys,
                   bool noted) {
    QList<os::RawEntry> raw;
    if (const int err = listCounted(folder, raw)) {
        error_ = err;
        return;
    }
    // Must come before the loop below, which moves the names out of raw.
    if (noted)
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
        // The mask can only add folders; files are listed whatever it says.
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
    if (keys == Keys::Keep)
        keys_.reserve(items.size());
    // The lists run parallel: index i means the same entry in each, and keys_ stays empty unless
    // asked for.
    for (Item& item : items) {
        names_.append(std::move(item.name));
        folders_.append(item.isDir);
        if (keys == Keys::Keep)
            keys_.append(std::move(item.upper));
    }
}

QString Listing::key(qsizetype i) const {
    return keys_.isEmpty() ? nameKey(names_.at(i)) : keys_.at(i);
}

// Picks from the names already read, without going to the disk. The order is kept, so no new sort
// is needed.
Listing Listing::filtered(const QString& namePattern, int mask) const {
    Listing out;
    const bool folders = (mask & attrDirectory) != 0;
    const QString upperPattern = upperCase(namePattern);
    for (qsizetype i = 0; i < names_.size(); ++i) {
        if (folders_.at(i) && !folders)
            continue;
        QString upper = key(i);
        if (!matchesPattern(upper, upperPattern))
            continue;
        out.names_.append(names_.at(i));
        out.folders_.append(folders_.at(i));
        if (!keys_.isEmpty())
            out.keys_.append(std::move(upper));
    }
    return out;
}

QString Listing::next() {
    if (pos_ >= names_.size())
        return {};
    return names_.at(pos_++);
}

bool isNotThere(int error) {
    return error == errors::kNotFound || error == errors::kNotFolder || error == errors::kNoPath;
}

QString dirEntry(const QString& path, int mask) {
    if (path.isEmpty())
        return {};
    QString askedFolder, name;
    splitLast(path, askedFolder, name);
    // A pattern needs the sorted listing, whose first name is the answer; a plain name is looked
    // up directly below.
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

// The folders may differ in case, the last name may not: on Linux "data/A.TXT" finds "Data/A.TXT"
// but not "Data/a.txt".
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
    // The name is tried only as spelled, without the case-blind search, and is returned in that
    // spelling.
    const QString full = joinPath(folder, name);
    os::Info info;
    return os::exactEntry(full, info) ? full : QString();
#endif
}

} // namespace platform::fs
