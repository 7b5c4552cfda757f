#pragma once

#include <QString>
#include <QStringList>

namespace commands {

// The warning before Clean deletes gauges that panels use: "N of the checked
// gauges are used by aircraft panels:", one line per such gauge (the first
// ten, then "and K more") with the number of panel files naming it, then
// "Delete them too?". `checkedNames` are gauge list texts; what uses them is
// what the last Scan found. "" when no panel uses any of them.
QString inUseWarning(const QStringList& checkedNames);

} // namespace commands
