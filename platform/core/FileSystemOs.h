#pragma once

// The few system calls the file system layer stands on, one implementation
// per platform. Every function that can fail returns 0 or the system's error
// number (errno; GetLastError() on Windows).

#include "Error.h"
#include "ErrorNumbers.h"
#include "FileSystem.h"

#include <QList>
#include <QString>
#include <cerrno>

namespace platform::fs::os {

// The error numbers the layer reports on its own (ErrorNumbers.h).
using errors::kAccess;
using errors::kExists;
using errors::kIoError;
using errors::kIsFolder;
using errors::kIsLink;
using errors::kNameTooLong;
using errors::kNotFolder;
using errors::kNotFound;

// Returned, like an error number, for an entry that is neither a regular file
// nor a folder (a FIFO, socket or device), which the layer never reads.
inline constexpr int kNotPlainFile = -1;

// Returned, like an error number, when a file was written to or replaced
// while it was being copied, so the copy may not hold what it now holds.
inline constexpr int kChangedWhileCopied = -2;
// The number reported for a file that is not what it was.
using errors::kChanged;

// The error to throw for a failure of these calls.
inline Error failure(int err, const QString& what, const QString& path) {
    if (err == kNotPlainFile)
        return Error::withReason(errors::kInvalid, what, path,
                                 QStringLiteral("Not a regular file"));
    if (err == kIsLink)
        return Error::withReason(kIsLink, what, path,
                                 QStringLiteral("It is a link, which Brimstow does not follow"));
    if (err == kChangedWhileCopied)
        return Error::withReason(kChanged, what, path,
                                 QStringLiteral("The file changed while it was copied"));
    return Error::fromErrno(err, what, path);
}

using Identity = FileIdentity;

// The identity of the file at `path` (links followed).
int identity(const QString& path, Identity& identity);

struct RawEntry {
    QString name;
    bool isDir = false; // links followed
    bool hidden = false;
    bool system = false;
};

struct Info {
    QString name; // Windows: the spelling on disk of the last component
    bool isDir = false;
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
    bool archive = false;
    qint64 size = 0;
};

// Whether `path` names an entry (a dangling link counts, as a file); fills
// what is known of it.
bool exactEntry(const QString& path, Info& info);

// Every entry of `folder` except its own and its parent entry, in no order.
int listFolder(const QString& folder, QList<RawEntry>& entries);

int info(const QString& path, Info& info);
int setAttributes(const QString& path, int attributes);
QString folderIdentity(const QString& path);

// A file that is written whole before it takes its name: a temporary file of
// a short hidden name of fixed length in `folder` (so a long target name never
// makes it too long), flushed to disk and then renamed over folder/name.
// Whatever entry held that name (a file, a link) is replaced as an entry, never
// written through, and stays as it was when anything fails.
class NewFile {
public:
    NewFile() = default;
    ~NewFile(); // removes the temporary file unless it was committed
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    int create(const QString& folder);
    int write(const char* data, qint64 size);
    // With `replace` false an existing folder/name is kept and commit fails
    // with kExists.
    int commit(const QString& name, bool replace = true);
    qintptr nativeHandle() const { return handle_; }

private:
    qintptr handle_ = -1; // a descriptor, or a HANDLE on Windows
    QString folder_;
    QString temp_; // full path; "" once committed or removed
};

// Copies `source` to folder/name through a NewFile. failAfterBytes >= 0 makes
// the copy fail with failErr once that many bytes are written (test seam).
// `sourceIdentity`, when given, receives the source's identity as the open
// file tells it once it is read; a source that changed while it was read
// fails the copy with kChangedWhileCopied.
// With `replace` false an existing folder/name is kept and the copy fails
// with kExists.
int copyReplacing(const QString& source, const QString& folder, const QString& name,
                  qint64 failAfterBytes, int failErr, bool replace = true,
                  Identity* sourceIdentity = nullptr);

#ifndef _WIN32
// Starts `program` from PATH with `arguments`, without waiting (see
// fs::startProgram).
int startProgram(const QByteArray& program, const QList<QByteArray>& arguments);
// See fs::makeFolderCaseBlindForTesting; `folder` as the system takes it.
void makeFolderCaseBlindForTesting(const QString& folder);

// Replaces folder/name by `data` through a NewFile; a file it replaces keeps
// its permissions, a new file gets the usual ones (0666 less the umask).
int writeReplacing(const QString& folder, const QString& name, const QByteArray& data);
#endif

// How many blocks the calling thread has had read from storage so far, or -1
// where the system does not tell (Windows).
qint64 blocksReadByThisThread();

int removeFile(const QString& path);
int makeFolder(const QString& path);

// See fs::entriesAsTheyAre (hidden entries included here).
int listAsTheyAre(const QString& folder, QList<EntryAsItIs>& entries, QList<bool>& hidden);
// See fs::copyIntoFolderAsItIs; kExists when `name` is taken.
int copyIntoFolderAsItIs(const QString& copy, const QString& base, const QString& folderName,
                         const QString& name);

// Removes from `folder` every regular file (never a link) of NewFile's own
// temporary pattern last written more than `maxAgeSeconds` ago; `removed`
// receives how many.
int removeStaleTemporaries(const QString& folder, qint64 maxAgeSeconds, int& removed);

// A file opened for reading from its start.
class ReadFile {
public:
    ReadFile() = default;
    ~ReadFile();
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;
    // `asItIs`: a link in the file's place is refused with kIsLink.
    int open(const QString& path, bool asItIs = false);
    // Bytes read (0 at the end) or -1 with `err` set.
    qint64 read(char* buffer, qint64 size, int& err);
    int rewind();

private:
    qintptr handle_ = -1; // a descriptor, or a HANDLE on Windows
};

// A file opened for adding to its end, created when missing. A link in its
// place (also one that leads nowhere) is refused with kIsLink, as anything
// but a regular file is, and nothing is created through it.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    int open(const QString& path);
    // Writes all of `data` at the end, straight to the system.
    int write(const char* data, qint64 size);
    int size(qint64& size);
    // The file's last byte, or -1 when it is empty.
    int lastByte(int& byte);
    // Cuts the file back to `size` bytes, taking off what a failed write left.
    int truncate(qint64 size);

private:
    qintptr handle_ = -1; // a descriptor, or a HANDLE on Windows
};

} // namespace platform::fs::os
