#pragma once

// What the parts of the file layer share, and nothing outside it uses: name
// matching (FileNames.cpp), the run cache (RunCache.cpp) and the case-blind
// lookups (FileLookup.cpp) that the file operations (FileSystem.cpp) stand on.

#include "FileSystem.h"
#include "FileSystemOs.h"
#include "Paths.h"

#include <QHash>
#include <QList>
#include <QString>
#include <algorithm>

namespace platform::fs::detail {

// --- UTF-8
// What a lead byte asks of the bytes after it in well-formed UTF-8 (no
// overlong forms, no surrogates, nothing above U+10FFFF): `need`
// continuation bytes, the first of them in lo..hi, the others in 0x80..0xBF.
// `need` is 0 for ASCII and -1 for a byte that starts no sequence.
struct Utf8Lead {
    int need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
};
inline Utf8Lead utf8Lead(unsigned char b) {
    if (b < 0x80)
        return {0};
    if (b >= 0xC2 && b <= 0xDF)
        return {1};
    if (b >= 0xE0 && b <= 0xEF)
        return {2, static_cast<unsigned char>(b == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(b == 0xED ? 0x9F : 0xBF)};
    if (b >= 0xF0 && b <= 0xF4)
        return {3, static_cast<unsigned char>(b == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(b == 0xF4 ? 0x8F : 0xBF)};
    return {-1};
}

// --- Names
// On Linux a name starting with "." is hidden; Windows keeps it in the
// entry's attributes instead.
bool isHiddenName(const QString& name);
// Listing order: ascending by upper-cased name, ties by exact name.
bool listsBefore(const QString& upperA, const QString& a, const QString& upperB, const QString& b);
// The folder as the system calls take it: "" is the current folder.
QString ioFolder(const QString& folder);
// DOS-style name pattern: "*" any run, "?" any one character, case-blind
// (both sides arrive upper-cased). "*.*" and "" match every name.
bool matchesPattern(const QString& upperName, const QString& upperPattern);
bool hasWildcards(const QString& name);

// --- The per-run folder cache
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

// The cache of the RunCache that is open, or nullptr.
CacheState* activeCache();
// Every folder listing of the layer goes through here, so that it is counted.
int listCounted(const QString& folder, QList<os::RawEntry>& raw);
// What `folder` (resolved) holds, when the cache keeps it, else nullptr.
FolderEntries* cachedFolder(const QString& folder);
// The layer's own listings and writes keep the cache current.
void noteListed(const QString& folder, const QList<os::RawEntry>& raw);
void noteAdded(const QString& folder, const QString& name, bool isDir);
void noteRemoved(const QString& folder, const QString& name);

// --- Case-blind lookups
// ---------------------------------------------------------------------------
// Case-blind lookups
struct Found {
    QString name; // spelling on disk; "" when nothing matched
    bool isDir = false;
    bool system = false;
};

Found findAny(const QString& folder, const QString& name);
// The path on disk that `input` names, each component matched case-blind
// (the exact spelling first), or "". `why`, when given, receives the reason
// for "": kNotFolder when a file stands where a folder should be, else
// kNotFound.
QString resolve(const QString& input, int* why = nullptr);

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
int locateTarget(const QString& input, Target& target, bool exactName = false);
// resolve(path), or errors::kNotFound with `what` and the path.
QString existingOrThrow(const QString& path, const QString& what);

} // namespace platform::fs::detail
