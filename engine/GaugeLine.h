#pragma once

#include <QString>
#include <QStringList>

namespace GauModule {

// The gauge names that one line of a panel file yields, in the order they are
// recorded: none for a line that is no gauge line; in find mode at most one
// (the gauge file); in scan mode "A", "A.B", "A.B.C" for "A!B!C".
QStringList GaugeLineNames(const QString& line, bool bFindMode);

} // namespace GauModule
