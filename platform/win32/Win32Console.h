#pragma once

// Qt-free: compiled by MinGW on its own to prove it builds.

namespace platform::win32 {

// Brimstow is a GUI program on Windows, so it starts without a console. A
// command run from a console window attaches to that console (the parent
// process's) and points the standard streams that were not redirected at
// it; output and the one question then appear where the user typed the
// command. Returns whether a console was attached.
bool attachParentConsole();

// Whether the process's standard input or standard error is a console: a
// file, a pipe or NUL (a character device that is no console) is not.
bool stdinIsConsole();
bool stderrIsConsole();
bool stdoutIsConsole();
// Whether the console on standard error takes the terminal's escape
// sequences (virtual-terminal processing is on): consoles that refuse it
// would print them as text.
bool stderrTakesEscapes();

// Columns of the console window standard error writes to, or `fallback`.
int stderrConsoleColumns(int fallback);

// While on, Ctrl+C, Ctrl+Break and closing the console call `onStop` with
// the event's number + 1 instead of ending the program at once.
void watchConsoleStop(bool on, void (*onStop)(int event));

} // namespace platform::win32
