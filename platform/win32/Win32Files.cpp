#include "platform/win32/Win32Files.h"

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
    info.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::wstring withSep(const std::wstring& folder) {
    if (folder.empty() || folder.back() == L'\\' || folder.back() == L'/')
        return folder;
    return folder + L'\\';
}

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (valid())
            CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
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
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        // A drive root has no entry of its own.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return GetLastError();
        info = FileInfo{};
        info.isDir = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return 0;
    }
    FindClose(find);
    fill(data, info);
    return 0;
}

unsigned long listFolder(const std::wstring& folder, std::vector<FileInfo>& entries) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((withSep(folder) + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        return err == ERROR_FILE_NOT_FOUND ? 0 : err;
    }
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        FileInfo info;
        fill(data, info);
        entries.push_back(std::move(info));
    } while (FindNextFileW(find, &data));
    const DWORD err = GetLastError();
    FindClose(find);
    return err == ERROR_NO_MORE_FILES ? 0 : err;
}

unsigned long setAttributes(const std::wstring& path, int attributes) {
    DWORD bits = FILE_ATTRIBUTE_NORMAL;
    if (attributes & 1) {
        const DWORD old = GetFileAttributesW(path.c_str());
        if (old == INVALID_FILE_ATTRIBUTES)
            return GetLastError();
        bits = (old & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY)) |
               FILE_ATTRIBUTE_READONLY;
    }
    return SetFileAttributesW(path.c_str(), bits) ? 0 : GetLastError();
}

std::wstring folderIdentity(const std::wstring& path) {
    Handle h(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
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

unsigned long copyReplacing(const std::wstring& source, const std::wstring& folder,
                            const std::wstring& name, long long failAfterBytes,
                            unsigned long failError) {
    Handle in(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.valid())
        return GetLastError();
    const std::wstring target = withSep(folder) + name;
    std::wstring temp;
    HANDLE opened = INVALID_HANDLE_VALUE;
    for (unsigned n = 0; n < 100; ++n) {
        temp = target + L".~" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(n);
        opened = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (opened != INVALID_HANDLE_VALUE)
            break;
        const DWORD err = GetLastError();
        if (err != ERROR_FILE_EXISTS)
            return err;
    }
    if (opened == INVALID_HANDLE_VALUE)
        return ERROR_FILE_EXISTS;
    Handle out(opened);

    unsigned long err = 0;
    long long written = 0;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            err = GetLastError();
            break;
        }
        if (got == 0)
            break;
        DWORD take = got;
        if (failAfterBytes >= 0 && written + take > failAfterBytes)
            take = static_cast<DWORD>(failAfterBytes - written);
        DWORD put = 0;
        if (take > 0 &&
            (!WriteFile(out.get(), buffer.data(), take, &put, nullptr) || put != take)) {
            err = GetLastError();
            break;
        }
        written += take;
        if (take < got) {
            err = failError;
            break;
        }
    }
    if (err == 0 && failAfterBytes >= 0 && written >= failAfterBytes)
        err = failError;
    FILETIME created, accessed, modified;
    if (err == 0 && GetFileTime(in.get(), &created, &accessed, &modified))
        SetFileTime(out.get(), nullptr, nullptr, &modified);
    const unsigned long closeErr = out.close();
    if (err == 0)
        err = closeErr;
    if (err == 0) {
        const DWORD attributes = GetFileAttributesW(source.c_str());
        SetFileAttributesW(temp.c_str(),
                           attributes == INVALID_FILE_ATTRIBUTES
                               ? FILE_ATTRIBUTE_NORMAL
                               : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)));
        // A read-only older copy would refuse to be replaced.
        const DWORD old = GetFileAttributesW(target.c_str());
        if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY))
            SetFileAttributesW(target.c_str(), old & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
            err = GetLastError();
        else if (attributes != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesW(target.c_str(), attributes);
    }
    if (err != 0)
        DeleteFileW(temp.c_str());
    return err;
}

unsigned long removeFile(const std::wstring& path) {
    return DeleteFileW(path.c_str()) ? 0 : GetLastError();
}

unsigned long makeFolder(const std::wstring& path) {
    return CreateDirectoryW(path.c_str(), nullptr) ? 0 : GetLastError();
}

unsigned long openForReading(const std::wstring& path, std::intptr_t& handle) {
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        handle = -1;
        return GetLastError();
    }
    handle = reinterpret_cast<std::intptr_t>(h);
    return 0;
}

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

void closeFile(std::intptr_t handle) {
    if (handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
}

std::wstring systemMessage(unsigned long error) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring out = n ? std::wstring(text, n) : L"Error " + std::to_wstring(error);
    if (text)
        LocalFree(text);
    while (!out.empty() &&
           (out.back() == L'\n' || out.back() == L'\r' || out.back() == L' ' || out.back() == L'.'))
        out.pop_back();
    return out;
}

} // namespace platform::win32
