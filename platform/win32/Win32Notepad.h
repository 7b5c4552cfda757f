#pragma once

// Qt-free: compiled by MinGW on its own to prove it builds.
#include <string>

namespace platform::win32 {

// Starts Notepad on `path` without waiting for it; the path is passed as one
// quoted argument. Returns 0 or GetLastError().
unsigned long startNotepad(const std::wstring& path);

// Notepad in the system folder, named in full so that no notepad.exe in the
// program's folder or the current folder is started in its place; "" when
// the system folder cannot be had.
std::wstring notepadProgram();

// The command line that starts `program` on `path`: "program" "path".
std::wstring notepadCommandLine(const std::wstring& program, const std::wstring& path);

} // namespace platform::win32
