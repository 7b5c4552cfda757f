#include "StopRequest.h"

#include <atomic>
#include <cstdlib>

#ifdef _WIN32
#include "platform/win32/Win32Console.h"
#else
#include <csignal>
#endif

namespace platform {
namespace {

std::atomic<int> g_signal{0};
int g_depth = 0; // StopRequests alive; only the GUI or the command's thread makes them
StopRequest::Then g_then = StopRequest::Keep;

void onSignal(int number) {
    g_signal.store(number);
}

#ifndef _WIN32
struct sigaction g_oldInt, g_oldTerm;
#endif

} // namespace

StopRequest::StopRequest(Then then) {
    if (g_depth++ > 0)
        return;
    g_then = then;
    g_signal.store(0);
#ifdef _WIN32
    win32::watchConsoleStop(true, onSignal);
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
    win32::watchConsoleStop(false, nullptr);
    // As the console's own handling of Ctrl+C ends a process.
    if (g_then == PassOn && g_signal.load() != 0)
        std::_Exit(static_cast<int>(0xC000013AU)); // STATUS_CONTROL_C_EXIT
#else
    ::sigaction(SIGINT, &g_oldInt, nullptr);
    ::sigaction(SIGTERM, &g_oldTerm, nullptr);
    if (g_then == PassOn && g_signal.load() != 0)
        ::raise(g_signal.exchange(0));
#endif
}

bool StopRequest::requested() {
    return g_signal.load() != 0;
}

int StopRequest::signal() {
    return g_signal.load();
}

int StopRequest::takeSignal() {
    return g_depth > 0 ? g_signal.load() : g_signal.exchange(0);
}

} // namespace platform
