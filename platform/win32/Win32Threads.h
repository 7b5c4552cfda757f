#pragma once

// Qt-free: compiled by MinGW on its own to prove it builds.

namespace platform::win32 {

// Sets the calling thread's priority one step below normal.
void lowerCurrentThreadPriority();

} // namespace platform::win32
