/*
 * Reads, copies, writes and deletes files named by paths whose case need not match the disk. An
 * operation typically finds the real entry with resolve or locateTarget, hands it to the os::
 * layer, and turns a returned number into an Error that shows the path as the caller gave it.
 * Operations that add or delete an entry tell noteAdded or noteRemoved, but only after the system
 * call has succeeded. AppendFile and ByteLines keep their file open from one call to the next.
 * g_copyFailure is shared: a test sets it and the next copyTo to reach its copy uses it up.
 */
#include "FileSystem.h"
#include "FileSystemDetail.h"

#include "FileSystemOs.h"
#include "Paths.h"
#include "StopRequest.h"
#include "TestHooks.h"

#include <QList>
#include <QStringEncoder>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::fs {

using namespace detail;

namespace {

struct CopyFailure {
    qint64 bytes = -1;
    int err = 0;
};
CopyFailure g_copyFailure;

} // namespace

QString folderIdentity(const QString& path) {
    const QString resolved = resolve(path);
    if (resolved.isEmpty())
        return {};
    return os::folderIdentity(resolved);
}

// The path must already be in its spelling on disk, as nothing is looked up here.
QString folderIdentityOnDisk(const QString& pathOnDisk) {
    return os::folderIdentity(withoutTrailingSep(pathOnDisk));
}

// Each flag adds its own bit, so a read-only folder gives attrDirectory and attrReadOnly together.
// os::info can still fail after the lookup, for instance when the entry has just been deleted.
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

// Reports failure as -1 instead of throwing, since 0 is a valid length.
qint64 fileLengthOnDisk(const QString& pathOnDisk) {
    os::Info info;
    if (os::info(pathOnDisk, info) != 0)
        return -1;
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
    // Nanoseconds to milliseconds: 1,500,000,000 becomes 1500, and what is finer than a
    // millisecond is dropped.
    return QDateTime::fromMSecsSinceEpoch(id.modified / 1000000);
#endif
}

namespace {

// The one copy: `replace` lets it take the place of an existing file;
// without it the copy only ever takes a free name, and its final rename
// fails rather than replace what appeared meanwhile (then false).
bool copyTo(const QString& from, const QString& to, bool exactName, bool replace,
            FileIdentity* copied) {
    const QString what = QStringLiteral("Cannot copy %1 to").arg(displayPath(from));
    const QString source = resolve(from);
    if (source.isEmpty())
        throw Error::fromErrno(os::kNotFound, what, to);
    Target target;
    if (const int err = locateTarget(to, target, exactName))
        throw Error::fromErrno(err, what, to);
    // Tested before the folder case, so without `replace` a folder of that name gives false and
    // not an error.
    if (target.exists && !replace)
        return false;
    if (target.exists && target.isDir)
        throw Error::fromErrno(os::kIsFolder, what, to);

    // Taken and reset before the copy, so an injected failure meets one copy and not the ones
    // after it.
    const CopyFailure failure = g_copyFailure;
    g_copyFailure = CopyFailure{};
    const int err = os::copyReplacing(source, target.folder, target.name, failure.bytes,
                                      failure.err, replace, copied);
    // The name was free when locateTarget looked and has been taken since; the caller gets the
    // same false as above.
    if (err == os::kExists && !replace)
        return false;
    if (err != 0)
        throw os::failure(err, what, to);
    noteAdded(target.folder, target.name, false);
    return true;
}

} // namespace

// The target is found case-blind: copying to "A.GAU" where "a.gau" exists replaces that file and
// keeps the name "a.gau".
FileIdentity copyFile(const QString& from, const QString& to) {
    FileIdentity copied;
    copyTo(from, to, false, true, &copied);
    return copied;
}

// On Linux "A.GAU" is written here beside an existing "a.gau", which copyFile would replace.
FileIdentity copyFileToExactName(const QString& from, const QString& to) {
    FileIdentity copied;
    copyTo(from, to, true, true, &copied);
    return copied;
}

// An existing name counts in whatever case: "a.gau" already keeps "A.GAU" from being copied.
bool copyFileKeeping(const QString& from, const QString& to) {
    return copyTo(from, to, false, false, nullptr);
}

// False means the exact name is taken; another spelling of it does not stop the copy on Linux.
bool copyFileToFreeName(const QString& from, const QString& to, FileIdentity& copied) {
    return copyTo(from, to, true, false, &copied);
}

void deleteFile(const QString& path) {
    const QString resolved = existingOrThrow(path, QStringLiteral("Cannot delete"));
    if (const int err = os::removeFile(resolved))
        throw Error::fromErrno(err, QStringLiteral("Cannot delete"), path);
    QString folder, name;
    splitLast(resolved, folder, name);
    noteRemoved(folder, name);
}

QList<EntryAsItIs> entriesAsTheyAre(const QString& folder) {
    const QString resolved = existingOrThrow(folder, QStringLiteral("Cannot list"));
    QList<EntryAsItIs> all;
    QList<bool> hidden;
    if (const int err = os::listAsTheyAre(resolved, all, hidden))
        throw Error::fromErrno(err, QStringLiteral("Cannot list"), folder);
    QList<EntryAsItIs> shown;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (hidden[i])
            continue;
#ifdef _WIN32
        if (all[i].kind == EntryAsItIs::File)
            all[i].modified = lastModified(resolved + QLatin1Char('\\') + all[i].name);
#endif
        shown.append(all[i]);
    }
    return shown;
}

bool copyIntoFolderAsItIs(const QString& copy, const QString& base, const QString& folderName,
                          const QString& name) {
    const QString what = QStringLiteral("Cannot copy %1 to").arg(displayPath(copy));
    // Used for messages only. The copy itself goes by the resolved base, with the folder and file
    // names exactly as given.
    const QString target = withTrailingSep(base) + folderName + kSep + name;
    const QString resolvedBase = resolve(base);
    if (resolvedBase.isEmpty())
        throw Error::fromErrno(os::kNotFound, what, target);
    const int err = os::copyIntoFolderAsItIs(copy, resolvedBase, folderName, name);
    if (err == os::kExists)
        return false;
    if (err != 0)
        throw os::failure(err, what, target);
    noteAdded(withTrailingSep(resolvedBase) + folderName, name, false);
    return true;
}

int removeStaleTemporaries(const QString& folder, qint64 maxAgeSeconds) {
    const QString resolved = resolve(folder);
    int removed = 0;
    if (!resolved.isEmpty())
        os::removeStaleTemporaries(resolved, maxAgeSeconds, removed);
    return removed;
}

// Meant to run between the backup copy and the deletion: it compares the file's identity now with
// the one recorded in `copied` and throws if they differ. It deletes nothing itself, though its
// errors begin with "Cannot delete".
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
        // If the first file gave 65536 bytes and the second gives 40000, the next read asks for
        // the remaining 25536, so that memcmp compares equal counts.
        while (nb < na) {
            const qint64 n = fb.read(bb.data() + nb, na - nb, err);
            if (n < 0)
                throw Error::fromErrno(err, what, b);
            if (n == 0)
                return false;
            nb += n;
        }
        // The first file is at its end; one more byte from the second would mean that it is
        // longer. Two empty files come here at once and are equal.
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

// Looks at the last name only. The limit of 255 counts bytes on Linux and UTF-16 units on Windows:
// a name of 200 times "ä" is 400 bytes in UTF-8 and is refused on Linux, but passes on Windows.
// Exactly 255 passes on both.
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

// Makes one level only: with the parent missing, locateTarget fails. The name is compared
// case-blind, so "data" is refused where "Data" exists.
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
    // A signal waits until the file is whole or its temporary gone.
    const StopRequest whole(StopRequest::PassOn);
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
    // Until this call the target's name still stands for the older file, so an error thrown above
    // leaves that file as it was.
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
    // An existing file is no new entry, so only a file that was missing before is noted.
    if (!target.exists)
        noteAdded(target.folder, target.name, false);
    // A last line that an earlier run could not finish is ended first, so
    // the next line starts a line of its own instead of being glued to it.
    int last = -1;
    if (const int err = d->file.lastByte(last))
        throw Error::fromErrno(err, what, path);
    if (last >= 0 && last != '\n') {
        // Completes what is there: "abc\r" gets only the LF, "abc" gets CR LF, and both end as
        // "abc\r\n".
        const char* end = last == '\r' ? "\n" : "\r\n";
        if (const int err = d->file.write(end, qint64(std::strlen(end))))
            throw Error::fromErrno(err, QStringLiteral("Cannot write"), path);
    }
}

AppendFile::~AppendFile() = default;

void AppendFile::appendLine(const QString& line) {
    const QByteArray bytes = toNative(line) + "\r\n";
    // The length must be taken before the write: if 5 bytes of a line reach a file of 100,
    // truncate(100) takes them off again.
    qint64 before = -1;
    if (const int err = d->file.size(before))
        throw Error::fromErrno(err, QStringLiteral("Cannot write"), d->path);
    if (const int err = d->file.write(bytes.constData(), bytes.size())) {
        // A part of a line (the disk filled up) is taken off again: the file
        // holds whole lines only.
        d->file.truncate(before);
        throw Error::fromErrno(err, QStringLiteral("Cannot write"), d->path);
    }
}

// Reads the whole file first, then splits it at CR LF, CR or LF. Empty lines are kept, and an
// ending at the very end adds no empty line: "a\r\n\nb\n" gives "a", "" and "b".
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

struct ByteLines::Impl {
    QString path;
    os::ReadFile file;
    QByteArray buffer;
    qsizetype start = 0, end = 0; // the bytes not yet handed over
    // No CR stands in [start, crSeen): each byte is looked at once for a CR,
    // also when the lines end in LF alone and the next CR is far ahead.
    qsizetype crSeen = 0;
    // The most bytes a line may have, its ending not counted; next() leaves out longer ones.
    qsizetype longest = 0;
    bool atEnd = false;
    bool skipLf = false; // the last line ended with a CR: an LF after it is its end
    // Moves the bytes not yet handed over to the front and reads on behind them; crSeen moves
    // along, so start 10, end 14 and crSeen 14 become 0, 4 and 4. The move can overwrite the line
    // last handed out.
    int fill() {
        if (start > 0) {
            std::memmove(buffer.data(), buffer.constData() + start, size_t(end - start));
            end -= start;
            crSeen = std::max<qsizetype>(0, crSeen - start);
            start = 0;
        }
        int err = 0;
        const qint64 n = file.read(buffer.data() + end, buffer.size() - end, err);
        if (n < 0)
            return err;
        if (n == 0)
            atEnd = true;
        end += n;
        return 0;
    }
};

ByteLines::ByteLines(const QString& path, qsizetype longest) : d(std::make_unique<Impl>()) {
    d->path = path;
    d->longest = longest;
    const QString resolved = existingOrThrow(path, QStringLiteral("Cannot read"));
    if (const int err = d->file.open(resolved, true))
        throw os::failure(err, QStringLiteral("Cannot read"), path);
    // next() keeps at most `longest` bytes of an unfinished line, so after the move in fill() at
    // least 2 bytes are free. A full buffer would make the read return 0 and pass for the end of
    // the file.
    d->buffer.resize(std::max<qsizetype>(longest + 2, 1 << 20));
}

ByteLines::~ByteLines() = default;

// The view handed out points into the buffer and holds only until the next call. False means the
// end of the file; a failed read throws.
bool ByteLines::next(QByteArrayView& line) {
    bool skipping = false; // inside a line too long to hand over
    for (;;) {
        // Done here and not when the CR is found, because the LF may arrive only with the next
        // fill().
        if (d->skipLf && d->start < d->end) {
            if (d->buffer[d->start] == '\n')
                ++d->start;
            d->skipLf = false;
        }
        const char* from = d->buffer.constData() + d->start;
        const qsizetype have = d->end - d->start;
        // The first CR or LF: most lines end in CR LF, so the CR is looked for
        // first and the LF only before it.
        const qsizetype crFrom = std::max(d->crSeen, d->start);
        const void* cr = std::memchr(d->buffer.constData() + crFrom, '\r', size_t(d->end - crFrom));
        d->crSeen = cr ? static_cast<const char*>(cr) - d->buffer.constData() : d->end;
        const qsizetype crAt = d->crSeen - d->start;
        const void* lf = std::memchr(from, '\n', size_t(crAt));
        const qsizetype i = lf ? static_cast<const char*>(lf) - from : crAt;
        // For "a\r\nb\n" the CR at 1 ends "a" and sets skipLf; the next call steps over the LF at
        // 2, finds no CR from 3 on, and the LF at 4 ends "b".
        if (i < have) {
            d->skipLf = from[i] == '\r';
            d->start += i + 1;
            if (!skipping && i <= d->longest) {
                line = QByteArrayView(from, i);
                return true;
            }
            // This ending closes an overlong line, so the search goes on with the line after it.
            skipping = false;
            continue;
        }
        // What is left is a last line without an ending. start moves to end first, so a further
        // call returns false.
        if (d->atEnd) {
            d->start = d->end;
            if (have == 0 || skipping || have > d->longest)
                return false;
            line = QByteArrayView(from, have);
            return true;
        }
        // Already too long with no ending in sight: the bytes are dropped now, and `skipping`
        // makes the rest of the line be dropped when its ending comes.
        if (have > d->longest) {
            skipping = true;
            d->start = d->end;
        }
        if (const int err = d->fill())
            throw os::failure(err, QStringLiteral("Cannot read"), d->path);
    }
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

// Overwrites a failure that is still waiting; copyTo hands both values on to os::copyReplacing.
void injectCopyFailureForTesting(qint64 bytes, int errnoValue) {
    g_copyFailure = CopyFailure{bytes, errnoValue};
}

} // namespace platform::fs
