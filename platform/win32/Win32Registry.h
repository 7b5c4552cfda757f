#pragma once

// Qt-free: compiled by MinGW on its own to prove it builds.
#include <string>

namespace platform::win32 {

// The value "Path" of HKLM\SOFTWARE\Microsoft\DirectPlay\Applications\Flight
// Simulator 2002 in the ANSI code page, without its terminating NUL, or ""
// when the key or value is missing, is no string or does not fit in the
// 255-byte buffer. The 32-bit registry view is read first, then the 64-bit
// one: the simulator is a 32-bit program.
std::string readSimulatorPath();

// The same from a buffer of `size` bytes that a read filled: the text up to
// the first NUL, or all of it when the value was stored without one.
std::string valueText(const char* data, unsigned long size);

} // namespace platform::win32
