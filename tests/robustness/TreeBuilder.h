#pragma once

// Small helpers that lay out simulator trees on disk and check what is left
// of them afterwards. Paths are native and absolute.

#include "tests/support/TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace tree {

using testsupport::readFile;
using testsupport::writeFile;

#ifndef _WIN32
// A file name given as raw bytes, for names that are no valid UTF-8.
inline bool writeRawName(const QString& folder, const QByteArray& name, const QByteArray& bytes) {
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}
#endif

// Every plain file of `folder` (not recursive), raw name -> bytes.
inline QMap<QByteArray, QByteArray> snapshot(const QString& folder) {
    QMap<QByteArray, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(QFile::encodeName(name), readFile(folder + QLatin1Char('/') + name));
    return files;
}

#ifdef _WIN32
// Names are UTF-16 there and Qt reaches paths past MAX_PATH, so Qt's own
// removal serves for any tree a test lays out.
inline void removeTree(const QString& root) {
    QDir(root).removeRecursively();
}
#else
// Removes a tree by its bytes, whatever its names and however deep, one level
// at a time (no path longer than a name is ever formed); links are removed,
// never followed.
inline void removeAt(int parent, const char* name) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) {
        ::unlinkat(parent, name, 0);
        return;
    }
    if (DIR* dir = ::fdopendir(fd)) {
        while (const dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                removeAt(fd, e->d_name);
        }
        ::closedir(dir);
    } else {
        ::close(fd);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

inline void removeTree(const QString& root) {
    removeAt(AT_FDCWD, QFile::encodeName(root).constData());
}
#endif

// A simulator folder: AIRCRAFT, GAUGES and FS2002.EXE, each gauge holding
// bytes of its own so a copy can be told from its neighbours.
inline QByteArray gaugeBytes(const QString& name, int size = 3000) {
    QByteArray bytes = "GAU:" + name.toUtf8() + ':';
    while (bytes.size() < size)
        bytes += bytes.left(size - bytes.size());
    return bytes;
}

#ifndef _WIN32
// The immutable flag (chattr +i) makes a file or folder unchangeable even for
// root, which ignores permissions. Not every file system or container allows it.
inline bool setImmutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Clears the flag again when the test ends, so the temporary tree can go.
class Immutable {
public:
    explicit Immutable(const QString& path) : path_(path), ok_(setImmutable(path, true)) {}
    ~Immutable() {
        if (ok_)
            setImmutable(path_, false);
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool ok() const { return ok_; }

private:
    QString path_;
    bool ok_;
};
#endif

} // namespace tree
