#pragma once

#include <cerrno>

// The error numbers the program reports on its own: when it refuses to do
// something, or finds a file gone that a system call did not report. They
// are the numbers of the system it runs on, so that "Error N" means there
// what the system's own errors of that kind mean. Every other number comes
// from the system call that failed (errno; GetLastError() on Windows).
namespace platform::errors {

#ifdef _WIN32
inline constexpr int kNotFound = 2;      // ERROR_FILE_NOT_FOUND
inline constexpr int kExists = 183;      // ERROR_ALREADY_EXISTS
inline constexpr int kAccess = 5;        // ERROR_ACCESS_DENIED
inline constexpr int kIoError = 1117;    // ERROR_IO_DEVICE
inline constexpr int kNotFolder = 267;   // ERROR_DIRECTORY
inline constexpr int kNoPath = 3;        // ERROR_PATH_NOT_FOUND: a folder on the way is missing
inline constexpr int kIsFolder = 5;      // ERROR_ACCESS_DENIED, as the system says
inline constexpr int kNameTooLong = 206; // ERROR_FILENAME_EXCED_RANGE
inline constexpr int kInvalid = 87;      // ERROR_INVALID_PARAMETER
inline constexpr int kChanged = 1223;    // ERROR_CANCELLED
inline constexpr int kNoMemory = 8;      // ERROR_NOT_ENOUGH_MEMORY
inline constexpr int kIsLink = 4395;     // ERROR_REPARSE_POINT_ENCOUNTERED
inline constexpr int kStopped = 995;     // ERROR_OPERATION_ABORTED
#else
inline constexpr int kNotFound = ENOENT;
inline constexpr int kExists = EEXIST;
inline constexpr int kAccess = EACCES;
inline constexpr int kIoError = EIO;
inline constexpr int kNotFolder = ENOTDIR;
inline constexpr int kNoPath = ENOENT;
inline constexpr int kIsFolder = EISDIR;
inline constexpr int kNameTooLong = ENAMETOOLONG;
inline constexpr int kInvalid = EINVAL;
inline constexpr int kChanged = ECANCELED;
inline constexpr int kNoMemory = ENOMEM;
inline constexpr int kIsLink = ELOOP;
inline constexpr int kStopped = EINTR;
#endif

} // namespace platform::errors
