#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The process as each system starts it: its arguments, its console and its
// standard streams. One implementation per system, chosen by the build.
namespace platform::process {

// The arguments (program name first) before any application object exists:
// on Linux the bytes of an argument that are not UTF-8 (a folder's name) kept
// as the file layer keeps them; on Windows argv in the system's code page.
QStringList earlyArguments(int argc, char* argv[]);

// The same once a QCoreApplication exists; on Windows from the system's own
// UTF-16 command line, which the code page's argv may have lost letters of.
QStringList arguments(int argc, char* argv[]);

// On Windows, where Brimstow is a window program with no console of its own,
// attaches the standard streams to the console of the process that started
// it (once; later calls do nothing). Elsewhere it does nothing.
void attachParentConsole();

// Whether standard input (standard error) is a terminal: on Windows a
// console, told by its console mode (NUL is a character device, not a
// console).
bool stdinIsTerminal();
bool stdoutIsTerminal();
bool stderrIsTerminal();
// Whether the terminal on standard error takes the erase-line escape
// sequence; an older Windows console prints it as text.
bool stderrTakesEscapes();
// Columns of the terminal on standard error; `fallback` when it cannot be
// told.
int stderrColumns(int fallback);

// The bytes `text` goes out in on a standard stream: the bytes of the names
// it holds on Linux, so a script can use the paths; UTF-8 on Windows, the
// code page the console is set to.
QByteArray streamBytes(const QString& text);

// Gives the system back the memory that freed blocks leave in the
// allocator's pools. On Linux a Scan's worker threads each fill a pool of
// their own and the C library keeps what they freed: without this, each Scan
// in a window left open would leave the process some megabytes bigger. It
// takes some milliseconds, so it is for the end of a command, not for its
// middle.
void returnFreedMemory();

// Holds the allocator to its starting thresholds for handing large blocks
// and freed memory back to the system, for the whole process; called first
// thing in main. On Linux the C library otherwise raises both each time a
// large block is freed (a Scan's tables, its list of panel names): the
// blocks of later Scans then stay in its pools, and each Scan in a window
// left open peaked some megabytes higher than the one before. Elsewhere it
// does nothing.
void holdAllocatorThresholds();

} // namespace platform::process
