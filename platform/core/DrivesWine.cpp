/*
 * Lists the drives of a Wine prefix and finds the Linux folder behind each one, with the Linux
 * root as a drive named "/" beside them. drives() reads the letters from the prefix's dosdevices
 * folder, while driveRoot() goes straight to one name; both get the folder from wine::driveFolder
 * and accept it only if isFolderAt does.
 */
#include "Drives.h"
#include "DrivesOs.h"

#include "FileSystem.h"
#include "Paths.h"
#include "Registry.h"

namespace platform {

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
            // Upper-casing first makes "c:" and "C:" one drive; names such as "com1" or "c::" have
            // failed the size test.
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
    // Added after the sort and without a test, so "/" comes last and the list is never empty.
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
    // A letter that the prefix maps is settled here: if its folder is gone the answer is "", and
    // C: does not fall back to the root.
    if (!root.isEmpty())
        return isFolderAt(root) ? root : QString();
    // Without a prefix, "C:" (where start-up goes) is the Linux root.
    if (name.at(0).toUpper() == QLatin1Char('C') &&
        (prefix.isEmpty() || !isFolderAt(prefix + QStringLiteral("/dosdevices"))))
        return QStringLiteral("/");
    return {};
}

namespace drives_os {

bool holds(const Drive& d, const QString& path, bool leads) {
    (void)d;
    (void)path;
    return leads;
}

// Every path is on the root drive at least.
Drive none() {
    return Drive{QStringLiteral("/"), QStringLiteral("/")};
}

} // namespace drives_os

Drive listTop(const QString& path) {
    const Drive drive = driveHolding(path);
    if (drive.name == kSep)
        return {kSep, kSep};
    return {drive.name + QLatin1Char('\\'), drive.root};
}

} // namespace platform
