// Stands in for Notepad in the Windows layer's tests: writes the path of its
// own program file, a line break and the command line it was started with,
// as UTF-16, to the file BRIMSTOW_EDITOR_LOG names, and exits. The log appears whole or not at all,
// so the test can wait for it.
#include <string>
#include <windows.h>

int wmain() {
    wchar_t log[32768];
    const DWORD n = GetEnvironmentVariableW(L"BRIMSTOW_EDITOR_LOG", log, 32768);
    if (n == 0 || n >= 32768)
        return 2;
    const std::wstring target(log, n);
    const std::wstring temp = target + L".part";
    const HANDLE file =
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    wchar_t self[32768];
    const DWORD selfLength = GetModuleFileNameW(nullptr, self, 32768);
    const std::wstring line = std::wstring(self, selfLength) + L"\n" + GetCommandLineW();
    DWORD put = 0;
    const DWORD bytes = static_cast<DWORD>(line.size() * sizeof(wchar_t));
    const bool ok = WriteFile(file, line.data(), bytes, &put, nullptr) && put == bytes;
    CloseHandle(file);
    if (!ok || !MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
        return 4;
    return 0;
}
