#include "Win32Console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>

namespace platform::win32 {
namespace {

// A handle that a redirection gave the process (a file or a pipe) stays as
// it is; only a missing one is pointed at the console.
bool redirected(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Reopens `stream` on the console and makes that the process's standard
// handle too: the C runtime does so only for console programs, and Brimstow
// is a windowed one, while the console mode and size below are asked of the
// standard handle.
bool toConsole(const char* device, const char* mode, std::FILE* stream, DWORD which) {
    if (!std::freopen(device, mode, stream))
        return false;
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    if (handle != -1 && handle != -2)
        SetStdHandle(which, reinterpret_cast<HANDLE>(handle));
    return true;
}

} // namespace

bool attachParentConsole() {
    const bool in = redirected(STD_INPUT_HANDLE);
    const bool out = redirected(STD_OUTPUT_HANDLE);
    const bool err = redirected(STD_ERROR_HANDLE);
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return false;
    if (!in && !toConsole("CONIN$", "r", stdin, STD_INPUT_HANDLE))
        return false;
    if (!out && !toConsole("CONOUT$", "w", stdout, STD_OUTPUT_HANDLE))
        return false;
    if (!err && !toConsole("CONOUT$", "w", stderr, STD_ERROR_HANDLE))
        return false;

    // Texts are written as UTF-8, and the progress line rewrites itself with
    // the terminal's escape sequences.
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
    const HANDLE errHandle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(errHandle, &mode))
        SetConsoleMode(errHandle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    return true;
}

namespace {
bool consoleMode(DWORD which, DWORD& mode) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}
} // namespace

bool stdinIsConsole() {
    DWORD mode = 0;
    return consoleMode(STD_INPUT_HANDLE, mode);
}

bool stderrIsConsole() {
    DWORD mode = 0;
    return consoleMode(STD_ERROR_HANDLE, mode);
}

bool stdoutIsConsole() {
    DWORD mode = 0;
    return consoleMode(STD_OUTPUT_HANDLE, mode);
}

bool stderrTakesEscapes() {
    DWORD mode = 0;
    return consoleMode(STD_ERROR_HANDLE, mode) && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int stderrConsoleColumns(int fallback) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return fallback;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? columns : fallback;
}

namespace {
void (*g_onStop)(int) = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (g_onStop &&
        (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT)) {
        g_onStop(static_cast<int>(event) + 1);
        return TRUE;
    }
    return FALSE;
}
} // namespace

void watchConsoleStop(bool on, void (*onStop)(int event)) {
    g_onStop = on ? onStop : nullptr;
    SetConsoleCtrlHandler(onConsoleEvent, on ? TRUE : FALSE);
}

} // namespace platform::win32
