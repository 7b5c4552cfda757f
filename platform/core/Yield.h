#pragma once

namespace platform {

// Gives the event loop a turn. Returns true when the program is closing and
// the running command must stop at once.
bool yieldToEventLoop();

// Set when the main window is asked to close while a command runs.
void requestStop();
bool stopRequested();
void resetStopForTesting();

} // namespace platform
