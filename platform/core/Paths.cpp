#include "Paths.h"

#include "FileSystem.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {

namespace {
QString& programFolderOverride() {
    static QString folder;
    return folder;
}
} // namespace

QString programFolder() {
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
}

void setProgramFolder(const QString& folder) {
    programFolderOverride() = QDir::toNativeSeparators(folder);
}

void setProgramFolderForTesting(const QString& folder) {
    programFolderOverride() = QDir::toNativeSeparators(folder);
}

QString upperCase(const QString& text) {
    QString out = text;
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

QString withTrailingSep(const QString& folder) {
    if (folder.endsWith(kSep))
        return folder;
    return folder + kSep;
}

} // namespace platform
