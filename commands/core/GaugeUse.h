#pragma once

#include "CleanPlan.h"

#include <QList>
#include <QString>

namespace commands {

// The warning before Clean deletes gauges that panels use: "N of the checked
// gauges are used by aircraft panels:", one line per such gauge (the first
// ten, then "and K more") with the number of panel files naming it, then
// "Delete them too?". A name that several checked items share (twins whose
// names differ only in case) names each item's own file too. What uses them
// is what the last Scan found. "" when no panel uses any of them.
QString inUseWarning(const QList<CheckedGauge>& checked);

} // namespace commands
