#pragma once

// Calls about the threads the program starts for itself.
namespace platform {

// Lowers the calling thread's priority a step below the program's own, so
// that on a busy computer a thread that only works ahead gives way to the
// one the user waits for. Nothing happens where the system refuses.
void lowerThisThreadsPriority();

} // namespace platform
