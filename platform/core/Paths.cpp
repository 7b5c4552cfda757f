/*
 * Holds two folder choices for the whole process and gives path text its upper, lower and
 * displayed forms. programFolder() returns the stored override, and while that is empty asks the
 * system for the executable's folder anew at each call. setProgramFolder() also wipes the
 * beside-executable folder, so that one has to be set afterwards.
 */
#include "Paths.h"

#include "Error.h"
#include "ErrorNumbers.h"
#include "FileSystem.h"
#include "TestHooks.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace platform {

namespace {
QString& programFolderOverride() {
    static QString folder;
    return folder;
}
QString& besideExecutable() {
    static QString folder;
    return folder;
}

} // namespace

QString executableFolder() {
#ifdef _WIN32
    const QString folder = QCoreApplication::applicationDirPath();
    if (folder.isEmpty())
        throw Error::withReason(2, QStringLiteral("Cannot find the program's folder"), QString(),
                                QStringLiteral("The system does not name the executable"));
    return QDir::toNativeSeparators(folder);
#else
    // The link's bytes as they are: a folder name that is not UTF-8 would
    // otherwise come back as another folder, or none.
    static const char kLink[] = "/proc/self/exe";
    QByteArray target(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink(kLink, target.data(), size_t(target.size()));
        if (n < 0)
            throw Error::fromErrno(errno, QStringLiteral("Cannot find the program's folder from"),
                                   QString::fromLatin1(kLink));
        // readlink does not report a cut: a result that fills the buffer may be incomplete, so
        // only a shorter one is taken and the buffer doubles, 4096 to 8192 and on.
        if (n < target.size()) {
            target.truncate(n);
            break;
        }
        target.resize(target.size() * 2);
    }
    const qsizetype slash = target.lastIndexOf('/');
    if (!target.startsWith('/') || slash < 0)
        throw Error::withReason(
            errors::kInvalid, QStringLiteral("Cannot find the program's folder from"),
            QString::fromLatin1(kLink), QStringLiteral("It names no absolute path"));
    // A slash at 0 is the root and is kept: "/app" gives "/", "/opt/x/app" gives "/opt/x".
    return fs::fromNative(target.left(slash == 0 ? 1 : slash));
#endif
}

QString programFolder() {
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    return executableFolder();
}

void setProgramFolder(const QString& folder) {
    programFolderOverride() = QDir::toNativeSeparators(folder);
    besideExecutable().clear();
}

QString besideExecutableFolder() {
    return besideExecutable();
}

void setBesideExecutableFolder(const QString& folder) {
    besideExecutable() = QDir::toNativeSeparators(folder);
}

void setProgramFolderForTesting(const QString& folder) {
    // Leaves the beside-executable folder as it was; an empty `folder` lifts the override.
    programFolderOverride() = QDir::toNativeSeparators(folder);
}

QString upperCase(const QString& text) {
    QString out = text;
    // Whole-string upper-casing would turn "ß" into "SS" and lengthen the name.
    for (QChar& c : out)
        c = c.toUpper();
    return out;
}

QString lowerCase(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        c = c.toLower();
    return out;
}

QString displayPath(const QString& path) {
    return QDir::toNativeSeparators(fs::readableText(path));
}

} // namespace platform
