#pragma once

// Qt-free: compiled by MinGW on its own to prove it builds.
#include <string>
#include <vector>

namespace platform::win32 {

// The logical drives, "A:" to "Z:".
std::vector<std::string> logicalDrives();

// Whether the drive at `root` ("C:\") can be read now (a medium is in).
bool driveReady(const std::wstring& root);

} // namespace platform::win32
