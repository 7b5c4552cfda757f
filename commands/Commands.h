#pragma once

class MainForm;

namespace commands {

// The window's commands. Each runs inside CommandRunner::run, which keeps
// a second command from starting while one runs, holds the file layer's
// run cache, and turns a platform::Error that a command lets out into the
// fatal message; a GauModule::Stopped ends the command quietly.

// Wires Scan, Clean, Restore, Find, the gauge selection and "Edit 'Excluding
// File'" into the window's requests, through the form's CommandRunner.
void connectCommands(MainForm& form);

// Sets cPathFS2002 to the folder list's path, then runs the engine's Scan
// (scanInstallation: every engine table rebuilt, the list filled, the space
// estimate shown) and stores the unused count in nGauToClean. With none
// unused it says "There aren't gauges to remove..."; else it puts the
// cursor on the first item and the focus on the list. Lets platform::Error
// and Stopped out.
void Scan(MainForm& form);
// Deletes the checked gauges: asks first about checked gauges that panels
// use (inUseWarning, No by default), then "Are you sure?"; either No leaves
// everything as it is. Then plans and runs the Clean (runClean: backup
// copies into cPathBackup when it is set, the deletes, CLEANLOG.TXT), says
// "Operation complete" and empties the list, the messages and the space
// estimate. Reads the engine tables through inUseWarning and the plan;
// writes none. Lets platform::Error out: the files deleted before it stay
// deleted, the rest stay, and the list keeps its items.
void Clean(MainForm& form);
// Sets cPathFS2002 to the folder list's path, then runs the engine's Find
// (findMissing: colGauMissing rebuilt, the exclusion list kept). With
// nothing missing it says "There aren't missing gauges"; else it opens the
// missing-gauges window, which writes MISSINGGAUGES.TXT on request. Lets
// platform::Error and Stopped out.
void Find(MainForm& form);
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
// empty first when it is not there. A failure of either is said in a
// message box and thrown no further; the tables and the list stay.
void EditExclusionFile(MainForm& form);

} // namespace commands
