#include "Threads.h"

#ifdef _WIN32
#include "platform/win32/Win32Threads.h"
#else
#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace platform {

void lowerThisThreadsPriority() {
#ifdef _WIN32
    win32::lowerCurrentThreadPriority();
#elif defined(__linux__)
    // On Linux each thread has a nice value of its own.
    const int tid = int(::syscall(SYS_gettid));
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, id_t(tid));
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, id_t(tid), now + 5);
#endif
}

} // namespace platform
