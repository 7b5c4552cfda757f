#include "StopRequest.h"

#include <atomic>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace platform {
namespace {

std::atomic<int> g_signal{0};
int g_depth = 0; // StopRequests alive; only the GUI or the command's thread makes them

#ifdef _WIN32
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        g_signal.store(int(event) + 1);
        return TRUE;
    }
    return FALSE;
}
#else
struct sigaction g_oldInt, g_oldTerm;

void onSignal(int number) {
    g_signal.store(number);
}
#endif

} // namespace

StopRequest::StopRequest() {
    if (g_depth++ > 0)
        return;
    g_signal.store(0);
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls go on where they were: a write of a log line is never cut
    // short by the signal.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &g_oldInt);
    ::sigaction(SIGTERM, &action, &g_oldTerm);
#endif
}

StopRequest::~StopRequest() {
    if (--g_depth > 0)
        return;
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
#else
    ::sigaction(SIGINT, &g_oldInt, nullptr);
    ::sigaction(SIGTERM, &g_oldTerm, nullptr);
#endif
}

bool StopRequest::requested() {
    return g_signal.load() != 0;
}

int StopRequest::signal() {
    return g_signal.load();
}

} // namespace platform
