#pragma once

#include "engine/GauWindow.h"

#include <QString>
#include <QStringList>
#include <functional>

// The engine's steps of Scan and Find in their order, for the window and the
// command line alike, so both fronts list the same gauges and the same
// missing ones. `simulatorPath` is the simulator folder with its trailing
// separator; `repaint` runs where the window repaints itself whole.
namespace commands {

// Rebuilds the tables, loads sysgau.txt, scans the panels, lists and marks
// the installed gauges, makes GauModule::listedGauges and fills the window's
// list from them. Returns the number of unused gauges.
int scanInstallation(GauWindow& window, const QString& simulatorPath,
                     const std::function<void()>& repaint);

// Rebuilds the tables of Find (the exclusion list stays as the last Scan
// left it), scans the panels in find mode, lists the installed gauges and
// fills colGauMissing and GauModule::missingGauges. Returns the number of
// missing gauges.
int findMissing(GauWindow& window, const QString& simulatorPath,
                const std::function<void()>& repaint);

// "No AIRCRAFT folder in PATH: choose the simulator's folder" (PATH as the
// user sees it) when `simulatorPath` holds no folder named `upperName`
// (AIRCRAFT, GAUGES) in any letter case at its top, else "". Without
// AIRCRAFT nothing would be looked at, and without GAUGES nothing listed:
// Scan and Find say so instead of an answer.
QString missingTopFolder(const QString& simulatorPath, const QString& upperName);
// The first of those that Scan needs (GAUGES, AIRCRAFT), or "".
QString scanCannotRun(const QString& simulatorPath);
// What Find needs (AIRCRAFT), or "".
QString findCannotRun(const QString& simulatorPath);

// The report file: the program folder + separator + "MISSINGGAUGES.TXT".
QString missingReportPath();
// Writes `lines` to it, replacing it whole.
void writeMissingReport(const QStringList& lines);
// The confirmation the window shows once it is written.
QString missingReportWrittenText();

} // namespace commands
