#pragma once

class MainForm;

namespace commands {

// Wires Scan, Clean, Restore, Find, the gauge selection and "Edit 'Excluding File'"
// into the window's buttons, menu items and list.
void connectCommands(MainForm& form);

void Scan(MainForm& form);
void Clean(MainForm& form);
void Find(MainForm& form);
// Opens the Restore Gauges window.
void Restore(MainForm& form);
void GauListItemCheck(MainForm& form, int index);
void EditExclusionFile(MainForm& form);

} // namespace commands
