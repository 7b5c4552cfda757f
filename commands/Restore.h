#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Putting gauges back from a backup folder, for any front: which copies
// there are, where each goes back and the copying itself.
namespace commands {

// "backup" in the program folder: where copies are when backup is off.
QString defaultBackupFolder();

struct BackupCopy {
    QString path; // native, as listed
    QString name; // spelling on disk
    qint64 bytes = 0;
    QDateTime modified; // invalid when the system does not tell
};

// The gauge files (*.GAU, any case) at the top of `folder`, in listing
// order; none when it cannot be listed.
QList<BackupCopy> listBackupCopies(const QString& folder);

// Where each backup copy goes back in the simulator folder `simulatorPath`
// (with its trailing separator): the gauge file CLEANLOG.TXT's last
// "deleted" line names for that copy, when it lies in that simulator folder
// (so a second version "Cessna (2).gau" goes back as the Cessna.gau it was);
// else the copy's own name in the simulator's first GAUGES folder. A logged path
// is matched to the disk by the names' readings, as the log writes them, and
// a gauge file whose name was in Windows-1252 bytes gets those bytes back
// when its copy's name is in them too. The log is read
// once, when this is made; throws when it exists but cannot be read.
class RestoreTargets {
public:
    explicit RestoreTargets(const QString& simulatorPath);
    QString targetOf(const QString& backupCopy) const;

private:
    QString key(const QString& path, bool exact) const;

    QString simulatorPath_;
    QString gauges_;
    QHash<QString, QString> exact_;              // key(backup copy, true) -> gauge file
    QHash<QString, QString> caseBlind_;          // key(backup copy, false) -> gauge file
    mutable QHash<QString, QString> identities_; // folder -> identity
};

struct RestoreOutcome {
    int restored = 0;
    // One line per copy left alone: "<copy> (<name in the folder> is installed)".
    QStringList leftAlone;
};

// Copies each of `backupCopies` back, in order, as Clean makes its copies
// (a temporary file, then a rename), never over a file the target folder
// holds in any letter case, and never while any GAUGES folder of the
// simulator (twins on a case-sensitive disk) holds that gauge file in any
// letter case: such a copy is left alone. The backup copies
// stay. Each copy made is logged as "restored". Throws platform::Error on
// the first failure (the log cannot be opened: before anything is copied).
RestoreOutcome restoreCopies(const QStringList& backupCopies, const QString& simulatorPath);

} // namespace commands
