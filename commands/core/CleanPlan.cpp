#include "CleanPlan.h"

#include "CleanLog.h"

#include "engine/GauModule.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/FileSystem.h"
#include "platform/core/NameRules.h"
#include "platform/core/Paths.h"
#include "platform/core/StopRequest.h"

#include <QHash>
#include <QSet>

namespace commands {
namespace {

namespace fs = platform::fs;
using platform::kSep;

std::function<void(const CleanItem&)> g_afterDelete;

// A temporary copy older than this was left by a Clean that was killed; one
// younger may be another Brimstow's copy in the making.
constexpr qint64 kStaleTemporarySeconds = 24 * 60 * 60;

platform::Error stoppedError(qsizetype deleted, qsizetype planned) {
    return platform::Error(
        platform::errors::kStopped,
        QStringLiteral("Clean stopped by a signal: %1 of %2 %3 deleted, the "
                       "rest left as they are")
            .arg(deleted)
            .arg(planned)
            .arg(planned == 1 ? QStringLiteral("gauge") : QStringLiteral("gauges")));
}

// Whether two existing files are one, however their folders are reached.
bool sameFile(const QString& a, const QString& b) {
    if (platform::namePart(a) != platform::namePart(b))
        return false;
    const QString id = fs::folderIdentity(platform::folderPart(a));
    return !id.isEmpty() && id == fs::folderIdentity(platform::folderPart(b));
}

// `wanted` with " (n)" before its extension: "A.GAU" -> "A (2).GAU".
QString versioned(const QString& wanted, int n) {
    const qsizetype sep = wanted.lastIndexOf(kSep);
    const qsizetype dot = wanted.lastIndexOf(QLatin1Char('.'));
    const qsizetype cut = dot > sep ? dot : wanted.size();
    return wanted.left(cut) + QStringLiteral(" (%1)").arg(n) + wanted.mid(cut);
}

// The file already at the copy's own name, or "", as the system itself
// finds it: on Linux's own file systems only an entry of exactly that name,
// so the copies of twins (Twin.gau and TWIN.GAU) are two files, each under
// its gauge file's own name; on a backup disk that ignores case (and on
// Windows) the entry of any case, whose bytes then decide.
QString atOwnName(const QString& wanted) {
    return fs::systemEntryPath(wanted);
}

// The n-th name the copy may take: its own name, then "NAME (2).GAU", ...
// A version counts as taken in any letter case, so that a copy of one bytes
// never hides behind another's on a disk that ignores case.
QString candidateName(const QString& name, const QString& wanted, int n) {
    const QString candidate = n == 1 ? wanted : versioned(wanted, n);
    fs::requireNameFits(candidate, QStringLiteral("Cannot back up %1 to").arg(name));
    return candidate;
}

QString existingAt(const QString& candidate, int n) {
    return n == 1 ? atOwnName(candidate) : fs::resolvePath(candidate);
}

// An existing file at a name the copy of `source` may take: the source
// itself (the backup folder is the GAUGES folder) is an error; a folder in
// the way is left to the copy's own error.
bool mayReplace(const QString& name, const QString& source, const QString& existing,
                const QString& backupFolder) {
    if (sameFile(existing, source))
        throw platform::Error(platform::errors::kInvalid,
                              QStringLiteral("Cannot back up %1 into the folder it is in: %2")
                                  .arg(name, platform::displayPath(backupFolder)));
    return fs::isFolder(existing) || fs::sameContents(existing, source);
}

// Where the plan expects the copy of `source` to go, for the errors it can
// tell before anything is touched: `wanted` when it is free or holds the same
// bytes, else the first version that is free in any letter case or holds the
// same bytes. `taken` holds the exact names planned so far. The copy itself
// decides its name again when it is made (backUpGauges).
QString plannedTarget(const QString& name, const QString& source, const QString& wanted,
                      const QString& backupFolder, const QSet<QString>& taken) {
    for (int n = 1;; ++n) {
        const QString candidate = candidateName(name, wanted, n);
        const QString existing = existingAt(candidate, n);
        if (taken.contains(existing.isEmpty() ? candidate : existing))
            continue;
        if (existing.isEmpty() || mayReplace(name, source, existing, backupFolder))
            return existing.isEmpty() ? candidate : existing;
    }
}

// Makes the copy of `item` under the first name that is free, as the system
// finds it once the earlier copies of this Clean exist, or that holds the
// same bytes. A free name is taken by a rename that never replaces, so a copy
// that appeared meanwhile (on a disk that ignores case, the copy of a twin)
// is never overwritten: the copy moves on to the next version.
void makeCopy(CleanItem& item, const QString& wanted, const QString& backupFolder) {
    for (int n = 1;; ++n) {
        const QString candidate = candidateName(item.name, wanted, n);
        const QString existing = existingAt(candidate, n);
        if (existing.isEmpty()) {
            if (fs::copyFileToFreeName(item.source, candidate, item.copied)) {
                item.backup = candidate;
                return;
            }
            continue;
        }
        if (mayReplace(item.name, item.source, existing, backupFolder)) {
            item.copied = fs::copyFileToExactName(item.source, existing);
            item.backup = existing;
            return;
        }
    }
}

// The path a copy of `source` wants in the backup folder.
QString wantedName(const QString& name, const QString& source, const QString& backupFolder) {
    return backupFolder + kSep + platform::names::ofBackupCopy(name, source);
}

} // namespace

QString gaugeFilePath(const QString& simulatorPath, const QString& name) {
    return simulatorPath + QStringLiteral("GAUGES") + kSep + name + QStringLiteral(".GAU");
}

// Every item is resolved before anything is copied or deleted, so the delete
// pass removes exactly what the backup pass copied. A backup target that is
// its own source or that two sources share would destroy the only copy.
QList<CleanItem> planClean(const QList<CheckedGauge>& checked, const QString& simulatorPath,
                           const QString& backupFolder) {
    QList<CleanItem> items;
    QSet<QString> sources;
    QSet<QString> targets;
    const bool backup = !backupFolder.isEmpty();

    for (const CheckedGauge& gauge : checked) {
        CleanItem item;
        item.name = gauge.name;
        if (gauge.file.isEmpty()) {
            const QString path = gaugeFilePath(simulatorPath, gauge.name);
            item.source = fs::resolvePath(path);
            if (item.source.isEmpty())
                throw platform::Error::fromErrno(platform::errors::kNotFound,
                                                 QStringLiteral("Cannot find"), path);
        } else {
            item.source = fs::exactEntryPath(gauge.file, QStringLiteral("Cannot find"));
        }
        if (sources.contains(item.source))
            continue;
        sources.insert(item.source);
        item.bytes = fs::fileLength(item.source);

        if (backup) {
            item.backup = plannedTarget(gauge.name, item.source,
                                        wantedName(gauge.name, item.source, backupFolder),
                                        backupFolder, targets);
            targets.insert(item.backup);
        }
        items.append(item);
    }
    return items;
}

void backUpGauges(GauWindow& window, QList<CleanItem>& items, int* copied) {
    for (CleanItem& item : items) {
        if (item.backup.isEmpty())
            continue;
        if (platform::StopRequest::requested())
            throw stoppedError(0, items.size());
        window.setMsg(QStringLiteral("Saving gauge ") + item.name);
        makeCopy(item, wantedName(item.name, item.source, platform::folderPart(item.backup)),
                 platform::folderPart(item.backup));
        if (copied)
            ++*copied;
    }
}

void deleteGauges(GauWindow& window, const QList<CleanItem>& items, const DeleteSteps& steps) {
    for (const CleanItem& item : items) {
        window.setMsg(QStringLiteral("Deleting gauge ") + item.name);
        // Rewritten since its copy was made: deleting it would lose what
        // the copy does not hold.
        if (item.copied.known())
            fs::checkUnchanged(item.source, item.copied);
        if (steps.before)
            steps.before(item);
        if (fs::attributes(item.source) & fs::attrReadOnly)
            fs::setAttributes(item.source, fs::attrNormal);
        fs::deleteFile(item.source);
        if (g_afterDelete)
            g_afterDelete(item);
        if (steps.after)
            steps.after(item);
    }
}

void runClean(GauWindow& window, QList<CleanItem> items, const QString& simulatorPath,
              const QString& backupFolder, const std::function<void()>& beforeDeletes,
              const std::function<void(const CleanItem&)>& deleted, int* copied) {
    CleanLog log;
    // From here on a signal asks the Clean to stop; it stops between gauges.
    const platform::StopRequest stop;
    log.clean(simulatorPath, backupFolder);
    if (!backupFolder.isEmpty())
        fs::removeStaleTemporaries(backupFolder, kStaleTemporarySeconds);

    try {
        backUpGauges(window, items, copied);
    } catch (const platform::Error& error) {
        if (error.number() == platform::errors::kStopped)
            log.stopped(simulatorPath, 0, items.size());
        throw;
    }
    // The log names each copy as it is on disk (an older copy of another
    // case keeps its spelling).
    for (CleanItem& item : items)
        if (!item.backup.isEmpty())
            item.backup = fs::resolvePath(item.backup);
    if (beforeDeletes)
        beforeDeletes();
    qsizetype gone = 0;
    DeleteSteps steps;
    steps.before = [&](const CleanItem& item) {
        if (platform::StopRequest::requested()) {
            log.stopped(simulatorPath, gone, items.size());
            throw stoppedError(gone, items.size());
        }
        log.toDelete(item.source, item.bytes, item.backup);
    };
    steps.after = [&](const CleanItem& item) {
        ++gone;
        log.deleted(item.source, item.bytes, item.backup);
        if (deleted)
            deleted(item);
    };
    // A signal during the last gauge stops nothing: every gauge went.
    deleteGauges(window, items, steps);
}

void setAfterDeleteHookForTesting(std::function<void(const CleanItem&)> hook) {
    g_afterDelete = std::move(hook);
}

qint64 totalBytes(const QList<CleanItem>& items) {
    qint64 total = 0;
    for (const CleanItem& item : items)
        total += item.bytes;
    return total;
}

} // namespace commands
