#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Putting gauges back from the backup folders, for any front: which copies
// there are, where each goes back, and the copying itself. Nothing read is
// trusted: CLEANLOG.TXT and the backup folders may have been written by
// anyone who could write there.
namespace commands {

// "backup" in the program folder: where copies are when backup is off.
QString defaultBackupFolder();

// One file of a backup folder and what Restore may do with it.
struct RestoreEntry {
    enum State {
        Ready,             // goes back to the installation its Clean took it from
        Installed,         // that gauge is installed (in any letter case, any GAUGES folder)
        OtherInstallation, // its Clean took it from another installation: never put here
        NotInLog,          // no usable log line names it: into GAUGES only after a question
        Changed,           // not the size its Clean logged: back only after a question
        NotACopy,          // a link, a FIFO, a device or a folder: never read
    };
    State state = NotInLog;
    QString copy;     // the file in the backup folder, native
    QString name;     // its name on disk
    qint64 bytes = 0; // its length (0 for what is no backup copy)
    QDateTime modified;
    // Where it goes back: <simulator folder><gaugesFolder>/<fileName>, both
    // single names; "" for OtherInstallation and NotACopy.
    QString gaugesFolder;
    QString fileName;
    QString target;
    QString installation; // OtherInstallation: the simulator folder the log names
    QString installed;    // Installed: the gauge file there now
    qint64 loggedBytes = -1;
};

// "ready", "installed already", "from another installation: <folder>",
// "not in the log", "changed since its Clean (N bytes, logged M)", "not a
// backup copy".
QString stateText(const RestoreEntry& entry);
// Whether the entry may go back only after the user said yes to it by name.
bool needsQuestion(const RestoreEntry& entry);
// Whether the entry can go back at all (Ready, or after a question).
bool restorable(const RestoreEntry& entry);

struct RestoreList {
    QList<RestoreEntry> entries; // by backup folder, then by name
    QStringList folders;         // the backup folders listed, in that order
    QString logError;            // why CLEANLOG.TXT could not be read, or ""
};

// The gauge files (*.GAU, any case) of every backup folder that
// CLEANLOG.TXT names and of `currentBackupFolder`, each folder once however
// it is reached, and where each goes back in the simulator folder
// `simulatorPath` (with its trailing separator; "" when none is open: every
// copy is then listed, none restorable).
//
// A copy goes back where the log's last "to delete" or "deleted" line for
// it says, and only when that line's gauge file has the form <simulator
// folder>/<a GAUGES folder>/<one name ending in .GAU>, with no "." or ".."
// anywhere, and its simulator folder is the one open; a line of another
// form is not used. The log is read streaming, in bounded memory whatever
// its size: only what the listed copies need is kept. A log that cannot be
// read (not a regular file, a link) is named in logError and the copies are
// listed as the log did not know them. A copy that is not a regular file is
// listed as NotACopy and never opened.
RestoreList listRestorable(const QString& simulatorPath, const QString& currentBackupFolder);

struct RestoreOutcome {
    int restored = 0;
    // One line per copy left alone: "<copy> (<name in the folder> is installed)".
    QStringList leftAlone;
};

// Copies each of `chosen` back to its target, in order: never over a file,
// never while any GAUGES folder holds that gauge in any letter case (looked
// up anew for each copy, so a second version finds the first one put back),
// never through a link (the GAUGES folder is opened as itself and the file
// created in it), and never an entry that is Installed, of another
// installation or no backup copy. The backup copies stay. Each copy made is
// logged as "restored". Throws platform::Error on the first failure (the log
// cannot be opened: before anything is copied); SIGINT or SIGTERM stop it
// after the copy in hand, with errors::kStopped.
RestoreOutcome restoreEntries(const QList<RestoreEntry>& chosen, const QString& simulatorPath);

} // namespace commands
