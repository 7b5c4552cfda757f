#pragma once

// Qt-free: compiled by MinGW on its own to prove it builds. Every function
// that can fail returns 0 or GetLastError().
#include <cstdint>
#include <string>
#include <vector>

namespace platform::win32 {

struct FileInfo {
    std::wstring name; // spelling on disk
    bool isDir = false;
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
    bool archive = false;
    bool reparse = false; // a link or junction, as itself
    unsigned long long size = 0;
};

// The entry `path` names, with its spelling on disk. A last name with the
// search's wildcard characters (* ? < > ") gives ERROR_INVALID_NAME.
unsigned long findEntry(const std::wstring& path, FileInfo& info);

// Every entry of `folder` except "." and "..". A file at `folder` gives
// ERROR_DIRECTORY.
unsigned long listFolder(const std::wstring& folder, std::vector<FileInfo>& entries);

// attrReadOnly (1) sets the read-only bit alone; 0 clears every bit, as
// "normal" means.
unsigned long setAttributes(const std::wstring& path, int attributes);

// Volume serial number and file index, or "" when `path` is no folder.
std::wstring folderIdentity(const std::wstring& path);

// A new hidden file in `folder` named "~bsw", eight hex digits and ".tmp":
// short and of fixed length, whatever name it will take. `path` receives its
// full path.
unsigned long createTempFile(const std::wstring& folder, std::intptr_t& handle, std::wstring& path);
// Flushes and closes `handle` (set to -1), then moves `temp` to `target`,
// replacing the entry of that name, or with `replace` false failing with
// ERROR_ALREADY_EXISTS when there is one.
unsigned long commitTempFile(std::intptr_t& handle, const std::wstring& temp,
                             const std::wstring& target, bool replace = true);

// Volume serial number, file index, size and last-write time: what tells a
// file as it is from a file replaced or written to since.
struct FileIdentity {
    unsigned long long volume = 0;
    unsigned long long index = 0;
    long long size = -1;
    long long lastWrite = 0;
};
unsigned long fileIdentity(const std::wstring& path, FileIdentity& identity);

// Copies through a temporary file (createTempFile) in the target's folder,
// then replaces the target with it. failAfterBytes >= 0 fails with failError
// once that many bytes are written (test seam). With `replace` false an
// existing target is kept and the copy fails with ERROR_ALREADY_EXISTS.
// `sourceIdentity` receives the identity of the file as it was read.
// `sourceAsItIs`: the source is opened as itself, a reparse point refused
// with kIsLink.
unsigned long copyReplacing(const std::wstring& source, const std::wstring& folder,
                            const std::wstring& name, long long failAfterBytes,
                            unsigned long failError, bool replace = true,
                            FileIdentity* sourceIdentity = nullptr, bool sourceAsItIs = false);

// Copies the file `source` into folder\name without following a link:
// `source` must be a file on disk that is no reparse point, `folder` a
// folder that is no reparse point, and `name` must not exist (else
// ERROR_ALREADY_EXISTS and nothing changed). Written through a temporary
// file in `folder`, renamed when whole. A reparse point gives kIsLink.
unsigned long copyNoFollow(const std::wstring& source, const std::wstring& folder,
                           const std::wstring& name);

unsigned long removeFile(const std::wstring& path);
// Removes from `folder` every file of createTempFile's pattern (never a
// reparse point) last written more than `maxAgeSeconds` ago; `removed`
// receives how many.
unsigned long removeStaleTemporaries(const std::wstring& folder, long long maxAgeSeconds,
                                     int& removed);
unsigned long makeFolder(const std::wstring& path);

// Reading a file from its start; the handle is -1 when closed.
// `asItIs`: the entry itself, a reparse point refused with kIsLink.
unsigned long openForReading(const std::wstring& path, std::intptr_t& handle, bool asItIs = false);
long long readSome(std::intptr_t handle, char* buffer, long long size, unsigned long& error);
unsigned long rewindFile(std::intptr_t handle);
void closeFile(std::intptr_t handle);

// What openForAppending returns for a link or junction in the file's place
// (ERROR_REPARSE_POINT_ENCOUNTERED).
inline constexpr unsigned long kIsLink = 4395;

// Adding to the end of a file, created when missing; each write goes to the
// system at once. A reparse point (a link) in its place is refused with
// kIsLink, never followed; anything but a file on disk is refused too.
unsigned long openForAppending(const std::wstring& path, std::intptr_t& handle);
// Writes all of `data` at the file's end.
unsigned long appendAll(std::intptr_t handle, const char* data, long long size);
unsigned long fileSizeOf(std::intptr_t handle, long long& size);
// The last byte, or -1 when the file is empty.
unsigned long readLastByte(std::intptr_t handle, int& byte);
unsigned long truncateFile(std::intptr_t handle, long long size);
unsigned long writeAll(std::intptr_t handle, const char* data, long long size);

// The system's text for an error number.
std::wstring systemMessage(unsigned long error);

} // namespace platform::win32
