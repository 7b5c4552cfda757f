#pragma once

#include <QStringList>

class QCommandLineParser;

// The command-line front: `brimstow scan|find|clean [options]`.
namespace console {

// The arguments as the system gave them; on Linux the bytes of an argument
// that are not UTF-8 (a folder's name) are kept as the file layer keeps them.
QStringList arguments(int argc, char* argv[]);

// On Windows, where Brimstow has no console of its own, attaches the
// standard streams to the console of the process that started it (once;
// later calls do nothing). Elsewhere it does nothing.
void attachTerminal();

// The section of the help that lists the commands; their options are in
// Options.h.
QString commandsHelp();

// Runs `command` ("scan", "find", "clean" or "restore") with the options
// the parser read (the Wine prefix already chosen) and ends the process with
// its exit code: 0 done, 1 an error, 2 a usage error. Needs a
// QCoreApplication; creates no widget.
//
// The process ends as soon as the command's output is flushed: what the
// command built (the tables of a Scan of 20,000 gauges, the folders it
// listed) is left for the system to take back at once, since freeing it
// piece by piece only keeps the user waiting. Nothing is left to finish by
// then: the command has written and closed its files and ended its threads.
[[noreturn]] void runCommandAndExit(const QCommandLineParser& parser, const QString& command);

} // namespace console
