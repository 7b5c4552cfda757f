#include "NameRules.h"

#include "FileSystem.h"
#include "Paths.h"

namespace platform::names {

QString ofListedEntry(const QString& name) {
    return name;
}

QString ofFolderShown(const QString& folder) {
    return displayPath(folder);
}

QStringList foldersNamed(const QString& folder, const QString& upperName) {
    // "Gauges" and "GAUGES" may both be there, each holding files of its
    // own. One that is a link to the other (made so that both spellings
    // work) is the same folder: taken twice, every gauge in it would be two
    // items, counted twice, and Clean would delete each file once and then
    // fail on it.
    QStringList folders;
    QStringList identities;
    const fs::Listing top(folder, fs::maskFilesAndFolders);
    for (qsizetype i = 0; i < top.names().size(); ++i) {
        const QString& name = top.names().at(i);
        if (!top.isFolder(i) || fs::nameKey(name) != upperName)
            continue;
        const QString path = folder + name + kSep;
        const QString identity = fs::folderIdentity(path);
        if (!identity.isEmpty()) {
            if (identities.contains(identity))
                continue;
            identities.append(identity);
        }
        folders.append(path);
    }
    return folders;
}

QString ofBackupCopy(const QString& gaugeName, const QString& source) {
    (void)gaugeName;
    return namePart(source);
}

bool refusedInNames(QChar c) {
    (void)c;
    return false;
}

QString ofWrittenFile(const QString& path) {
    const QString written = fs::resolvePath(path);
    return displayPath(written.isEmpty() ? path : written);
}

} // namespace platform::names
