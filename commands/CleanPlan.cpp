/*
 * Turns gauge names into a list of resolved sources and backup targets, then works through that
 * list. planClean makes its checks and throws before any file is changed; runClean then logs the
 * start, makes the backups, and deletes only after the last copy. An empty backup path in an item
 * means that no copy is made.
 */
#include "CleanPlan.h"

#include "CleanLog.h"

#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

#include <QSet>

#include <cerrno>

namespace commands {
namespace {

namespace fs = platform::fs;
using platform::kSep;

// A separator at index 0 is kept, so a file at the root gives the root itself; a path with no
// separator gives an empty string.
QString folderOf(const QString& path) {
    const qsizetype cut = path.lastIndexOf(kSep);
    return cut <= 0 ? path.left(cut + 1) : path.left(cut);
}

QString nameOf(const QString& path) {
    return path.mid(path.lastIndexOf(kSep) + 1);
}

// Whether two existing files are one, however their folders are reached.
bool sameFile(const QString& a, const QString& b) {
    if (nameOf(a) != nameOf(b))
        return false;
    // An empty identity counts as no match, so two folders that both lack one are not taken for
    // the same.
    const QString id = fs::folderIdentity(folderOf(a));
    return !id.isEmpty() && id == fs::folderIdentity(folderOf(b));
}

} // namespace

// simulatorPath must already end in a separator, because GAUGES is joined straight onto it.
QString gaugeFilePath(const QString& simulatorPath, const QString& name) {
    return simulatorPath + QStringLiteral("GAUGES") + kSep + name + QStringLiteral(".GAU");
}

// Every item is resolved before anything is copied or deleted, so the delete
// pass removes exactly what the backup pass copied. A backup target that is
// its own source or that two sources share would destroy the only copy.
QList<CleanItem> planClean(const QStringList& checkedNames, const QString& simulatorPath,
                           const QString& backupFolder) {
    QList<CleanItem> items;
    QSet<QString> sources;
    QSet<QString> targets;
    const bool backup = !backupFolder.isEmpty();

    for (const QString& name : checkedNames) {
        CleanItem item;
        item.name = name;
        const QString path = gaugeFilePath(simulatorPath, name);
        item.source = fs::resolvePath(path);
        if (item.source.isEmpty())
            throw platform::Error::fromErrno(ENOENT, QStringLiteral("Cannot find"), path);
        // Two names can resolve to one file; the first keeps its place and later ones are dropped,
        // so it is not deleted twice.
        if (sources.contains(item.source))
            continue;
        sources.insert(item.source);
        // The size is taken now because the file is gone by the time its log line is written.
        item.bytes = fs::fileLength(item.source);

        if (backup) {
            item.backup = backupFolder + kSep + name + QStringLiteral(".GAU");
            const QString existing = fs::resolvePath(item.backup);
            if (!existing.isEmpty() && sameFile(existing, item.source))
                throw platform::Error(
                    EINVAL, QStringLiteral("Cannot back up %1 into the folder it is in: %2")
                                .arg(name, platform::displayPath(backupFolder)));
            // Upper case makes the clash check blind to case: with no copies there yet, Alt and
            // ALT from two different sources both give a key ending in ALT.GAU, and the second
            // throws.
            const QString key = platform::upperCase(existing.isEmpty() ? item.backup : existing);
            if (targets.contains(key))
                throw platform::Error(EEXIST, QStringLiteral("Two gauges would be backed up to %1")
                                                  .arg(platform::displayPath(item.backup)));
            targets.insert(key);
        }
        items.append(item);
    }
    return items;
}

void backUpGauges(GauWindow& window, const QList<CleanItem>& items) {
    for (const CleanItem& item : items) {
        if (item.backup.isEmpty())
            continue;
        window.setMsg(QStringLiteral("Saving gauge ") + item.name);
        fs::copyFile(item.source, item.backup);
    }
}

void deleteGauges(GauWindow& window, const QList<CleanItem>& items,
                  const std::function<void(const CleanItem&)>& deleted) {
    for (const CleanItem& item : items) {
        window.setMsg(QStringLiteral("Deleting gauge ") + item.name);
        // The read-only attribute is cleared first because it can block the delete.
        if (fs::attributes(item.source) & fs::attrReadOnly)
            fs::setAttributes(item.source, fs::attrNormal);
        fs::deleteFile(item.source);
        // Runs after deleteFile returns, so a delete that throws is not reported as done.
        if (deleted)
            deleted(item);
    }
}

// The items are taken by value because their backup paths are rewritten once the copies exist.
void runClean(GauWindow& window, QList<CleanItem> items, const QString& simulatorPath,
              const QString& backupFolder, const std::function<void()>& beforeDeletes,
              const std::function<void(const CleanItem&)>& deleted) {
    CleanLog log;
    log.clean(simulatorPath, backupFolder);

    backUpGauges(window, items);
    // The log names each copy as it is on disk (an older copy of another
    // case keeps its spelling).
    for (CleanItem& item : items)
        if (!item.backup.isEmpty())
            item.backup = fs::resolvePath(item.backup);
    if (beforeDeletes)
        beforeDeletes();
    deleteGauges(window, items, [&log, &deleted](const CleanItem& item) {
        log.deleted(item.source, item.bytes, item.backup);
        if (deleted)
            deleted(item);
    });
}

qint64 totalBytes(const QList<CleanItem>& items) {
    qint64 total = 0;
    for (const CleanItem& item : items)
        total += item.bytes;
    return total;
}

} // namespace commands
