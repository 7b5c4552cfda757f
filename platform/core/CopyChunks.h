#pragma once

// The read-write loop of a file copy, for the POSIX and the Win32 file
// layers alike, with the failure a test can inject: failAfterBytes >= 0 makes
// the copy write exactly that many bytes (or the whole file, when it is
// shorter) and then fail with failError, as a full disk would.
//
// readChunk(buffer, size, got) fills up to `size` bytes and sets `got` (0 at the
// end of the file); writeChunk(buffer, n) writes all `n`. Each returns 0 or the
// system's error number, which ends the loop and is returned.
namespace platform::fs::os {

template <typename Error, typename Read, typename Write>
Error copyChunks(char* buffer, long long size, long long failAfterBytes, Error failError,
                 Read&& readChunk, Write&& writeChunk) {
    long long written = 0;
    for (;;) {
        long long got = 0;
        if (const Error err = readChunk(buffer, size, got))
            return err;
        if (got == 0)
            break;
        long long take = got;
        if (failAfterBytes >= 0 && written + take > failAfterBytes)
            take = failAfterBytes - written;
        if (take > 0)
            if (const Error err = writeChunk(buffer, take))
                return err;
        written += take;
        if (take < got)
            return failError;
    }
    if (failAfterBytes >= 0 && written >= failAfterBytes)
        return failError;
    return Error{};
}

} // namespace platform::fs::os
