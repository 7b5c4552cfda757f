#include "Restore.h"

#include "CleanLog.h"

#include "engine/GauModule.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

#include <QStringEncoder>

namespace commands {

namespace {

namespace fs = platform::fs;
using platform::kSep;

// What paths are compared by: each name in its reading, upper-cased, so a
// path as the log writes it matches the same path as the system gives it.
QString pathKey(const QString& path) {
    return platform::upperCase(fs::readableText(path));
}

// The gauge file's own name on disk, from the reading the log keeps of it
// and the name of its backup copy. A name in Windows-1252 bytes and the same
// text in UTF-8 read alike; the copy keeps the gauge file's own bytes, so a
// copy of that reading, or a version of it in other bytes, tells which.
QString nameOnDisk(const QString& logged, const QString& copyName) {
    if (!fs::hasRawBytes(copyName))
        return logged;
    if (fs::readableName(copyName) == logged)
        return copyName;
    QStringEncoder encoder("windows-1252");
    if (!encoder.isValid())
        return logged;
    const QString native = fs::fromNative(QByteArray(encoder.encode(logged)));
    return !encoder.hasError() && fs::hasRawBytes(native) && fs::readableName(native) == logged
               ? native
               : logged;
}

// The installed gauge file named `name` in any letter case, in the first of
// `gaugeFolders` that holds one, or "". A gauge is installed when any GAUGES
// folder holds it, so putting a copy back beside a twin folder's file would
// install that gauge twice.
QString installedAs(const QStringList& gaugeFolders, const QString& name) {
    for (const QString& folder : gaugeFolders) {
        const QString entry = fs::dirEntry(folder + name, fs::maskFiles);
        if (!entry.isEmpty())
            return folder + entry;
    }
    return {};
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
        copy.modified = fs::lastModified(copy.path);
        copies.append(copy);
    }
    return copies;
}

RestoreTargets::RestoreTargets(const QString& simulatorPath) : simulatorPath_(simulatorPath) {
    const QStringList folders = GauModule::TopFolders(simulatorPath, QStringLiteral("GAUGES"));
    const QString gauges = folders.isEmpty() ? QString() : fs::resolvePath(folders.first());
    gauges_ = gauges.isEmpty() ? simulatorPath + QStringLiteral("GAUGES") : gauges;
    // The last line naming a copy wins: a later Clean made that copy anew.
    for (const LoggedCopy& copy : loggedCopies()) {
        exact_.insert(key(copy.backupCopy, true), copy.gaugeFile);
        caseBlind_.insert(key(copy.backupCopy, false), copy.gaugeFile);
    }
}

// A copy is known by its real folder, so the backup folder may be reached by
// another path than the one logged, and its name as it reads, exactly or
// compared case-blind.
QString RestoreTargets::key(const QString& path, bool exact) const {
    const QString folder = platform::folderPart(path);
    auto found = identities_.find(folder);
    if (found == identities_.end())
        found = identities_.insert(folder, fs::folderIdentity(folder));
    const QString where = found->isEmpty() ? pathKey(folder) : *found;
    const QString name = platform::namePart(path);
    return where + QLatin1Char('\n') + (exact ? fs::readableName(name) : fs::nameKey(name));
}

QString RestoreTargets::targetOf(const QString& backupCopy) const {
    // Copies whose names differ only in case are copies of two gauge files
    // (twins, or one gauge spelled otherwise by a later Clean): each goes
    // back as the file its own name was logged for. A name no line spells
    // exactly is found case-blind, as a backup disk that ignores case may
    // have changed it.
    QString logged = exact_.value(key(backupCopy, true));
    if (logged.isEmpty())
        logged = caseBlind_.value(key(backupCopy, false));
    if (!logged.isEmpty() && pathKey(logged).startsWith(pathKey(simulatorPath_))) {
        const QString folder = fs::resolvePath(platform::folderPart(logged));
        if (!folder.isEmpty())
            return folder + kSep +
                   nameOnDisk(platform::namePart(logged), platform::namePart(backupCopy));
    }
    return gauges_ + kSep + platform::namePart(backupCopy);
}

RestoreOutcome restoreCopies(const QStringList& backupCopies, const QString& simulatorPath) {
    RestoreOutcome outcome;
    if (backupCopies.isEmpty())
        return outcome;
    const RestoreTargets targets(simulatorPath);
    const QStringList gaugeFolders = GauModule::TopFolders(simulatorPath, QStringLiteral("GAUGES"));
    CleanLog log;
    for (const QString& copy : backupCopies) {
        const QString target = targets.targetOf(copy);
        const qint64 bytes = fs::fileLength(copy);
        // Looked up anew for each copy: the second version of one gauge
        // finds the first one put back in this run.
        QString existing = installedAs(gaugeFolders, platform::namePart(target));
        if (existing.isEmpty() && fs::copyFileKeeping(copy, target)) {
            ++outcome.restored;
            log.restored(copy, bytes, target);
        } else {
            if (existing.isEmpty())
                existing = fs::resolvePath(target);
            outcome.leftAlone.append(
                QStringLiteral("%1 (%2 is installed)")
                    .arg(platform::displayPath(platform::namePart(copy)),
                         platform::displayPath(existing.isEmpty() ? target : existing)));
        }
    }
    return outcome;
}

} // namespace commands
