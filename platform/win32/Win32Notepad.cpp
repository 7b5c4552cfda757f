#include "platform/win32/Win32Notepad.h"

#include <vector>
#include <windows.h>

namespace platform::win32 {

std::wstring notepadCommandLine(const std::wstring& path) {
    // A Windows path cannot hold '"', so quoting it whole is enough.
    return L"notepad.exe \"" + path + L"\"";
}

unsigned long startNotepad(const std::wstring& path) {
    std::wstring line = notepadCommandLine(path);
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return GetLastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

} // namespace platform::win32
