/*
 * Has the calling thread give way to threads of normal priority.
 */
#include "Win32Threads.h"

#include <windows.h>

namespace platform::win32 {

void lowerCurrentThreadPriority() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

} // namespace platform::win32
