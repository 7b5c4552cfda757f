#pragma once

namespace platform {

// Gives the event loop a turn. Returns true when the program is closing and
// the running command must stop at once.
bool yieldToEventLoop();

// The one record that the program is closing: set when the main window is
// asked to close while a command runs, read by every yield and by the
// window when the command has ended. It is never cleared in a run.
void requestStop();
bool stopRequested();

} // namespace platform
