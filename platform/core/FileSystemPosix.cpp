#include "FileSystemOs.h"

#include "CopyChunks.h"

#include "FileSystem.h"
#include "TestHooks.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform::fs::os {

namespace {

// Test seam: the folder whose names the system looks up case-blind, as a FAT
// disk does ("" when none).
QByteArray g_caseBlindFolder;

// A name in the case-blind folder that is not there exactly reaches the entry
// of another case, as on a FAT disk.
QByteArray caseBlindName(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0 || path.left(slash) != g_caseBlindFolder)
        return path;
    struct stat st;
    if (::lstat(path.constData(), &st) == 0)
        return path;
    DIR* dir = ::opendir(g_caseBlindFolder.constData());
    if (!dir)
        return path;
    const QString key = nameKey(fromNative(path.mid(slash + 1)));
    QByteArray found = path;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != ".." && nameKey(fromNative(name)) == key) {
            found = path.left(slash + 1) + name;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

QByteArray native(const QString& path) {
    if (!g_caseBlindFolder.isEmpty()) [[unlikely]]
        return caseBlindName(toNative(path));
    return toNative(path);
}

// stat, or lstat for a dangling link, which then counts as a file.
int statEntry(const QByteArray& path, struct stat& st) {
    if (::stat(path.constData(), &st) == 0)
        return 0;
    const int err = errno;
    if (::lstat(path.constData(), &st) == 0)
        return 0;
    return err;
}

// FIFOs, sockets and devices: opening one for reading may wait for ever for a
// writer, and none of them holds a gauge or a panel. A link that leads
// nowhere (its own lstat) counts as a file.
bool isSystemMode(mode_t mode) {
    return !S_ISDIR(mode) && !S_ISREG(mode) && !S_ISLNK(mode);
}

void fillInfo(const struct stat& st, const QString& path, Info& info) {
    info.isDir = S_ISDIR(st.st_mode);
    info.readOnly = (st.st_mode & S_IWUSR) == 0;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    info.hidden = path.mid(slash + 1).startsWith(QLatin1Char('.'));
    info.system = isSystemMode(st.st_mode);
    info.archive = false;
    info.size = static_cast<qint64>(st.st_size);
}

int writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= n;
    }
    return 0;
}

// Renames `from` to `to` only when `to` does not exist, as one step where the
// file system can: a file that appears meanwhile is never replaced.
int renameKeeping(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that rename: a hard link fails on an existing name.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno == EEXIST)
        return errno;
    // Nor hard links (FAT): the check and the rename are two steps.
    struct stat st;
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// Opens `path` for reading without waiting: a FIFO would otherwise block the
// open itself until a writer comes. Anything but a regular file is refused.
int openPlainFile(const QByteArray& path, int& fd, struct stat& st, bool asItIs = false) {
    fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (asItIs ? O_NOFOLLOW : 0));
    if (fd < 0)
        return asItIs && errno == ELOOP ? kIsLink : errno;
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        err = kNotPlainFile;
    else if (const int flags = ::fcntl(fd, F_GETFL);
             flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        err = errno;
    if (err != 0) {
        ::close(fd);
        fd = -1;
    }
    return err;
}

// Calls `name` with each entry of `dir` but its own and its parent entry,
// then closes it. 0, or why the listing could not go on.
int eachName(DIR* dir, const std::function<void(const dirent& entry)>& name) {
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            const int err = errno;
            ::closedir(dir);
            return err;
        }
        const char* n = e->d_name;
        if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))))
            name(*e);
    }
}

// A temporary file's name: ".bsw" and six letters or digits, hidden, so no
// listing shows the file while it is written, and of the same short length
// whatever it will replace.
QByteArray temporaryName() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = ".bsw";
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return name;
}

bool isTemporaryName(const char* name) {
    if (std::strncmp(name, ".bsw", 4) != 0 || std::strlen(name) != 10)
        return false;
    for (int i = 4; i < 10; ++i)
        if (!((name[i] >= 'a' && name[i] <= 'z') || (name[i] >= '0' && name[i] <= '9')))
            return false;
    return true;
}

// Creates a new temporary file in the folder `dirFd` (AT_FDCWD: `prefix`
// names the folder), never through a link; its name goes to `name`.
int createTemporary(int dirFd, const QByteArray& prefix, QByteArray& name, int& fd) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix + temporaryName();
        fd = ::openat(dirFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                      0666);
        if (fd >= 0)
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

} // namespace

bool exactEntry(const QString& path, Info& info) {
    struct stat st;
    if (statEntry(native(path), st) != 0)
        return false;
    fillInfo(st, path, info);
    return true;
}

int listFolder(const QString& folder, QList<RawEntry>& entries) {
    const QByteArray dirPath = native(folder);
    DIR* dir = ::opendir(dirPath.constData());
    if (!dir)
        return errno;
    QByteArray prefix = dirPath;
    if (!prefix.endsWith('/'))
        prefix += '/';
    return eachName(dir, [&](const dirent& e) {
        const char* n = e.d_name;
        RawEntry entry;
        entry.name = fromNative(n, qsizetype(std::strlen(n)));
        entry.hidden = n[0] == '.';
        switch (e.d_type) {
        case DT_DIR:
            entry.isDir = true;
            break;
        case DT_REG:
            break;
        case DT_FIFO:
        case DT_SOCK:
        case DT_CHR:
        case DT_BLK:
            entry.system = true;
            break;
        default: {
            // Links and file systems that give no type: ask for the target.
            struct stat st;
            if (::stat((prefix + n).constData(), &st) == 0) {
                entry.isDir = S_ISDIR(st.st_mode);
                entry.system = isSystemMode(st.st_mode);
            }
            break;
        }
        }
        entries.append(std::move(entry));
    });
}

int info(const QString& path, Info& info) {
    struct stat st;
    if (const int err = statEntry(native(path), st))
        return err;
    fillInfo(st, path, info);
    return 0;
}

int setAttributes(const QString& path, int attributes) {
    const QByteArray p = native(path);
    struct stat st;
    if (::stat(p.constData(), &st) != 0)
        return errno;
    mode_t mode = st.st_mode & 07777;
    if (attributes & attrReadOnly)
        mode &= ~static_cast<mode_t>(S_IWUSR);
    else
        mode |= S_IRUSR | S_IWUSR;
    if (mode == (st.st_mode & 07777))
        return 0;
    return ::chmod(p.constData(), mode) == 0 ? 0 : errno;
}

QString folderIdentity(const QString& path) {
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return QStringLiteral("%1:%2")
        .arg(static_cast<qulonglong>(st.st_dev))
        .arg(static_cast<qulonglong>(st.st_ino));
}

NewFile::~NewFile() {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
    if (!temp_.isEmpty())
        ::unlink(native(temp_).constData());
}

int NewFile::create(const QString& folder) {
    folder_ = folder.isEmpty() ? QStringLiteral(".") : folder;
    QByteArray dir = native(folder_);
    if (!dir.endsWith('/'))
        dir += '/';
    QByteArray temp;
    int fd = -1;
    if (const int err = createTemporary(AT_FDCWD, dir, temp, fd))
        return err;
    handle_ = fd;
    temp_ = fromNative(temp);
    return 0;
}

int NewFile::write(const char* data, qint64 size) {
    return writeAll(static_cast<int>(handle_), data, size);
}

int NewFile::commit(const QString& name, bool replace) {
    const int fd = static_cast<int>(handle_);
    handle_ = -1;
    // On disk before it takes the name: the file it replaces, or the gauge
    // deleted after it, must never be lost to a half-written copy.
    int err = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err != 0)
        return err;
    QString target = folder_;
    if (!target.endsWith(QLatin1Char('/')))
        target += QLatin1Char('/');
    target += name;
    const QByteArray from = native(temp_);
    const QByteArray to = native(target);
    if (const int renamed = replace ? (::rename(from.constData(), to.constData()) == 0 ? 0 : errno)
                                    : renameKeeping(from, to))
        return renamed;
    temp_.clear();
    return 0;
}

namespace {
Identity identityOf(const struct stat& st) {
    Identity id;
    id.volume = static_cast<quint64>(st.st_dev);
    id.file = static_cast<quint64>(st.st_ino);
    id.size = static_cast<qint64>(st.st_size);
    id.modified = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}
} // namespace

int identity(const QString& path, Identity& identity) {
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0)
        return errno;
    identity = identityOf(st);
    return 0;
}

int copyReplacing(const QString& source, const QString& folder, const QString& name,
                  qint64 failAfterBytes, int failErr, bool replace, Identity* sourceIdentity) {
    int in = -1;
    struct stat st;
    if (const int err = openPlainFile(native(source), in, st))
        return err;
    NewFile out;
    if (const int err = out.create(folder)) {
        ::close(in);
        return err;
    }

    static constexpr qint64 kChunk = 1 << 16;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    int err = copyChunks(
        buffer.data(), kChunk, failAfterBytes, failErr,
        [in](char* data, long long size, long long& got) {
            for (;;) {
                const ssize_t n = ::read(in, data, size_t(size));
                if (n >= 0) {
                    got = n;
                    return 0;
                }
                if (errno != EINTR)
                    return errno;
            }
        },
        [&out](const char* data, long long n) { return out.write(data, n); });
    if (err == 0 && ::fchmod(static_cast<int>(out.nativeHandle()), st.st_mode & 07777) != 0)
        err = errno;
    // What the open file says once it is read identifies what was copied.
    struct stat after;
    if (err == 0 && ::fstat(in, &after) != 0)
        err = errno;
    if (err == 0 && !(identityOf(after) == identityOf(st)))
        err = kChangedWhileCopied;
    if (err == 0 && sourceIdentity)
        *sourceIdentity = identityOf(after);
    ::close(in);
    if (err == 0)
        err = out.commit(name, replace);
    return err;
}

int startProgram(const QByteArray& program, const QList<QByteArray>& arguments) {
    QList<QByteArray> owned{program};
    owned.append(arguments);
    std::vector<char*> argv;
    for (QByteArray& argument : owned)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // A session of its own: the editor outlives this program and the terminal
    // it was started from.
    posix_spawnattr_t attr;
    if (const int err = ::posix_spawnattr_init(&attr))
        return err;
    int err = ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    if (err == 0)
        err = ::posix_spawnp(&pid, program.constData(), nullptr, &attr, argv.data(), environ);
    ::posix_spawnattr_destroy(&attr);
    if (err != 0)
        return err;
    // Collected when it ends, so that no finished child lingers.
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

void makeFolderCaseBlindForTesting(const QString& folder) {
    g_caseBlindFolder = toNative(folder);
    while (g_caseBlindFolder.size() > 1 && g_caseBlindFolder.endsWith('/'))
        g_caseBlindFolder.chop(1);
}

int writeReplacing(const QString& folder, const QString& name, const QByteArray& data) {
    QByteArray target = native(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!target.endsWith('/'))
        target += '/';
    target += native(name);
    // A file it replaces keeps its permissions; a new one has the usual ones.
    struct stat st;
    const bool replaces = ::stat(target.constData(), &st) == 0 && S_ISREG(st.st_mode);
    NewFile out;
    if (const int err = out.create(folder))
        return err;
    if (const int err = out.write(data.constData(), data.size()))
        return err;
    if (replaces && ::fchmod(static_cast<int>(out.nativeHandle()), st.st_mode & 07777) != 0)
        return errno;
    return out.commit(name);
}

qint64 blocksReadByThisThread() {
    rusage usage{};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0)
        return -1;
    return static_cast<qint64>(usage.ru_inblock);
}

int removeFile(const QString& path) {
    return ::unlink(native(path).constData()) == 0 ? 0 : errno;
}

int removeStaleTemporaries(const QString& folder, qint64 maxAgeSeconds, int& removed) {
    removed = 0;
    DIR* dir = ::opendir(native(folder).constData());
    if (!dir)
        return errno;
    const int dirFd = ::dirfd(dir);
    const time_t cutoff = ::time(nullptr) - static_cast<time_t>(maxAgeSeconds);
    int err = 0;
    const int listed = eachName(dir, [&](const dirent& e) {
        const char* n = e.d_name;
        struct stat st;
        if (!isTemporaryName(n) || ::fstatat(dirFd, n, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_mtim.tv_sec >= cutoff)
            return;
        if (::unlinkat(dirFd, n, 0) == 0)
            ++removed;
        else
            err = errno;
    });
    return err != 0 ? err : listed;
}

int listAsTheyAre(const QString& folder, QList<EntryAsItIs>& entries, QList<bool>& hidden) {
    DIR* dir = ::opendir(native(folder).constData());
    if (!dir)
        return errno;
    const int dirFd = ::dirfd(dir);
    return eachName(dir, [&](const dirent& e) {
        const char* n = e.d_name;
        struct stat st;
        if (::fstatat(dirFd, n, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return; // gone since it was listed
        EntryAsItIs entry;
        entry.name = fromNative(n, qsizetype(std::strlen(n)));
        entry.kind = S_ISREG(st.st_mode)   ? EntryAsItIs::File
                     : S_ISDIR(st.st_mode) ? EntryAsItIs::Folder
                     : S_ISLNK(st.st_mode) ? EntryAsItIs::Link
                                           : EntryAsItIs::Other;
        if (entry.kind == EntryAsItIs::File) {
            entry.bytes = static_cast<qint64>(st.st_size);
            entry.modified = QDateTime::fromMSecsSinceEpoch(
                static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
        }
        entries.append(std::move(entry));
        hidden.append(n[0] == '.');
    });
}

int copyIntoFolderAsItIs(const QString& copy, const QString& base, const QString& folderName,
                         const QString& name) {
    // The copy itself, never what a link in its place names; not blocking,
    // so a FIFO is refused rather than waited on.
    const int in = ::open(native(copy).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (in < 0)
        return errno == ELOOP ? kIsLink : errno;
    struct stat st;
    int err = ::fstat(in, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? kNotPlainFile : 0;
    if (err != 0) {
        ::close(in);
        return err;
    }
    const int baseFd = ::open(native(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int folderFd = baseFd < 0 ? -1
                                    : ::openat(baseFd, toNative(folderName).constData(),
                                               O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (folderFd < 0) {
        err = errno;
        // With O_DIRECTORY a link says "not a folder": say what it is.
        struct stat there;
        if (baseFd >= 0 && (err == ELOOP || err == ENOTDIR) &&
            ::fstatat(baseFd, toNative(folderName).constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(there.st_mode))
            err = kIsLink;
    }
    if (baseFd >= 0)
        ::close(baseFd);
    if (err != 0) {
        ::close(in);
        return err;
    }
    QByteArray temp;
    int out = -1;
    if ((err = createTemporary(folderFd, QByteArray(), temp, out)) != 0) {
        ::close(in);
        ::close(folderFd);
        return err;
    }
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n < 0 ? errno : 0;
            break;
        }
        if ((err = writeAll(out, buffer.constData(), n)) != 0)
            break;
    }
    if (err == 0 && ::fchmod(out, st.st_mode & 0777) != 0)
        err = errno;
    if (err == 0 && ::fsync(out) != 0)
        err = errno;
    if (::close(out) != 0 && err == 0)
        err = errno;
    ::close(in);
    const QByteArray target = toNative(name);
    if (err == 0) {
        if (::renameat2(folderFd, temp.constData(), folderFd, target.constData(),
                        RENAME_NOREPLACE) != 0) {
            err = errno;
            if (err == EINVAL || err == ENOSYS) {
                // No such rename here: a hard link fails on an existing name.
                err = ::linkat(folderFd, temp.constData(), folderFd, target.constData(), 0) == 0
                          ? 0
                          : errno;
                if (err == 0 || err == EEXIST) {
                    // The temporary goes below; the link, when made, stays.
                } else {
                    struct stat there;
                    err =
                        ::fstatat(folderFd, target.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0
                            ? EEXIST
                        : ::renameat(folderFd, temp.constData(), folderFd, target.constData()) == 0
                            ? 0
                            : errno;
                }
            }
        }
    }
    ::unlinkat(folderFd, temp.constData(), 0); // gone already when it was renamed
    ::close(folderFd);
    return err;
}

int makeFolder(const QString& path) {
    return ::mkdir(native(path).constData(), 0777) == 0 ? 0 : errno;
}

AppendFile::~AppendFile() {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

int AppendFile::open(const QString& path) {
    // Not blocking, so a FIFO in the file's place is refused, not waited on;
    // a regular file ignores the flag. Never through a link: the lines would
    // land in whatever file it names.
    const int fd = ::open(native(path).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0666);
    if (fd < 0)
        return errno == ENXIO ? kNotPlainFile : errno == ELOOP ? kIsLink : errno;
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = kNotPlainFile;
    if (err != 0) {
        ::close(fd);
        return err;
    }
    handle_ = fd;
    return 0;
}

int AppendFile::write(const char* data, qint64 size) {
    return writeAll(static_cast<int>(handle_), data, size);
}

int AppendFile::size(qint64& size) {
    struct stat st;
    if (::fstat(static_cast<int>(handle_), &st) != 0)
        return errno;
    size = static_cast<qint64>(st.st_size);
    return 0;
}

int AppendFile::lastByte(int& byte) {
    byte = -1;
    qint64 length = 0;
    if (const int err = size(length))
        return err;
    if (length == 0)
        return 0;
    unsigned char c = 0;
    const ssize_t n = ::pread(static_cast<int>(handle_), &c, 1, static_cast<off_t>(length - 1));
    if (n < 0)
        return errno;
    if (n == 1)
        byte = c;
    return 0;
}

int AppendFile::truncate(qint64 size) {
    return ::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) == 0 ? 0 : errno;
}

ReadFile::~ReadFile() {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

int ReadFile::open(const QString& path, bool asItIs) {
    int fd = -1;
    struct stat st;
    if (const int err = openPlainFile(native(path), fd, st, asItIs))
        return err;
    handle_ = fd;
    return 0;
}

qint64 ReadFile::read(char* buffer, qint64 size, int& err) {
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle_), buffer, static_cast<size_t>(size));
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            err = errno;
            return -1;
        }
    }
}

int ReadFile::rewind() {
    return ::lseek(static_cast<int>(handle_), 0, SEEK_SET) < 0 ? errno : 0;
}

} // namespace platform::fs::os
