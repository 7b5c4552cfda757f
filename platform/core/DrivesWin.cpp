/*
 * Supplies the Windows drives, each a letter and colon with a backslash added for its root.
 * drives() and holds() feed driveHolding(), while driveRoot() and listTop() work from the text
 * they are given.
 */
#include "Drives.h"
#include "DrivesOs.h"
#include "Paths.h"

#include "platform/win32/Win32Drives.h"

namespace platform {

QList<Drive> drives() {
    QList<Drive> out;
    for (const std::string& name : win32::logicalDrives())
        out.append(
            Drive{QString::fromStdString(name), QString::fromStdString(name) + QLatin1Char('\\')});
    return out;
}

QString driveRoot(const QString& name) {
    if (name.size() < 2 || name.at(1) != QLatin1Char(':'))
        return {};
    // Only the first two characters count: "c:\games" gives "C:\".
    const QString root = name.left(2).toUpper() + QLatin1Char('\\');
    return win32::driveReady(root.toStdWString()) ? root : QString();
}

namespace drives_os {

// A drive letter alone ("C:") or a path in other letter case is on it too.
bool holds(const Drive& d, const QString& path, bool leads) {
    // The name is compared as well because "C:" is shorter than the root "C:\".
    return leads || path.startsWith(d.root, Qt::CaseInsensitive) ||
           path.compare(d.name, Qt::CaseInsensitive) == 0;
}

Drive none() {
    return {};
}

} // namespace drives_os

Drive listTop(const QString& path) {
    QString root;
    if (path.startsWith(kSep))
        root = kSep;
    else if (path.size() >= 2 && path.at(1) == u':')
        root = path.left(2) + kSep;
    // A relative path leaves the root empty.
    return {displayPath(root), root};
}

} // namespace platform
