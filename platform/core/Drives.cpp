#include "Drives.h"

#include "FileSystem.h"
#include "Paths.h"
#include "Registry.h"

#ifdef _WIN32
#include "platform/win32/Win32Drives.h"
#endif

namespace platform {

#ifdef _WIN32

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
    const QString root = name.left(2).toUpper() + QLatin1Char('\\');
    return win32::driveReady(root.toStdWString()) ? root : QString();
}

#else

namespace {
bool isFolderAt(const QString& path) {
    return !fs::folderIdentity(path).isEmpty();
}
} // namespace

QList<Drive> drives() {
    QList<Drive> out;
    const QString prefix = wine::prefixPath();
    // Through the file layer: a prefix whose name is not UTF-8 is listed too.
    const QStringList entries =
        prefix.isEmpty()
            ? QStringList()
            : fs::Listing(prefix + QStringLiteral("/dosdevices/"), fs::maskFilesAndFolders).names();
    QStringList letters;
    for (const QString& e : entries) {
        if (e.size() == 2 && e.at(1) == QLatin1Char(':') && e.at(0).isLetter() &&
            e.at(0).unicode() < 128) {
            const QString name = e.toUpper();
            if (!letters.contains(name))
                letters.append(name);
        }
    }
    letters.sort();
    for (const QString& name : letters) {
        const QString root = wine::driveFolder(prefix, name.at(0));
        if (!root.isEmpty() && isFolderAt(root))
            out.append(Drive{name, root});
    }
    out.append(Drive{QStringLiteral("/"), QStringLiteral("/")});
    return out;
}

QString driveRoot(const QString& name) {
    if (name == QLatin1String("/"))
        return QStringLiteral("/");
    if (name.size() != 2 || name.at(1) != QLatin1Char(':') || !name.at(0).isLetter())
        return {};
    const QString prefix = wine::prefixPath();
    const QString root = wine::driveFolder(prefix, name.at(0));
    if (!root.isEmpty())
        return isFolderAt(root) ? root : QString();
    // Without a prefix, "C:" (where start-up goes) is the Linux root.
    if (name.at(0).toUpper() == QLatin1Char('C') &&
        (prefix.isEmpty() || !isFolderAt(prefix + QStringLiteral("/dosdevices"))))
        return QStringLiteral("/");
    return {};
}

#endif

Drive driveHolding(const QString& path) {
    Drive best;
    qsizetype bestLength = -1;
    for (const Drive& d : drives()) {
        const QString& root = d.root;
        const bool leads =
            path == root ||
            (path.startsWith(root) && (root.endsWith(kSep) || path.mid(root.size(), 1) == kSep));
#ifdef _WIN32
        const bool match = leads || path.startsWith(root, Qt::CaseInsensitive) ||
                           path.compare(d.name, Qt::CaseInsensitive) == 0;
#else
        const bool match = leads;
#endif
        if (match && root.size() > bestLength) {
            best = d;
            bestLength = root.size();
        }
    }
#ifndef _WIN32
    if (best.name.isEmpty())
        best = Drive{QStringLiteral("/"), QStringLiteral("/")};
#endif
    return best;
}

QString driveOf(const QString& path) {
    return driveHolding(path).name;
}

} // namespace platform
