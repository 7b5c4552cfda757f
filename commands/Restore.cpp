#include "Restore.h"

#include "CleanLog.h"

#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

#include <QFileInfo>

namespace commands {

namespace {

namespace fs = platform::fs;
using platform::kSep;

QString folderOf(const QString& path) {
    const qsizetype cut = path.lastIndexOf(kSep);
    return cut <= 0 ? path.left(cut + 1) : path.left(cut);
}

QString nameOf(const QString& path) {
    return path.mid(path.lastIndexOf(kSep) + 1);
}

} // namespace

QString defaultBackupFolder() {
    return platform::programFolder() + kSep + QStringLiteral("backup");
}

QList<BackupCopy> listBackupCopies(const QString& folder) {
    QList<BackupCopy> copies;
    const QString base = platform::withTrailingSep(folder);
    fs::Listing listing(base + QStringLiteral("*.GAU"), fs::maskFiles);
    for (QString name = listing.next(); !name.isEmpty(); name = listing.next()) {
        if (!fs::nameKey(name).endsWith(QLatin1String(".GAU")))
            continue;
        BackupCopy copy;
        copy.path = base + name;
        copy.name = name;
        try {
            copy.bytes = fs::fileLength(copy.path);
        } catch (const platform::Error&) {
            continue; // gone since it was listed
        }
        // Qt spells only UTF-8 names; another name shows no date.
        if (!fs::hasRawBytes(copy.path))
            copy.modified = QFileInfo(copy.path).lastModified();
        copies.append(copy);
    }
    return copies;
}

RestoreTargets::RestoreTargets(const QString& simulatorPath) : simulatorPath_(simulatorPath) {
    const QString gauges = fs::resolvePath(simulatorPath + QStringLiteral("GAUGES"));
    gauges_ = gauges.isEmpty() ? simulatorPath + QStringLiteral("GAUGES") : gauges;
    // The last line naming a copy wins: a later Clean made that copy anew.
    for (const LoggedCopy& copy : loggedCopies())
        logged_.insert(key(copy.backupCopy), copy.gaugeFile);
}

// A copy is known by its real folder and its name compared case-blind, so
// the backup folder may be reached by another path than the one logged.
QString RestoreTargets::key(const QString& path) const {
    const QString folder = folderOf(path);
    auto found = identities_.find(folder);
    if (found == identities_.end())
        found = identities_.insert(folder, fs::folderIdentity(folder));
    const QString where = found->isEmpty() ? fs::nameKey(folder) : *found;
    return where + QLatin1Char('\n') + fs::nameKey(nameOf(path));
}

QString RestoreTargets::targetOf(const QString& backupCopy) const {
    const QString logged = logged_.value(key(backupCopy));
    if (!logged.isEmpty() && fs::nameKey(logged).startsWith(fs::nameKey(simulatorPath_)) &&
        !fs::dirEntry(folderOf(logged), fs::maskFilesAndFolders).isEmpty())
        return logged;
    return gauges_ + kSep + nameOf(backupCopy);
}

RestoreOutcome restoreCopies(const QStringList& backupCopies, const QString& simulatorPath) {
    RestoreOutcome outcome;
    if (backupCopies.isEmpty())
        return outcome;
    const RestoreTargets targets(simulatorPath);
    CleanLog log;
    for (const QString& copy : backupCopies) {
        const QString target = targets.targetOf(copy);
        const qint64 bytes = fs::fileLength(copy);
        if (fs::copyFileKeeping(copy, target)) {
            ++outcome.restored;
            log.restored(copy, bytes, target);
        } else {
            const QString existing = fs::resolvePath(target);
            outcome.leftAlone.append(
                QStringLiteral("%1 (%2 is installed)")
                    .arg(platform::displayPath(nameOf(copy)),
                         platform::displayPath(existing.isEmpty() ? target : existing)));
        }
    }
    return outcome;
}

} // namespace commands
