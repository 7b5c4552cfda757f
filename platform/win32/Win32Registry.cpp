/*
 * Reads the simulator's folder from the machine's registry, trying one registry view after the
 * other until one yields a usable string. The raw bytes then go through valueText, which decides
 * where the text ends.
 */
#include "platform/win32/Win32Registry.h"

#include <cstring>
#include <windows.h>

namespace platform::win32 {

namespace {
constexpr DWORD kBufferSize = 255;
const char* const kKey = "SOFTWARE\\Microsoft\\DirectPlay\\Applications\\Flight Simulator 2002";
} // namespace

// With the bytes "C:\FS", NUL, "x" and size 7, the NUL at offset 5 gives "C:\FS". For a
// REG_MULTI_SZ value this keeps the first string.
std::string valueText(const char* data, unsigned long size) {
    const void* nul = std::memchr(data, 0, size);
    if (nul)
        size = static_cast<unsigned long>(static_cast<const char*>(nul) - data);
    return std::string(data, size);
}

std::string readSimulatorPath() {
    for (const REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE | view, &key) !=
            ERROR_SUCCESS)
            continue;
        char buffer[kBufferSize];
        std::memset(buffer, ' ', sizeof buffer);
        DWORD size = kBufferSize;
        DWORD type = 0;
        const LONG result =
            RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        // A value longer than the buffer fails with ERROR_MORE_DATA, and the other view is tried.
        if (result != ERROR_SUCCESS || size > kBufferSize)
            continue;
        if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ)
            continue;
        // `size` counts the NUL when the value has one; a value stored
        // without it keeps its last character.
        return valueText(buffer, size);
    }
    return {};
}

} // namespace platform::win32
