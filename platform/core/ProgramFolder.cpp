/*
 * Picks the folder the program keeps its own files in. The executable's folder wins unless it is
 * the installed one or refuses a new file; then the per-user data folder is created and used.
 */
#include "ProgramFolder.h"

#include "FileSystem.h"
#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

bool sameFolder(const QString& a, const QString& b) {
    const QString id = fs::folderIdentity(a);
    // Two empty identities don't count as equal, so a folder without one is treated as not
    // installed and the write test decides.
    return !id.isEmpty() && id == fs::folderIdentity(b);
}

} // namespace

bool canCreateFilesIn(const QString& folder) {
    // Through the file layer, which keeps a folder name's bytes as they are.
    const QString probe =
        folder + kSep +
        QStringLiteral(".brimstow-write-test-%1").arg(QCoreApplication::applicationPid());
    // Creating the file settles the answer, so a failed removal below changes nothing. The process
    // id in the name keeps copies running side by side off each other's probe.
    try {
        fs::writeTextFile(probe, {});
    } catch (const Error&) {
        return false;
    }
    try {
        fs::deleteFile(probe);
    } catch (const Error&) {
    }
    return true;
}

QString dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString dataFolderShown() {
#ifdef _WIN32
    return QStringLiteral("%APPDATA%\\") + QCoreApplication::applicationName();
#else
    return QStringLiteral("~/.local/share/") + QCoreApplication::applicationName();
#endif
}

QString installedFolder(const QString& executableFolder, const QString& builtBin) {
#ifdef _WIN32
    if (QFileInfo::exists(executableFolder + kSep + kUninstaller))
        return executableFolder;
#else
    (void)executableFolder;
#endif
    return builtBin;
}

QString chooseProgramFolder(const QString& executableFolder, const QString& installedBin,
                            const QString& dataFolder) {
    // Comparing first means no probe is written into the installed folder.
    if (!sameFolder(executableFolder, installedBin) && canCreateFilesIn(executableFolder))
        return executableFolder;
    QDir().mkpath(dataFolder);
    return QDir::toNativeSeparators(dataFolder);
}

} // namespace platform
