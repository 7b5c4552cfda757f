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

// Runs `command` ("scan", "find" or "clean") with the options the parser
// read (the Wine prefix already chosen) and returns the exit code: 0 done,
// 1 an error, 2 a usage error. Needs a QCoreApplication; creates no widget.
int runCommand(const QCommandLineParser& parser, const QString& command);

} // namespace console
