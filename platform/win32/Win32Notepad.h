#pragma once

// Qt-free: compiled by MinGW on its own to prove it builds.
#include <string>

namespace platform::win32 {

// Starts Notepad on `path` without waiting for it; the path is passed as one
// quoted argument. Returns 0 or GetLastError().
unsigned long startNotepad(const std::wstring& path);

// The command line that does it: notepad.exe "path".
std::wstring notepadCommandLine(const std::wstring& path);

} // namespace platform::win32
