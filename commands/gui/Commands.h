#pragma once

#include <QStringList>

class MainForm;

namespace commands {

// The window's commands. Each runs inside CommandRunner::run, which keeps
// a second command from starting while one runs, holds the file layer's
// run cache, and shows a platform::Error that a command lets out, after
// which the window waits for the user again; a GauModule::Stopped ends the
// command quietly.

// Wires Scan, Clean, Restore, Find, the gauge selection and "Edit 'Excluding
// File'" into the window's requests, through the form's CommandRunner.
void connectCommands(MainForm& form);

// Sets cPathFS2002 to the folder list's path; a folder without GAUGES or
// AIRCRAFT is refused (refuseRun, scanCannotRun). Then runs the engine's Scan
// (scanInstallation: every engine table rebuilt, the list filled, the space
// estimate shown) and stores the unused count in nGauToClean. With none
// unused it says "There aren't gauges to remove..."; else it puts the
// cursor on the first item and the focus on the list. Lets platform::Error
// and Stopped out, after resetAfterFailedRun.
void Scan(MainForm& form);
// Deletes the checked gauges. Asks first about checked gauges that panels
// use (inUseWarning): "Delete Them Too" goes on with them, "Keep Them" (the
// default) unchecks them and goes on with the rest, Cancel ends the Clean.
// Then asks "Are you sure?" with backup on; with it off, it says that the
// gauges (their count and size) cannot be restored, No the default. No
// leaves everything as it is. Then plans and runs the Clean (runClean:
// backup copies into cPathBackup when it is set, the deletes, CLEANLOG.TXT),
// says "Operation complete", empties the list and the space estimate and
// says on lblMsg what it did ("N gauges deleted, X freed; copies in
// FOLDER"). A Clean that stops part-way keeps in the list what is still on
// disk and says in one box what failed, how many gauges were copied and
// deleted before it and where CLEANLOG.TXT is; it lets out the errors of
// its planning (nothing touched then).
void Clean(MainForm& form);
// Sets cPathFS2002 to the folder list's path; a folder without AIRCRAFT is
// refused (refuseRun, findCannotRun). Then runs the engine's Find
// (findMissing: colGauMissing rebuilt, the exclusion list kept). With
// nothing missing it says "There aren't missing gauges"; else it opens the
// missing-gauges window, which writes MISSINGGAUGES.TXT on request. Lets
// platform::Error and Stopped out, after resetAfterFailedRun.
void Find(MainForm& form);
// After a Scan or Find that failed: the list emptied (and shown), Clean
// off, the estimate and the messages cleared, nGauToClean 0, as before any
// Scan. The error itself is the command runner's to show.
void resetAfterFailedRun(MainForm& form);
// Where Scan and Find have read every panel file: the memory the panel
// readers freed given back, then the window repainted whole.
void panelsRead(MainForm& form);
// Scan or Find refusing a folder that lacks what it reads: the same reset,
// then `why` in a warning box.
void refuseRun(MainForm& form, const QString& why);
// Opens the Restore Gauges window on the backup folder (or the default one
// with backup off) and cPathFS2002. Touches no engine table.
void Restore(MainForm& form);
// The list's item-check event: while the engine fills the list
// (GauModule::bFillingList) it does nothing. Else it enables Clean exactly
// when some item is checked and shows on lblSpace the disk space of every
// checked item's file. Throws platform::Error when a checked file cannot be
// measured.
void GauListItemCheck(MainForm& form, int index);
// Opens sysgau.txt in the program folder in the text editor, creating it
// first when it is not there with exclusionFileHeader() alone. A failure of
// either is said in the error box and thrown no further; the tables and the
// list stay.
void EditExclusionFile(MainForm& form);
// The comment lines a new sysgau.txt starts with: what a line means.
QStringList exclusionFileHeader();

} // namespace commands
