#pragma once

#include "engine/GauWindow.h"
#include "platform/core/FileSystem.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// What Clean deletes and backs up, for the window's Clean and the command
// line's alike: the plan is made before anything is touched, then every
// copy is made, then every delete.
namespace commands {

// A checked gauge list item: its text and its own file ("" when the list
// kept none, and the file is the text's in GAUGES).
struct CheckedGauge {
    QString name;
    QString file;
};

// One checked gauge: its file, found once, and where its backup copy goes.
struct CleanItem {
    QString name;   // the gauge list's text
    QString source; // the file on disk, as resolved
    QString backup; // "" when backup is off
    qint64 bytes = 0;
    // The source as its backup copy found it; checked again just before the
    // delete. Unknown with backup off: there is nothing to compare.
    platform::fs::FileIdentity copied;
};

// The gauge file of a list item as the simulator folder names it (the file
// layer finds it whatever the letter case on disk).
QString gaugeFilePath(const QString& simulatorPath, const QString& name);

// Resolves every checked gauge (in list order) of the simulator folder
// `simulatorPath` (with its trailing separator) to one file: the item's own
// file by its exact name, never a file of another spelling. Items that reach
// the same file are kept once. `backupFolder` is "" when backup is off; a
// copy keeps the gauge file's own name on Linux (NAME.GAU on Windows).
// Throws platform::Error, before anything is copied or deleted, when a gauge
// file is gone, when a backup copy would land on its own source (the GAUGES
// folder chosen as backup folder) or when the name its copy needs is too
// long. `backup` is the name the plan expects; the copy decides it when it is
// made (backUpGauges).
QList<CleanItem> planClean(const QList<CheckedGauge>& checked, const QString& simulatorPath,
                           const QString& backupFolder);

// The backup pass: copies every item that has a backup target, in order,
// showing "Saving gauge NAME", and keeps what identifies each source. Each
// copy's name is decided as it is made, after the copies before it exist:
// the copy's own name when the system finds nothing there or a file of the
// same bytes (which it replaces), else the first of "NAME (2).GAU",
// "NAME (3).GAU", ... that is free in any letter case or holds the same
// bytes. A copy never replaces a file of other bytes, an older copy never
// moves, and on a backup disk that ignores case the copies of twins are
// versioned rather than merged. `backup` then names the copy made. Throws at
// the first failure, before any delete; a stop asked for (StopRequest) ends
// it after the copy in hand, with errors::kStopped. `copied`, when given,
// counts the copies made.
void backUpGauges(GauWindow& window, QList<CleanItem>& items, int* copied = nullptr);

// What the delete pass runs around each file: `before` ahead of touching it
// (what it throws keeps the file), `after` right after it is gone.
struct DeleteSteps {
    std::function<void(const CleanItem&)> before;
    std::function<void(const CleanItem&)> after;
};

// The delete pass: deletes every item's file in order, showing "Deleting
// gauge NAME"; a read-only file is made writable first. A file that is no
// longer the one its backup copy was made of is not deleted: that is the
// error. Throws at the first failure; the files before it are gone, the rest
// stay.
void deleteGauges(GauWindow& window, const QList<CleanItem>& items, const DeleteSteps& steps = {});

// A whole Clean of `items`, the plan of planClean with the same folders:
// CLEANLOG.TXT is opened first (a Clean the log cannot record does not
// start) and records the Clean; temporary copies that an earlier Clean left
// in the backup folder when it was killed are removed once a day old; every
// backup copy is made; `beforeDeletes` runs; then for each file a "to
// delete" line is written, the file deleted, a "deleted" line written, and
// `deleted` runs. A line that cannot be written whole stops the Clean before
// the next file is touched. SIGINT and SIGTERM (Ctrl+C, and on Windows the
// console's close) stop it after the gauge in hand and its line: the log
// then says "stopped" with how many of the planned gauges went, and the
// error (errors::kStopped) says so too. Throws platform::Error at the first
// failure; `copied`, when given, counts the backup copies made until then.
void runClean(GauWindow& window, QList<CleanItem> items, const QString& simulatorPath,
              const QString& backupFolder, const std::function<void()>& beforeDeletes,
              const std::function<void(const CleanItem&)>& deleted = {}, int* copied = nullptr);

// Test seam: runs right after each gauge file is deleted, before its
// "deleted" line is written (a test raises a signal there). Empty: none.
void setAfterDeleteHookForTesting(std::function<void(const CleanItem&)> hook);

// The byte total of `items`.
qint64 totalBytes(const QList<CleanItem>& items);

} // namespace commands
