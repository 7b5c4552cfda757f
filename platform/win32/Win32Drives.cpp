#include "platform/win32/Win32Drives.h"

#include <windows.h>

namespace platform::win32 {

std::vector<std::string> logicalDrives() {
    std::vector<std::string> out;
    const DWORD mask = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (mask & (DWORD(1) << i))
            out.push_back(std::string(1, static_cast<char>('A' + i)) + ":");
    }
    return out;
}

bool driveReady(const std::wstring& root) {
    // No "insert a disk" box from the system for an empty drive. The mode
    // is this thread's alone: the scan's readers run on threads of their own.
    DWORD old = 0;
    const bool quiet =
        SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old) != 0;
    const DWORD attributes = GetFileAttributesW(root.c_str());
    if (quiet)
        SetThreadErrorMode(old, nullptr);
    return attributes != INVALID_FILE_ATTRIBUTES;
}

} // namespace platform::win32
