/*
 * Wraps the Win32 file calls so that callers see wide paths, plain integers and system error
 * numbers, with 0 for success. Paths go through sysPath on their way to the system, so long ones
 * work too. New content is written under a temporary name in the target's folder, flushed, closed
 * and then renamed, so the target's name never stands for a half-written file. Open files travel
 * between calls as an integer handle, -1 meaning none; whoever receives one must hand it to
 * closeFile or commitTempFile. The reading, appending and truncating functions share that handle's
 * file pointer, so each call leaves it somewhere the next must reckon with.
 */
#include "platform/win32/Win32Files.h"

#include "platform/core/CopyChunks.h"

#include <windows.h>

namespace platform::win32 {

namespace {

void fill(const WIN32_FIND_DATAW& data, FileInfo& info) {
    info.name = data.cFileName;
    info.isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    info.hidden = (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    info.system = (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0;
    info.archive = (data.dwFileAttributes & FILE_ATTRIBUTE_ARCHIVE) != 0;
    info.reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // The size comes in two 32-bit halves; the high one is widened before the shift, or its bits
    // would be lost. High 1 and low 5 give 4294967301.
    info.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A path of MAX_PATH characters or more (MAX_PATH - 12 for a folder, which
// must leave room for an 8.3 name) reaches the system only in the "\\?\"
// form. The system takes that form literally, so the path is made full
// first: separators, "." and ".." resolved as the short form would be.
std::wstring sysPath(const std::wstring& path) {
    // MAX_PATH is 260, so paths of up to 247 characters go through untouched. A path already in a
    // literal or device form must not be prefixed twice.
    if (path.size() < MAX_PATH - 12 || path.rfind(L"\\\\?\\", 0) == 0 ||
        path.rfind(L"\\\\.\\", 0) == 0)
        return path;
    std::wstring full(path.size() + MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // When the buffer is too small, the call returns the size it needs, terminating null included;
    // on success it returns the length without the null. So n at or above the buffer's size means
    // one more try with exactly that size.
    if (n >= full.size()) {
        full.resize(n);
        n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (n == 0 || n >= full.size())
        return path;
    full.resize(n);
    // A network path swaps its two leading backslashes for the UNC form: "\\server\share\a"
    // becomes "\\?\UNC\server\share\a".
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return L"\\\\?\\" + full;
    // Neither a drive path nor a network path: there is no literal form to build here, so the
    // system gets the path as given.
    return path;
}

// An empty folder stays empty: a separator added to it would turn a name relative to the current
// folder into one at the drive's root.
std::wstring withSep(const std::wstring& folder) {
    if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/')
        return folder;
    return folder + L'\\';
}

// Owns a system handle for the length of a scope, so that early returns close it. It can't be
// copied, since two owners would close the same handle twice.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (valid())
            CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Both values count as no handle because the system's calls differ in which one they return on
    // failure; CreateFileW returns INVALID_HANDLE_VALUE.
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    // Closes ahead of the destructor, for a caller that needs the result or needs the file free
    // for a rename. The handle is marked invalid even on failure, so the destructor won't close it
    // again.
    unsigned long close() {
        const BOOL ok = CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return ok ? 0 : GetLastError();
    }

private:
    HANDLE h_;
};

} // namespace

unsigned long findEntry(const std::wstring& path, FileInfo& info) {
    // The search takes these for wildcards and would answer with another
    // entry (a panel naming "*" is no gauge that is installed); no name on
    // disk can hold them.
    const size_t lastSep = path.find_last_of(L"\\/");
    // Only the last component is searched, which keeps the question mark of a "\\?\" prefix from
    // being refused. For "C:\a\b*" the search starts at index 5 and finds the star.
    if (path.find_first_of(L"*?<>\"", lastSep == std::wstring::npos ? 0 : lastSep + 1) !=
        std::wstring::npos)
        return ERROR_INVALID_NAME;
    WIN32_FIND_DATAW data;
    const std::wstring sys = sysPath(path);
    const HANDLE find = FindFirstFileW(sys.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        // A drive root has no entry of its own.
        const DWORD attributes = GetFileAttributesW(sys.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return GetLastError();
        // The name stays empty here and only isDir is filled in; the other fields keep their
        // defaults.
        info = FileInfo{};
        info.isDir = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return 0;
    }
    FindClose(find);
    fill(data, info);
    return 0;
}

// Appends to `entries` without clearing it. When the listing breaks off midway, the entries read
// so far stay in it beside the returned error.
unsigned long listFolder(const std::wstring& folder, std::vector<FileInfo>& entries) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(sysPath(withSep(folder) + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        // An ordinary folder at least matches "." and "..", but a drive's root has neither, so an
        // empty root finds nothing at all. That is an empty listing, not an error.
        if (err == ERROR_FILE_NOT_FOUND)
            return 0;
        // A file where the folder would be is said as such, whatever the
        // search made of "file\*" (systems differ: ERROR_DIRECTORY,
        // ERROR_PATH_NOT_FOUND, ERROR_INVALID_NAME).
        const DWORD attributes = GetFileAttributesW(sysPath(folder).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return ERROR_DIRECTORY;
        return err;
    }
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        FileInfo info;
        fill(data, info);
        entries.push_back(std::move(info));
    } while (FindNextFileW(find, &data));
    // Read before FindClose, which may change the thread's last error. Running out of entries is
    // the normal end; another number means the listing is incomplete.
    const DWORD err = GetLastError();
    FindClose(find);
    return err == ERROR_NO_MORE_FILES ? 0 : err;
}

// Looks at bit 1 (read-only) alone. With it set, the file's other attributes are kept and
// read-only is added; without it, the file is reset to FILE_ATTRIBUTE_NORMAL, which drops hidden,
// system and archive as well.
unsigned long setAttributes(const std::wstring& given, int attributes) {
    const std::wstring path = sysPath(given);
    DWORD bits = FILE_ATTRIBUTE_NORMAL;
    if (attributes & 1) {
        const DWORD old = GetFileAttributesW(path.c_str());
        if (old == INVALID_FILE_ATTRIBUTES)
            return GetLastError();
        // FILE_ATTRIBUTE_NORMAL is valid only on its own, and the directory bit can't be set
        // through this call, so both are taken out of the old value.
        bits = (old & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY)) |
               FILE_ATTRIBUTE_READONLY;
    }
    return SetFileAttributesW(path.c_str(), bits) ? 0 : GetLastError();
}

// Two paths give the same text when they lead to the same folder, whatever their spelling. Links
// are followed, so a junction and its target match. The result is empty when the path can't be
// opened or is no folder, so two empty results do not mean the same folder.
std::wstring folderIdentity(const std::wstring& path) {
    // Access 0 asks for the entry's data only, and sharing everything keeps other users of the
    // folder undisturbed. A folder can't be opened at all without FILE_FLAG_BACKUP_SEMANTICS.
    Handle h(CreateFileW(sysPath(path).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid())
        return {};
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h.get(), &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return std::to_wstring(info.dwVolumeSerialNumber) + L":" +
           std::to_wstring((static_cast<unsigned long long>(info.nFileIndexHigh) << 32) |
                           info.nFileIndexLow);
}

// On success the caller owns `handle`, open for writing, and `path` is already in the system's
// form. On failure `handle` is -1, and `path` may still hold the last name tried.
unsigned long createTempFile(const std::wstring& folder, std::intptr_t& handle,
                             std::wstring& path) {
    handle = -1;
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    // The process number goes in the upper half, so that two processes starting in the same tick
    // try different names.
    unsigned long long seed =
        GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
    for (unsigned n = 0; n < 100; ++n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        std::wstring digits;
        // The digits come from bits 32 to 63, four at a time: in a generator of this kind the low
        // bits repeat after short periods.
        for (int i = 0; i < 8; ++i)
            digits += kHex[(seed >> (32 + 4 * i)) & 15];
        path = sysPath(withSep(folder) + L"~bsw" + digits + L".tmp");
        // CREATE_NEW tests for the name and creates the file in one step, so two processes can't
        // both get it. Sharing nothing keeps others from opening the file until it is closed.
        const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle = reinterpret_cast<std::intptr_t>(h);
            return 0;
        }
        const DWORD err = GetLastError();
        // Only a name already taken is worth another try; a missing folder or denied access would
        // fail the same way 100 times.
        if (err != ERROR_FILE_EXISTS)
            return err;
    }
    return ERROR_FILE_EXISTS;
}

// Takes the handle over: it is closed and set to -1 whether or not the commit succeeds. `temp`
// must be the path createTempFile gave, as it is not converted again. After a failure the
// temporary file is still there for the caller to remove.
unsigned long commitTempFile(std::intptr_t& handle, const std::wstring& temp,
                             const std::wstring& target, bool replace) {
    const HANDLE h = reinterpret_cast<HANDLE>(handle);
    handle = -1;
    unsigned long err = FlushFileBuffers(h) ? 0 : GetLastError();
    // The file must be closed before the move, since it was opened without sharing. It is closed
    // after a failed flush too, and the flush's error is the one kept.
    if (!CloseHandle(h) && err == 0)
        err = GetLastError();
    if (err == 0) {
        // The attributes move with the file, so hidden has to come off first or the target would
        // be hidden.
        SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
        // Write-through makes the move return only once it has reached the disk. Without
        // `replace`, an existing target makes the move fail and stays as it is.
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
        if (!MoveFileExW(temp.c_str(), sysPath(target).c_str(), flags))
            err = GetLastError();
    }
    return err;
}

namespace {
bool identityOf(HANDLE h, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info))
        return false;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index =
        (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.size = static_cast<long long>(
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    // The time counts in steps of 100 nanoseconds, joined from two halves as the size is.
    identity.lastWrite = static_cast<long long>(
        (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime);
    return true;
}

} // namespace

unsigned long fileIdentity(const std::wstring& path, FileIdentity& identity) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder fails to open, so this answers for files, as
    // folderIdentity does for folders. A link is followed to the file it names.
    Handle h(CreateFileW(sysPath(path).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr));
    if (!h.valid())
        return GetLastError();
    return identityOf(h.get(), identity) ? 0 : GetLastError();
}

// Copies into a temporary file in `folder`, then renames it to `name`; being in the same folder,
// the move needs no second copy. The first error is the one returned, and a failed copy removes
// its temporary file.
unsigned long copyReplacing(const std::wstring& source, const std::wstring& folder,
                            const std::wstring& name, long long failAfterBytes,
                            unsigned long failError, bool replace, FileIdentity* sourceIdentity,
                            bool sourceAsItIs) {
    const std::wstring from = sysPath(source);
    // Sharing for reading only makes the open fail while another program has the file open for
    // writing, and keeps new writers out until the copy is done.
    Handle in(CreateFileW(
        from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_FLAG_SEQUENTIAL_SCAN | (sourceAsItIs ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr));
    if (!in.valid())
        return GetLastError();
    if (sourceAsItIs) {
        // The entry itself: a link or junction is refused, never read.
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(in.get(), &info))
            return GetLastError();
        if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return kIsLink;
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            GetFileType(in.get()) != FILE_TYPE_DISK)
            return ERROR_INVALID_PARAMETER;
    }
    const std::wstring target = sysPath(withSep(folder) + name);
    // The temporary name is short and of its own (createTempFile): the
    // target's name with a suffix would pass the 255 characters a name can
    // have when the target's name is long.
    std::wstring temp;
    std::intptr_t opened = -1;
    if (const unsigned long err = createTempFile(folder, opened, temp))
        return err;
    // From here `out` owns the new file. The earlier returns need no cleanup because no temporary
    // file existed yet.
    Handle out(reinterpret_cast<HANDLE>(opened));

    // 64 KiB, so each chunk's size fits the 32-bit counts ReadFile and WriteFile take.
    std::vector<char> buffer(1 << 16);
    unsigned long err = platform::fs::os::copyChunks(
        buffer.data(), static_cast<long long>(buffer.size()), failAfterBytes, failError,
        [&in](char* data, long long size, long long& got) -> unsigned long {
            DWORD got32 = 0;
            if (!ReadFile(in.get(), data, static_cast<DWORD>(size), &got32, nullptr))
                return GetLastError();
            // At the end of the file ReadFile succeeds with 0 bytes, so the end shows as a count
            // of 0 and not as an error.
            got = got32;
            return 0;
        },
        [&out](const char* data, long long n) -> unsigned long {
            DWORD put = 0;
            if (!WriteFile(out.get(), data, static_cast<DWORD>(n), &put, nullptr))
                return GetLastError();
            // A write that takes fewer bytes than it was given counts as a failure, or the copy
            // would have a gap.
            return put == static_cast<DWORD>(n) ? 0 : ERROR_WRITE_FAULT;
        });
    // What the open file says once it is read identifies what was copied;
    // it was open to readers only, so nothing wrote to it meanwhile.
    FileIdentity copied;
    if (err == 0 && !identityOf(in.get(), copied))
        err = GetLastError();
    // Filled in before the flush and the move, so the caller may rely on it only when the whole
    // copy returns 0.
    if (err == 0 && sourceIdentity)
        *sourceIdentity = copied;
    FILETIME created, accessed, modified;
    if (err == 0 && GetFileTime(in.get(), &created, &accessed, &modified))
        SetFileTime(out.get(), nullptr, nullptr, &modified);
    // On disk before the gauge it copies can be deleted.
    if (err == 0 && !FlushFileBuffers(out.get()))
        err = GetLastError();
    // Closed on every path that gets here: the open handle shares nothing, so neither the move nor
    // the delete below could get at the file.
    const unsigned long closeErr = out.close();
    if (err == 0)
        err = closeErr;
    if (err == 0) {
        const DWORD attributes = GetFileAttributesW(from.c_str());
        // Read-only is held back until after the move: if the move fails, DeleteFileW below would
        // refuse a read-only file. This also takes off the hidden attribute the temporary file was
        // made with, unless the source is hidden.
        SetFileAttributesW(temp.c_str(),
                           attributes == INVALID_FILE_ATTRIBUTES
                               ? FILE_ATTRIBUTE_NORMAL
                               : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)));
        // A read-only older copy would refuse to be replaced.
        const DWORD old = GetFileAttributesW(target.c_str());
        // Without `replace` the older file is not to be touched, so its attributes are left alone
        // and the move simply fails.
        const bool wasReadOnly =
            replace && old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY);
        if (wasReadOnly)
            SetFileAttributesW(target.c_str(), old & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        if (!MoveFileExW(temp.c_str(), target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
            err = GetLastError();
            // The older copy stays as it was, read-only included.
            if (wasReadOnly)
                SetFileAttributesW(target.c_str(), old);
        } else if (attributes != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesW(target.c_str(), attributes);
    }
    if (err != 0)
        DeleteFileW(temp.c_str());
    return err;
}

// Copies without going through links: a link as the folder or as the source gives kIsLink, and an
// existing target makes it fail.
unsigned long copyNoFollow(const std::wstring& source, const std::wstring& folder,
                           const std::wstring& name) {
    // This call describes a link itself, not what it points to, so a junction in the folder's
    // place is seen here.
    const DWORD folderAttributes = GetFileAttributesW(sysPath(folder).c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError();
    if (folderAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return kIsLink;
    if (!(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_DIRECTORY;
    return copyReplacing(source, folder, name, -1, 0, false, nullptr, true);
}

// DeleteFileW refuses a read-only file; setAttributes with bit 1 clear takes that attribute off
// first.
unsigned long removeFile(const std::wstring& path) {
    return DeleteFileW(sysPath(path).c_str()) ? 0 : GetLastError();
}

namespace {
// "~bsw", eight hex digits and ".tmp", as createTempFile makes them.
bool isTemporaryName(const std::wstring& name) {
    // The length is tested first: 4 + 8 + 4 = 16 characters, so the fixed positions below exist.
    // Capital hex digits are refused, since createTempFile writes small ones.
    if (name.size() != 16 || name.compare(0, 4, L"~bsw") != 0 || name.compare(12, 4, L".tmp") != 0)
        return false;
    for (std::size_t i = 4; i < 12; ++i)
        if (!((name[i] >= L'0' && name[i] <= L'9') || (name[i] >= L'a' && name[i] <= L'f')))
            return false;
    return true;
}
} // namespace

// Goes on past a file it can't delete, so the returned error is the last one met, and `removed`
// may be above 0 beside it.
unsigned long removeStaleTemporaries(const std::wstring& folder, long long maxAgeSeconds,
                                     int& removed) {
    removed = 0;
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(sysPath(withSep(folder) + L"~bsw*.tmp").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        return err == ERROR_FILE_NOT_FOUND ? 0 : err;
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    // File times count 10,000,000 steps to the second: an age of 3600 seconds puts the cutoff
    // 36,000,000,000 steps before now.
    const unsigned long long cutoff =
        ticks(now) - static_cast<unsigned long long>(maxAgeSeconds) * 10000000ULL;
    unsigned long err = 0;
    do {
        // The search's pattern is looser than the names createTempFile makes, so each name is
        // checked in full. A file written exactly at the cutoff is kept. `continue` still runs the
        // loop's FindNextFileW.
        if (!isTemporaryName(data.cFileName) ||
            (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
            ticks(data.ftLastWriteTime) >= cutoff)
            continue;
        const std::wstring path = sysPath(withSep(folder) + data.cFileName);
        // A read-only file could not be deleted.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (DeleteFileW(path.c_str()))
            ++removed;
        else
            err = GetLastError();
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return err;
}

// Makes one level only: a missing parent is an error, and so is a folder that already exists.
unsigned long makeFolder(const std::wstring& path) {
    return CreateDirectoryW(sysPath(path).c_str(), nullptr) ? 0 : GetLastError();
}

// Unlike copyReplacing, this lets others go on writing to the file while it is read. With `asItIs`
// a link is opened as itself, so that it can be recognised and refused. On failure `handle` is -1.
unsigned long openForReading(const std::wstring& path, std::intptr_t& handle, bool asItIs) {
    const HANDLE h = CreateFileW(
        sysPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | (asItIs ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
        nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        handle = -1;
        return GetLastError();
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (asItIs &&
        (!GetFileInformationByHandle(h, &info) ||
         (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
         GetFileType(h) != FILE_TYPE_DISK)) {
        const bool link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        CloseHandle(h);
        handle = -1;
        return link ? kIsLink : ERROR_INVALID_PARAMETER;
    }
    handle = reinterpret_cast<std::intptr_t>(h);
    return 0;
}

// Returns the bytes read, 0 at the end of the file and -1 on failure; `error` is set only then. A
// request above 1 GiB is cut to 1 GiB to fit the system's 32-bit count, so a caller wanting more
// must call again.
long long readSome(std::intptr_t handle, char* buffer, long long size, unsigned long& error) {
    DWORD got = 0;
    const DWORD want = size > (1 << 30) ? (1 << 30) : static_cast<DWORD>(size);
    if (!ReadFile(reinterpret_cast<HANDLE>(handle), buffer, want, &got, nullptr)) {
        error = GetLastError();
        return -1;
    }
    return got;
}

unsigned long rewindFile(std::intptr_t handle) {
    LARGE_INTEGER zero{};
    return SetFilePointerEx(reinterpret_cast<HANDLE>(handle), zero, nullptr, FILE_BEGIN)
               ? 0
               : GetLastError();
}

// Accepts -1, so it can follow a failed open. The caller's own copy of the handle is not reset,
// and closing it a second time could hit a handle the system has since given to something else.
void closeFile(std::intptr_t handle) {
    if (handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
}

// Creates the file when it is missing. While it is open, others may read it but not open it for
// writing.
unsigned long openForAppending(const std::wstring& path, std::intptr_t& handle) {
    handle = -1;
    // The entry itself, not what a link or junction in its place names: the
    // lines would land in whatever file that is.
    const HANDLE h =
        CreateFileW(sysPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    BY_HANDLE_FILE_INFORMATION info;
    unsigned long err = 0;
    if (!GetFileInformationByHandle(h, &info))
        err = GetLastError();
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        err = kIsLink;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        err = ERROR_ACCESS_DENIED;
    else if (GetFileType(h) != FILE_TYPE_DISK)
        err = ERROR_INVALID_PARAMETER;
    // Opened for reading too (to look at the last line), so the file pointer
    // starts at 0: put it at the end, or a plain write would overwrite the
    // file's first lines.
    LARGE_INTEGER zero{};
    if (err == 0 && !SetFilePointerEx(h, zero, nullptr, FILE_END))
        err = GetLastError();
    if (err != 0) {
        CloseHandle(h);
        return err;
    }
    handle = reinterpret_cast<std::intptr_t>(h);
    return 0;
}

// Moves to the end each time, because readLastByte and truncateFile move the same file pointer.
// After a failure part of the data may already be in the file; truncateFile can cut it back to a
// size taken beforehand with fileSizeOf.
unsigned long appendAll(std::intptr_t handle, const char* data, long long size) {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(reinterpret_cast<HANDLE>(handle), zero, nullptr, FILE_END))
        return GetLastError();
    return writeAll(handle, data, size);
}

unsigned long fileSizeOf(std::intptr_t handle, long long& size) {
    LARGE_INTEGER length{};
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(handle), &length))
        return GetLastError();
    size = length.QuadPart;
    return 0;
}

// Gives 0 to 255, or -1 for an empty file, which is no error. The file pointer is left after the
// byte read.
unsigned long readLastByte(std::intptr_t handle, int& byte) {
    byte = -1;
    long long size = 0;
    if (const unsigned long err = fileSizeOf(handle, size))
        return err;
    if (size == 0)
        return 0;
    LARGE_INTEGER at{};
    // Offsets start at 0: the last byte of a 10-byte file is at 9.
    at.QuadPart = size - 1;
    const HANDLE h = reinterpret_cast<HANDLE>(handle);
    if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN))
        return GetLastError();
    // Unsigned, so a byte of 0xFF comes out as 255 and can't be mistaken for the -1 of an empty
    // file.
    unsigned char c = 0;
    DWORD got = 0;
    if (!ReadFile(h, &c, 1, &got, nullptr))
        return GetLastError();
    if (got == 1)
        byte = c;
    return 0;
}

// The system cuts a file at its file pointer, so that is moved first and stays at the new end. A
// size beyond the present one makes the file longer.
unsigned long truncateFile(std::intptr_t handle, long long size) {
    LARGE_INTEGER at{};
    at.QuadPart = size;
    const HANDLE h = reinterpret_cast<HANDLE>(handle);
    if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN) || !SetEndOfFile(h))
        return GetLastError();
    return 0;
}

// Writes from the file pointer on, wherever it stands. Pieces of at most 1 GiB keep the count
// within 32 bits: 2.5 GiB takes at least three rounds. A size of 0 writes nothing and succeeds.
unsigned long writeAll(std::intptr_t handle, const char* data, long long size) {
    while (size > 0) {
        const DWORD want = size > (1 << 30) ? (1 << 30) : static_cast<DWORD>(size);
        DWORD put = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(handle), data, want, &put, nullptr))
            return GetLastError();
        data += put;
        size -= put;
    }
    return 0;
}

std::wstring systemMessage(unsigned long error) {
    wchar_t* text = nullptr;
    // The system allocates the text, which LocalFree must release. Ignoring inserts matters
    // because some messages hold placeholders such as "%1" and no arguments are passed for them.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // A number the system has no text for still gives something readable, such as "Error 12345".
    std::wstring out = n ? std::wstring(text, n) : L"Error " + std::to_wstring(error);
    if (text)
        LocalFree(text);
    // System messages end in a full stop and a line break; without them the text can stand inside
    // a longer sentence.
    while (!out.empty() &&
           (out.back() == L'\n' || out.back() == L'\r' || out.back() == L' ' || out.back() == L'.'))
        out.pop_back();
    return out;
}

} // namespace platform::win32
