#pragma once

#include <QStringList>

// The command-line front: `brimstow scan|find|clean [options]`.
namespace console {

// Whether the arguments (program name first) name a command, so the
// executable runs it without a window.
bool isCommand(const QStringList& arguments);

// Runs the command the arguments name and returns the exit code: 0 done,
// 1 an error, 2 a usage error. Needs a QCoreApplication; creates no widget.
int run(const QStringList& arguments);

} // namespace console
