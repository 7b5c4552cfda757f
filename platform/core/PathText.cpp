#include "Paths.h"

namespace platform {

bool isSeparator(QChar c) {
#ifdef _WIN32
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
#else
    return c == QLatin1Char('/');
#endif
}

QString nativeSeparators(const QString& path) {
#ifdef _WIN32
    QString native = path;
    native.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return native;
#else
    return path;
#endif
}

// Length of the root part of an absolute path ("/", "C:\", "\\server\share\"),
// 0 for a relative one.
qsizetype rootLength(const QString& path) {
#ifdef _WIN32
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':'))
        return (path.size() >= 3 && isSeparator(path.at(2))) ? 3 : 2;
    if (path.size() >= 2 && isSeparator(path.at(0)) && isSeparator(path.at(1))) {
        // \\server\share\ ...
        qsizetype i = 2;
        int parts = 0;
        while (i < path.size() && parts < 2) {
            if (isSeparator(path.at(i)))
                ++parts;
            ++i;
        }
        return i;
    }
    if (!path.isEmpty() && isSeparator(path.at(0)))
        return 1;
    return 0;
#else
    return path.startsWith(QLatin1Char('/')) ? 1 : 0;
#endif
}

// Drops trailing separators except those of the root.
QString withoutTrailingSep(const QString& path) {
    const qsizetype root = rootLength(path);
    qsizetype end = path.size();
    while (end > root && isSeparator(path.at(end - 1)))
        --end;
    return path.left(end);
}

QString joinPath(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return name;
    if (isSeparator(folder.back()))
        return folder + name;
    return folder + kSep + name;
}

// Splits "folder/name" at its last separator: the folder keeps the root, the
// name is "" when the path is a root.
void splitLast(const QString& path, QString& folder, QString& name) {
    const qsizetype root = rootLength(path);
    qsizetype i = path.size();
    while (i > root && !isSeparator(path.at(i - 1)))
        --i;
    name = path.mid(i);
    qsizetype end = i;
    while (end > root && isSeparator(path.at(end - 1)))
        --end;
    folder = path.left(end);
}

QString folderPart(const QString& path) {
    QString folder, name;
    splitLast(path, folder, name);
    return folder;
}

QString namePart(const QString& path) {
    QString folder, name;
    splitLast(path, folder, name);
    return name;
}

QString withTrailingSep(const QString& folder) {
    if (!folder.isEmpty() && isSeparator(folder.back()))
        return folder;
    return folder + kSep;
}

} // namespace platform
