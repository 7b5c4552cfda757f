#pragma once

#include "Error.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <memory>

// The file system as the program sees it: every lookup ignores letter case,
// as Windows does, also on a case-sensitive Linux file system. Each path
// component is matched exactly first, else against the first name in listing
// order whose nameKey equals its own. Operations that fail throw platform::Error.
namespace platform::fs {

// Native names. On Linux a name is bytes, usually UTF-8. A byte that is no
// part of valid UTF-8 (an old archive's Windows-1252 "R\xe9gulateur.gau") is
// kept in the QString as a code point of its own, U+DC80 + byte, and turns
// back into that byte on the way to the system, so every name a listing
// returns opens the entry it came from. Only this layer's calls take such
// names; Qt's own file classes would lose the bytes.
QString fromNative(const char* bytes, qsizetype size);
QString fromNative(const QByteArray& bytes);
QByteArray toNative(const QString& text);
// Whether `text` holds bytes that are not UTF-8.
bool hasRawBytes(const QString& text);
// The name as it is compared and shown: a name with such bytes reads as
// Windows-1252 as a whole (as a panel file in such bytes is read); any other
// name is itself. On Windows every name is itself.
QString readableName(const QString& name);
// What names are compared by: the readable name upper-cased. Two entries with
// the same key are twins.
QString nameKey(const QString& name);
// A path or a text holding paths with each "/"-separated part read as
// readableName does (on Windows the text itself).
QString readableText(const QString& text);

enum Attribute : int {
    attrNormal = 0,
    attrReadOnly = 1,
    attrHidden = 2,
    attrSystem = 4,
    attrDirectory = 16,
    attrArchive = 32,
};

// Listing masks: 0 = plain files (neither hidden nor system, read-only ones
// included); 16 = such files and such folders.
inline constexpr int maskFiles = 0;
inline constexpr int maskFilesAndFolders = attrDirectory;

// One listing of a folder: `pattern` is a folder path followed by a name
// pattern ("*.*", "*.cfg", "panel.cfg", "*.GAU"; "*" and "?" wildcards,
// matched case-blind; "*.*" matches every name). A pattern that ends in the
// separator lists the whole folder. Hidden and system entries are never
// returned; on Linux a name starting with "." is hidden. The folder's own and
// parent entries are never returned. Names come back without their folder, in
// their spelling on disk, ascending by upper-cased name, ties by exact name.
// Each Listing keeps its own position. A folder that cannot be listed gives
// an empty listing. A link that leads nowhere is listed as a file.
class Listing {
public:
    // Whether a listing keeps each name's upper-cased key (nameKey) beside
    // it, for one that is filtered and whose names are sorted out again: a
    // big folder's names are then upper-cased once, not at every look.
    enum class Keys { Drop, Keep };
    Listing(const QString& pattern, int mask, Keys keys = Keys::Drop);
    // The next name, or "" after the last one.
    QString next();
    // 0, or why the folder could not be listed (kNotFound-like numbers when
    // it does not exist).
    int error() const { return error_; }
    // All names at once (same order).
    const QStringList& names() const { return names_; }
    // Whether names()[i] is a folder (links followed), as the listing found it.
    bool isFolder(qsizetype i) const { return folders_.at(i); }
    // nameKey(names()[i]), kept or made now.
    QString key(qsizetype i) const;
    // The entries of this listing that a listing of the same folder with
    // `namePattern` (no folder part) and `mask` would give, without listing
    // the folder again.
    Listing filtered(const QString& namePattern, int mask) const;
    // The whole of the folder at `folderOnDisk`, a path in its spelling on
    // disk (as listings return names), listed as it is without looking its
    // names up again: the same names as Listing(folder + separator, mask).
    // The thread's RunCache does not keep it: what is listed so is opened
    // by its names on disk, not looked up.
    static Listing ofFolderOnDisk(const QString& folderOnDisk, int mask, Keys keys = Keys::Drop);

private:
    Listing() = default;
    void fill(const QString& folder, const QString& namePattern, int mask, Keys keys,
              bool noted = true);

    QStringList names_;
    QStringList keys_; // empty unless kept
    QList<bool> folders_;
    qsizetype pos_ = 0;
    int error_ = 0;
};

// Whether `error` (a Listing's) says only that the folder is not there: it
// is missing, or a file stands where it would be. Any other error means the
// folder may be there and its entries cannot be known.
bool isNotThere(int error);

// The name (last component, spelling on disk) of the entry at `path` if it
// exists and `mask` admits it (0: plain files; 16: folders too), else "".
// A path that cannot be examined gives "".
QString dirEntry(const QString& path, int mask);

// The existing entry's full native path in its spelling on disk, or "".
QString resolvePath(const QString& path);

// The entry at `path` that bears exactly its last name (its folders found as
// resolvePath finds them): an entry that a listing returned, used as itself
// and never taken for a twin of another spelling. Throws errors::kNotFound,
// with `what` and the path, when no entry of that exact name exists.
QString exactEntryPath(const QString& path, const QString& what);

// The entry at `path` as the system itself looks up its last name (its
// folders found as resolvePath finds them), or "". On Linux's own file
// systems that is an entry of exactly that name; on one that ignores case (a
// FAT disk) the entry of any case, spelled as asked. On Windows, resolvePath.
QString systemEntryPath(const QString& path);

// What identifies a file as it is: on Linux device, inode, size and
// modification time to the nanosecond; on Windows volume serial number, file
// index, size and last-write time. A file replaced or written to since has
// another identity.
struct FileIdentity {
    quint64 volume = 0;
    quint64 file = 0;
    qint64 size = -1; // -1: not known
    qint64 modified = 0;
    bool known() const { return size >= 0; }
    bool operator==(const FileIdentity&) const = default;
};

// Identity of the real folder at `path` (same for every path or link that
// reaches it), or "" when it is no folder.
QString folderIdentity(const QString& path);
// The same for a path in its spelling on disk, not looked up again.
QString folderIdentityOnDisk(const QString& pathOnDisk);

// Attribute bits of an existing entry (attrDirectory for a folder; on Linux
// attrReadOnly when the owner may not write). Throws when it is missing.
int attributes(const QString& path);
bool isFolder(const QString& path); // attributes(path) & attrDirectory
// On Linux only attrReadOnly matters: set removes the owner's write
// permission, clear (attrNormal) gives the owner read and write.
void setAttributes(const QString& path, int attributes);

// Length in bytes of an existing file. Throws when it is missing.
qint64 fileLength(const QString& path);
// The same for a path in its spelling on disk (as listings return names), not
// looked up again; -1 when it cannot be examined.
qint64 fileLengthOnDisk(const QString& pathOnDisk);

// When the file at `path` was last written; invalid when the system cannot
// tell (it is missing). Any name, also one that Qt's file classes cannot
// spell.
QDateTime lastModified(const QString& path);

// Copies `from` to `to`, replacing an existing `to` (found case-blind, and
// keeping its spelling) by writing a temporary file beside it and renaming
// it, so a failed copy never truncates an older copy. The temporary file is
// hidden while it is written, has a short name of fixed length whatever the
// target's, and is on disk before it takes the target's name. The copy keeps the source's
// permissions (attributes on Windows). Throws on any failure.
//
// Returns the source's identity as the open file told it once it was read
// (a source written to meanwhile fails the copy), for checkUnchanged.
FileIdentity copyFile(const QString& from, const QString& to);
// The same, but an existing `to` is the entry of exactly that name as the
// system finds it (on a file system that ignores case, one of another case;
// on Linux's own file systems, only that name), never a twin found case-blind.
FileIdentity copyFileToExactName(const QString& from, const QString& to);

// Copies as copyFile does, but never replaces anything: false, and nothing
// changed, when `to` exists in any letter case (also when it appears while
// the copy is written). Throws on any other failure.
bool copyFileKeeping(const QString& from, const QString& to);
// The same, but `to` counts as taken only when the system itself finds an
// entry at that name (on Linux's own file systems only that exact name, on a
// FAT disk one of any case), and `copied` receives the source's identity as
// copyFileToExactName returns it.
bool copyFileToFreeName(const QString& from, const QString& to, FileIdentity& copied);

void deleteFile(const QString& path); // throws on failure

// An entry as it is itself: a link is a link, whatever it names.
struct EntryAsItIs {
    enum Kind { File, Folder, Link, Other } kind = Other; // Other: a FIFO, socket or device
    QString name;                                         // spelling on disk
    qint64 bytes = 0;                                     // of a File
    QDateTime modified;                                   // of a File; invalid when not told
};
// Every entry of `folder` that is not hidden (nor its own and parent
// entries), in no order, each as it is (nothing is followed or opened).
// Throws when the folder cannot be listed.
QList<EntryAsItIs> entriesAsTheyAre(const QString& folder);

// Copies the regular file `copy` to <base>/<folderName>/<name> without
// following any link from `base` on: `folderName` and `name` are single
// names, the folder is opened as itself and the file created in it, and
// `copy` itself is opened as itself (a link, a FIFO or a device there is
// refused with the error, never read). `base` is used as the system finds
// it. Written through a temporary file, renamed when whole, never over an
// existing entry: false, and nothing changed, when `name` is taken. Throws
// on any other failure.
bool copyIntoFolderAsItIs(const QString& copy, const QString& base, const QString& folderName,
                          const QString& name);

// Removes the temporary files the copies leave in `folder` only when the
// program was ended in the middle of one: hidden files of this layer's own
// pattern, regular files (never links) last written more than
// `maxAgeSeconds` ago, so that a copy another Brimstow is making right now
// is never touched. Tidying only: what cannot be removed is passed over.
// How many were removed.
int removeStaleTemporaries(const QString& folder, qint64 maxAgeSeconds);

// Throws, saying that the file changed after its backup copy was made, when
// the file at `path` is no longer the one `copied` identifies (replaced,
// written to, its length or modification time changed).
void checkUnchanged(const QString& path, const FileIdentity& copied);

// Whether two existing files hold the same bytes. Throws when either cannot
// be read.
bool sameContents(const QString& a, const QString& b);

// Throws "File name too long" for `path` when its last component is longer
// than the system takes (255 bytes on Linux, 255 characters on Windows).
void requireNameFits(const QString& path, const QString& what);
// One level; throws on failure, also when an entry of that name (case-blind)
// exists.
void createFolder(const QString& path);

// Reads a text file line by line. A line ends at CR LF, LF or a lone CR; a
// final line end adds no empty line. A byte-order mark selects UTF-8 or
// UTF-16; else valid UTF-8 is read as UTF-8, anything else as Windows-1252
// (the ANSI code page on Windows). Throws when the file cannot be opened or
// read.
class TextReader {
public:
    explicit TextReader(const QString& path);
    // The file at `pathOnDisk`, a path in its spelling on disk (as listings
    // return names), opened as it is without looking it up again; `path` is
    // the one errors name.
    TextReader(const QString& path, const QString& pathOnDisk);
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
    bool atEnd() const;
    QString readLine();
    // The next line into `line`, whose room is reused; false (and `line`
    // empty) at the end of the file.
    bool readLine(QString& line);
    // The next line in pieces, handed to `piece` as they are read, so that a
    // line of any length costs no more memory than a piece; false at the end
    // of the file. The views are valid during the call only.
    bool readLine(const std::function<void(QStringView piece)>& piece);

    // How readLine(whole, piece) handed the next line over.
    enum class Line { End, Whole, InPieces };
    // A line of up to this many characters comes whole from readLine(whole,
    // piece); a longer one comes in pieces.
    static constexpr qsizetype kWholeLine = qsizetype(1) << 16;
    // The next line, without a copy: Whole with `whole` viewing it in the
    // reader's buffer (valid until the next read) when it is no longer than
    // kWholeLine characters; else InPieces, the line handed to `piece` as
    // readLine(piece) does, so that memory stays bounded for a line of any
    // length. End at the end of the file.
    Line readLine(QStringView& whole, const std::function<void(QStringView piece)>& piece);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Writes `lines`, each followed by CR LF, into a temporary file in the same
// folder that is then renamed over the name: never half-written, an older
// file stays whole on failure, and an entry of that name that is a link is
// replaced, its target left alone. UTF-8 on Linux (where the bytes of a name
// that are not UTF-8 are written as they are), the ANSI code page on Windows.
void writeTextFile(const QString& path, const QStringList& lines);

// A text file that is only ever added to: opened at its end (found
// case-blind, created when missing), never through a link in its place (that
// is an error, and nothing is created where a dangling link points). A last
// line left without its line end is ended first. Each line is UTF-8 (a
// name's bytes that are not UTF-8 as they are), ends with CR LF and reaches
// the system whole before appendLine returns, so what is written survives
// the program's end; a line that cannot be written whole is taken off again
// and is the error. Throws when the file cannot be opened or written.
class AppendFile {
public:
    explicit AppendFile(const QString& path);
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    void appendLine(const QString& line);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The lines of a file AppendFile wrote (CR LF, LF or a lone CR end a line),
// decoded as fromNative does. Throws when it cannot be read.
QStringList readUtf8Lines(const QString& path);

// A file read line by line as bytes in bounded memory, for a file of any
// size: the file itself (a link in its place, or anything but a regular
// file, is the error), each line handed over without its end (CR LF, LF or
// a lone CR); a line longer than `longest` bytes is passed over whole.
// Throws platform::Error when the file cannot be opened or read.
class ByteLines {
public:
    ByteLines(const QString& path, qsizetype longest);
    ~ByteLines();
    ByteLines(const ByteLines&) = delete;
    ByteLines& operator=(const ByteLines&) = delete;
    // The next line, valid until the next call; false at the end.
    bool next(QByteArrayView& line);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// While a RunCache lives, what folders hold is cached (only folders looked up
// repeatedly), so thousands of case-blind lookups in one folder stay cheap.
// The layer's own writes keep the cache current. One per handler run; nests.
// It serves the thread that made it only: other threads look up uncached.
class RunCache {
public:
    RunCache();
    ~RunCache();
    RunCache(const RunCache&) = delete;
    RunCache& operator=(const RunCache&) = delete;
};

// How many folders this layer has listed since the program started (a
// RunCache's listings included; the read-ahead's own are not). Tests bound
// the work of a step with it instead of with a clock.
qint64 folderListings();

#ifndef _WIN32
// Starts `program` (looked up on PATH) with `arguments` without waiting for
// it: each argument reaches it as one argument of its own, with the bytes of
// the name it holds, and no shell sees them. 0, or the system's error number
// (ENOENT: no such program on PATH).
int startProgram(const QString& program, const QStringList& arguments);
#endif

} // namespace platform::fs
