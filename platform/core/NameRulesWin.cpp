/*
 * Gives the Windows answers to the naming questions: entry names and written paths come out
 * upper-cased, a scanned folder in lower case.
 */
#include "NameRules.h"

#include "FileSystem.h"
#include "Paths.h"

namespace platform::names {

QString ofListedEntry(const QString& name) {
    return upperCase(name);
}

QString ofFolderShown(const QString& folder) {
    return lowerCase(folder);
}

QStringList foldersNamed(const QString& folder, const QString& upperName) {
    const QString path = folder + upperName;
    // The mask lets files through as well, so a plain file of that name needs the second test to
    // be turned away.
    if (fs::dirEntry(path, fs::maskFilesAndFolders).isEmpty() || !fs::isFolder(path))
        return {};
    return {path + kSep};
}

QString ofBackupCopy(const QString& gaugeName, const QString& source) {
    (void)source;
    return gaugeName + QStringLiteral(".GAU");
}

bool refusedInNames(QChar c) {
    return QStringLiteral("<>:\"|?*\\").contains(c);
}

QString ofWrittenFile(const QString& path) {
    return upperCase(displayPath(path));
}

} // namespace platform::names
