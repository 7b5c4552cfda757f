/*
 * Works out the full path of notepad.exe in the system folder, quotes it with the file's path into
 * one command line and starts the process without waiting for it.
 */
#include "platform/win32/Win32Notepad.h"

#include <vector>
#include <windows.h>

namespace platform::win32 {

std::wstring notepadProgram() {
    wchar_t folder[MAX_PATH];
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    // When the buffer is too small the call returns the size it needs, so a count of MAX_PATH or
    // more means `folder` was not filled.
    if (n == 0 || n >= MAX_PATH)
        return {};
    return std::wstring(folder, n) + L"\\notepad.exe";
}

std::wstring notepadCommandLine(const std::wstring& program, const std::wstring& path) {
    // A Windows path cannot hold '"', so quoting each whole is enough.
    return L"\"" + program + L"\" \"" + path + L"\"";
}

unsigned long startNotepad(const std::wstring& path) {
    const std::wstring program = notepadProgram();
    if (program.empty())
        return GetLastError();
    const std::wstring line = notepadCommandLine(program, path);
    // CreateProcessW may write into its command line, so it gets a writable copy ending in NUL.
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return GetLastError();
    // Closing both handles does not end Notepad; keeping them would leak them.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

} // namespace platform::win32
