/*
 * Carries out the file operations of platform::fs::os on Windows by handing each one to the win32
 * helpers. Paths go in as wide strings with backslashes, and results come back as Qt strings and
 * shared structs. The helpers report an unsigned long, 0 for success, which is returned as an int.
 * A new file is made in the order create, write, commit: handle_ and temp_ carry the state between
 * these calls and tell the destructor what is left to clear up. AppendFile and ReadFile each keep
 * one handle from open until they are destroyed.
 */
#include "FileSystemOs.h"

#include "platform/win32/Win32Files.h"

#include <QDir>
#include <algorithm>
#include <vector>

namespace platform::fs::os {

namespace {

// Forward slashes become backslashes: "C:/a/b.txt" is passed on as "C:\a\b.txt".
std::wstring native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

void fillInfo(const win32::FileInfo& from, Info& info) {
    // The name is the one the lookup returned, not the spelling the caller asked with.
    info.name = QString::fromStdWString(from.name);
    info.isDir = from.isDir;
    info.readOnly = from.readOnly;
    info.hidden = from.hidden;
    info.system = from.system;
    info.archive = from.archive;
    info.size = static_cast<qint64>(from.size);
}

} // namespace

bool exactEntry(const QString& path, Info& info) {
    win32::FileInfo found;
    // Every error counts as "no such entry" here and leaves info untouched; info() below makes the
    // same lookup but returns the reason.
    if (win32::findEntry(native(path), found) != 0)
        return false;
    fillInfo(found, info);
    return true;
}

int listFolder(const QString& folder, QList<RawEntry>& entries) {
    std::vector<win32::FileInfo> found;
    if (const unsigned long err = win32::listFolder(native(folder), found))
        return static_cast<int>(err);
    entries.reserve(static_cast<qsizetype>(found.size()));
    for (const win32::FileInfo& f : found)
        entries.append(RawEntry{QString::fromStdWString(f.name), f.isDir, f.hidden, f.system});
    return 0;
}

int info(const QString& path, Info& info) {
    win32::FileInfo found;
    if (const unsigned long err = win32::findEntry(native(path), found))
        return static_cast<int>(err);
    fillInfo(found, info);
    return 0;
}

int setAttributes(const QString& path, int attributes) {
    return static_cast<int>(win32::setAttributes(native(path), attributes));
}

QString folderIdentity(const QString& path) {
    return QString::fromStdWString(win32::folderIdentity(native(path)));
}

NewFile::~NewFile() {
    win32::closeFile(handle_);
    // temp_ is still set unless commit succeeded, so an abandoned or failed write leaves no
    // temporary behind. The handle is closed first, since Windows can refuse to delete an open
    // file.
    if (!temp_.isEmpty())
        win32::removeFile(native(temp_));
}

int NewFile::create(const QString& folder) {
    // Kept for commit, which builds the final path in the same folder as the temporary.
    folder_ = folder;
    std::intptr_t h = -1;
    std::wstring temp;
    if (const unsigned long err = win32::createTempFile(native(folder), h, temp))
        return static_cast<int>(err);
    handle_ = h;
    temp_ = QString::fromStdWString(temp);
    return 0;
}

int NewFile::write(const char* data, qint64 size) {
    return static_cast<int>(win32::writeAll(handle_, data, size));
}

int NewFile::commit(const QString& name, bool replace) {
    std::intptr_t h = handle_;
    // Given up before the helper runs, so the destructor cannot close the same handle value a
    // second time, whatever the outcome.
    handle_ = -1;
    QString target = folder_;
    // "C:\data" and "a.txt" give "C:\data\a.txt", while "C:\" gets no second separator. An empty
    // folder adds none either: "\a.txt" would mean the root of the drive instead of the current
    // folder.
    if (!target.isEmpty() && !target.endsWith(QLatin1Char('\\')) &&
        !target.endsWith(QLatin1Char('/')))
        target += QLatin1Char('\\');
    target += name;
    if (const unsigned long err = win32::commitTempFile(h, native(temp_), native(target), replace))
        return static_cast<int>(err);
    temp_.clear();
    return 0;
}

int identity(const QString& path, Identity& identity) {
    win32::FileIdentity found;
    if (const unsigned long err = win32::fileIdentity(native(path), found))
        return static_cast<int>(err);
    // Filled by position, so this order must match the fields of Identity.
    identity = Identity{found.volume, found.index, found.size, found.lastWrite};
    return 0;
}

int copyReplacing(const QString& source, const QString& folder, const QString& name,
                  qint64 failAfterBytes, int failErr, bool replace, Identity* sourceIdentity) {
    win32::FileIdentity copied;
    const unsigned long err = win32::copyReplacing(
        native(source), native(folder), native(name), failAfterBytes,
        static_cast<unsigned long>(failErr), replace, sourceIdentity ? &copied : nullptr);
    // The caller's identity is written only after a successful copy; on an error it keeps its old
    // value.
    if (err == 0 && sourceIdentity)
        *sourceIdentity = Identity{copied.volume, copied.index, copied.size, copied.lastWrite};
    return static_cast<int>(err);
}

qint64 blocksReadByThisThread() {
    // Negative means no count is available, which a caller must not take for zero blocks read.
    return -1;
}

int removeFile(const QString& path) {
    return static_cast<int>(win32::removeFile(native(path)));
}

int removeStaleTemporaries(const QString& folder, qint64 maxAgeSeconds, int& removed) {
    return static_cast<int>(win32::removeStaleTemporaries(native(folder), maxAgeSeconds, removed));
}

int listAsTheyAre(const QString& folder, QList<EntryAsItIs>& entries, QList<bool>& hidden) {
    std::vector<win32::FileInfo> found;
    if (const unsigned long err = win32::listFolder(native(folder), found))
        return static_cast<int>(err);
    for (const win32::FileInfo& f : found) {
        EntryAsItIs entry;
        entry.name = QString::fromStdWString(f.name);
        // The link test comes first, because an entry can be a reparse point and a folder at once
        // and must then be listed as a link.
        entry.kind = f.reparse ? EntryAsItIs::Link
                     : f.isDir ? EntryAsItIs::Folder
                               : EntryAsItIs::File;
        if (entry.kind == EntryAsItIs::File)
            entry.bytes = static_cast<qint64>(f.size);
        entries.append(entry);
        // Appended in step with entries, so both lists share an index. System entries count as
        // hidden too.
        hidden.append(f.hidden || f.system);
    }
    return 0;
}

int copyIntoFolderAsItIs(const QString& copy, const QString& base, const QString& folderName,
                         const QString& name) {
    QString folder = base;
    if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('\\');
    folder += folderName;
    const unsigned long err = win32::copyNoFollow(native(copy), native(folder), native(name));
    // The helper's link code is translated into the shared kIsLink, which callers compare against;
    // other codes pass through unchanged.
    if (err == win32::kIsLink)
        return kIsLink;
    return static_cast<int>(err);
}

int makeFolder(const QString& path) {
    return static_cast<int>(win32::makeFolder(native(path)));
}

AppendFile::~AppendFile() {
    win32::closeFile(handle_);
}

int AppendFile::open(const QString& path) {
    std::intptr_t h = -1;
    const unsigned long err = win32::openForAppending(native(path), h);
    // Stored on failure too: handle_ is then -1 unless the helper changed h.
    handle_ = h;
    return static_cast<int>(err);
}

int AppendFile::write(const char* data, qint64 size) {
    return static_cast<int>(win32::appendAll(handle_, data, size));
}

int AppendFile::size(qint64& size) {
    long long length = 0;
    const unsigned long err = win32::fileSizeOf(handle_, length);
    // Assigned even when the call fails, so size means something only if 0 is returned.
    size = length;
    return static_cast<int>(err);
}

int AppendFile::lastByte(int& byte) {
    return static_cast<int>(win32::readLastByte(handle_, byte));
}

int AppendFile::truncate(qint64 size) {
    return static_cast<int>(win32::truncateFile(handle_, size));
}

ReadFile::~ReadFile() {
    win32::closeFile(handle_);
}

int ReadFile::open(const QString& path, bool asItIs) {
    std::intptr_t h = -1;
    const unsigned long err = win32::openForReading(native(path), h, asItIs);
    if (err == win32::kIsLink) {
        handle_ = -1;
        return kIsLink;
    }
    handle_ = h;
    return static_cast<int>(err);
}

qint64 ReadFile::read(char* buffer, qint64 size, int& err) {
    unsigned long e = 0;
    const long long n = win32::readSome(handle_, buffer, size, e);
    // err is set only with a negative result; otherwise it keeps its earlier value, so test the
    // return value first.
    if (n < 0)
        err = static_cast<int>(e);
    return n;
}

int ReadFile::rewind() {
    return static_cast<int>(win32::rewindFile(handle_));
}

} // namespace platform::fs::os
