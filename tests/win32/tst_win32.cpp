// The Windows layer (platform/win32) run against a real Win32 implementation:
// registry views, drives, files with long, spaced and non-ASCII names, copy
// and delete with their error codes, the editor start, and the executable's
// icon and version information. Qt-free like the layer. scripts/test-win32.sh builds it with MinGW
// and runs it in a fresh Wine prefix, after making drive R: lead nowhere and writing the simulator
// folder into the registry:
//   HKLM\...\Flight Simulator 2002  Path = "C:\FS2002 32-bit view" (32-bit view)
//                                   Path = "C:\FS2002 64-bit view" (64-bit view)
// Ends with the line "N passed, N failed"; the exit code is 1 on a failure.
#include "platform/win32/Win32Console.h"
#include "platform/win32/Win32Drives.h"
#include "platform/win32/Win32Files.h"
#include "platform/win32/Win32Notepad.h"
#include "platform/win32/Win32Registry.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <shellapi.h>
#include <string>
#include <type_traits>
#include <vector>

using namespace platform::win32;

namespace {

int passed = 0;
int failed = 0;
const char* section = "";

std::string narrow(const std::wstring& text) {
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

void check(bool ok, const char* what, int line, const std::string& detail = {}) {
    if (ok) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("FAIL [%s] line %d: %s%s%s\n", section, line, what, detail.empty() ? "" : " -- ",
                detail.c_str());
    std::fflush(stdout);
}

#define CHECK(cond) check((cond), #cond, __LINE__)
#define CHECK_EQ(actual, expected)                                                                 \
    do {                                                                                           \
        const auto a_ = (actual);                                                                  \
        const auto e_ = (expected);                                                                \
        check(a_ == e_, #actual " == " #expected, __LINE__, show(a_) + " != " + show(e_));         \
    } while (0)

template <class T>
requires std::is_arithmetic_v<T> std::string show(T v) {
    if constexpr (std::is_same_v<T, bool>)
        return v ? "true" : "false";
    else
        return std::to_string(v);
}
std::string show(const std::string& v) {
    return "\"" + v + "\"";
}
std::string show(const std::wstring& v) {
    return "\"" + narrow(v) + "\"";
}

std::wstring upper(std::wstring text) {
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

bool sameText(const std::wstring& a, const std::wstring& b) {
    return upper(a) == upper(b);
}

// Absolute paths beyond MAX_PATH, for the test's own file handling.
std::wstring ext(const std::wstring& path) {
    return L"\\\\?\\" + path;
}

bool writeFile(const std::wstring& path, const std::string& bytes) {
    const HANDLE h =
        CreateFileW(ext(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                    put == bytes.size();
    return CloseHandle(h) && ok;
}

std::string readWhole(const std::wstring& path) {
    const HANDLE h = CreateFileW(ext(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<cannot open>";
    std::string out;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        out.append(buffer, got);
    CloseHandle(h);
    return out;
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(ext(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

unsigned long long lastWrite(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(ext(path).c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
           data.ftLastWriteTime.dwLowDateTime;
}

bool setLastWrite(const std::wstring& path, unsigned long long time) {
    const HANDLE h = CreateFileW(ext(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FILETIME ft{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
    const bool ok = SetFileTime(h, nullptr, nullptr, &ft);
    return CloseHandle(h) && ok;
}

std::vector<std::wstring> names(const std::wstring& folder) {
    std::vector<FileInfo> entries;
    listFolder(folder, entries);
    std::vector<std::wstring> out;
    for (const FileInfo& e : entries)
        out.push_back(e.name);
    std::sort(out.begin(), out.end());
    return out;
}

void removeTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(ext(folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(path);
            } else {
                SetFileAttributesW(ext(path).c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(ext(path).c_str());
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(ext(folder).c_str());
}

// ---------------------------------------------------------------- registry

const char* const kKey = "SOFTWARE\\Microsoft\\DirectPlay\\Applications\\Flight Simulator 2002";

LONG setValue(REGSAM view, DWORD type, const char* data, DWORD size) {
    HKEY key = nullptr;
    LONG r = RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr,
                             &key, nullptr);
    if (r != ERROR_SUCCESS)
        return r;
    r = RegSetValueExA(key, "Path", 0, type, reinterpret_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return r;
}

LONG deleteValue(REGSAM view) {
    HKEY key = nullptr;
    LONG r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_SET_VALUE | view, &key);
    if (r != ERROR_SUCCESS)
        return r;
    r = RegDeleteValueA(key, "Path");
    RegCloseKey(key);
    return r;
}

LONG deleteKey(REGSAM view) {
    return RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kKey, view, 0);
}

void testRegistry() {
    section = "registry views";
    // The script wrote both views with `wine reg add`; the 32-bit view wins.
    CHECK_EQ(readSimulatorPath(), std::string("C:\\FS2002 32-bit view"));
    CHECK_EQ(deleteKey(KEY_WOW64_32KEY), ERROR_SUCCESS);
    CHECK_EQ(readSimulatorPath(), std::string("C:\\FS2002 64-bit view"));
    CHECK_EQ(deleteValue(KEY_WOW64_64KEY), ERROR_SUCCESS);
    CHECK_EQ(readSimulatorPath(), std::string()); // key without the value
    CHECK_EQ(deleteKey(KEY_WOW64_64KEY), ERROR_SUCCESS);
    CHECK_EQ(readSimulatorPath(), std::string()); // no key at all

    section = "registry values";
    // Each value in the 32-bit view alone. The data sits in a buffer whose
    // byte after `size` is never NUL, so a value stored without its NUL has
    // none the system could add from the caller's memory.
    const std::string fits(254, 'F');
    const std::string tooLong(255, 'T');
    struct Row {
        const char* name;
        DWORD type;
        std::string data; // what is stored, NUL included when it is
        std::string expected;
    } rows[] = {
        {"with its NUL", REG_SZ, std::string("C:\\FS2002\0", 10), "C:\\FS2002"},
        {"without its NUL keeps its last character", REG_SZ, "C:\\FS2002", "C:\\FS2002"},
        {"trailing spaces are part of it", REG_SZ, std::string("C:\\FS2002  \0", 12),
         "C:\\FS2002  "},
        {"empty text", REG_SZ, std::string("\0", 1), ""},
        {"no bytes at all", REG_SZ, "", ""},
        {"expandable text is taken as written", REG_EXPAND_SZ,
         std::string("%SystemDrive%\\FS2002\0", 21), "%SystemDrive%\\FS2002"},
        {"254 bytes and the NUL fill the buffer", REG_SZ, fits + '\0', fits},
        {"255 bytes and the NUL do not fit", REG_SZ, tooLong + '\0', ""},
        {"a number is no folder", REG_DWORD, std::string("\x01\x02\x03\x04", 4), ""},
        {"binary data is no folder", REG_BINARY, "C:\\FS2002", ""},
    };
    for (const Row& row : rows) {
        std::vector<char> buffer(row.data.begin(), row.data.end());
        buffer.push_back('Z');
        const LONG set =
            setValue(KEY_WOW64_32KEY, row.type, buffer.data(), static_cast<DWORD>(row.data.size()));
        check(set == ERROR_SUCCESS, row.name, __LINE__, "RegSetValueExA " + std::to_string(set));
        const std::string got = readSimulatorPath();
        check(got == row.expected, row.name, __LINE__, show(got) + " != " + show(row.expected));
    }
    deleteKey(KEY_WOW64_32KEY);

    // The reader's own cut at the first NUL, for the data a read leaves.
    CHECK_EQ(valueText("AB\0CD", 5), std::string("AB"));
    CHECK_EQ(valueText("ABCD", 4), std::string("ABCD"));
}

// ---------------------------------------------------------------- drives

void testDrives() {
    section = "drives";
    const std::vector<std::string> drives = logicalDrives();
    CHECK(std::find(drives.begin(), drives.end(), "C:") != drives.end());
    CHECK(std::find(drives.begin(), drives.end(), "Z:") != drives.end());
    CHECK(std::is_sorted(drives.begin(), drives.end()));
    CHECK(driveReady(L"C:\\"));
    CHECK(driveReady(L"Z:\\"));
    // R: leads to a folder that is not there, as a drive without its medium.
    CHECK(std::find(drives.begin(), drives.end(), "R:") != drives.end());
    CHECK(!driveReady(L"R:\\"));
    // A letter the system has no drive for.
    std::string absent;
    for (char letter = 'Y'; letter > 'D' && absent.empty(); --letter) {
        const std::string name = std::string(1, letter) + ":";
        if (std::find(drives.begin(), drives.end(), name) == drives.end())
            absent = name;
    }
    CHECK(!absent.empty());
    CHECK(!driveReady(std::wstring(absent.begin(), absent.end()) + L"\\"));
}

// ---------------------------------------------------------------- files

std::wstring base; // the test's own folder, without a trailing separator

void testFolders() {
    section = "folders";
    CHECK_EQ(makeFolder(base + L"\\empty"), 0ul);
    CHECK_EQ(makeFolder(base + L"\\empty"), static_cast<unsigned long>(ERROR_ALREADY_EXISTS));
    CHECK_EQ(makeFolder(base + L"\\missing\\child"),
             static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));

    std::vector<FileInfo> entries;
    CHECK_EQ(listFolder(base + L"\\empty", entries), 0ul);
    CHECK_EQ(entries.size(), size_t(0)); // no "." or ".."
    CHECK_EQ(listFolder(base + L"\\missing", entries),
             static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));

    CHECK_EQ(makeFolder(base + L"\\list"), 0ul);
    CHECK_EQ(makeFolder(base + L"\\list\\Sub"), 0ul);
    CHECK(writeFile(base + L"\\list\\A.gau", "12345"));
    entries.clear();
    CHECK_EQ(listFolder(base + L"\\list\\", entries), 0ul); // a trailing separator is fine
    CHECK_EQ(entries.size(), size_t(2));
    for (const FileInfo& e : entries) {
        CHECK_EQ(e.isDir, e.name == L"Sub");
        if (e.name == L"A.gau")
            CHECK_EQ(e.size, 5ull);
    }

    // The same folder under another spelling is the same folder.
    const std::wstring identity = folderIdentity(base + L"\\list");
    CHECK(!identity.empty());
    CHECK_EQ(folderIdentity(upper(base + L"\\list")), identity);
    CHECK_EQ(folderIdentity(base + L"\\list\\Sub\\.."), identity);
    CHECK(folderIdentity(base + L"\\list\\Sub") != identity);
    CHECK_EQ(folderIdentity(base + L"\\list\\A.gau"), std::wstring()); // a file
    CHECK_EQ(folderIdentity(base + L"\\missing"), std::wstring());
}

void testEntries() {
    section = "entries";
    const std::wstring file = base + L"\\Entries\\Cessna172.GAU";
    CHECK_EQ(makeFolder(base + L"\\Entries"), 0ul);
    CHECK(writeFile(file, std::string(70000, 'x')));

    FileInfo info;
    CHECK_EQ(findEntry(upper(base) + L"\\entries\\cessna172.gau", info), 0ul);
    CHECK_EQ(info.name, std::wstring(L"Cessna172.GAU")); // spelling on disk
    CHECK_EQ(info.size, 70000ull);
    CHECK(!info.isDir && !info.readOnly && !info.hidden);

    CHECK_EQ(findEntry(base + L"\\entries", info), 0ul);
    CHECK_EQ(info.name, std::wstring(L"Entries"));
    CHECK(info.isDir);

    CHECK_EQ(findEntry(L"C:\\", info), 0ul); // a root has no entry of its own
    CHECK(info.isDir);

    CHECK_EQ(findEntry(base + L"\\Entries\\nothing.gau", info),
             static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    CHECK_EQ(findEntry(base + L"\\nothing\\nothing.gau", info),
             static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
    // A name from a panel line is looked up as written: what the system's
    // search takes for wildcards finds no other entry.
    for (const wchar_t* name :
         {L"*", L"*.GAU", L"Cessna?72.GAU", L"Cessna<", L"Cessna172.GA>", L"Cessna172\"GAU"}) {
        info = FileInfo{};
        const unsigned long err = findEntry(base + L"\\Entries\\" + name, info);
        check(err != 0 && info.name.empty(), "wildcards match nothing", __LINE__,
              narrow(name) + " found " + narrow(info.name));
    }

    section = "attributes";
    CHECK(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN));
    CHECK_EQ(setAttributes(file, 1), 0ul); // read-only added, hidden kept
    CHECK_EQ(findEntry(file, info), 0ul);
    CHECK(info.readOnly && info.hidden);
    CHECK_EQ(removeFile(file), static_cast<unsigned long>(ERROR_ACCESS_DENIED));
    CHECK(exists(file));
    CHECK_EQ(setAttributes(file, 0), 0ul); // every bit cleared
    CHECK_EQ(findEntry(file, info), 0ul);
    // Wine reports every file as archived, so that bit goes unchecked.
    CHECK(!info.readOnly && !info.hidden && !info.system);
    CHECK_EQ(removeFile(file), 0ul);
    CHECK(!exists(file));
    CHECK_EQ(removeFile(file), static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    CHECK_EQ(setAttributes(file, 1), static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
}

void testReading() {
    section = "reading";
    std::string content;
    for (int i = 0; i < 200000; ++i)
        content += static_cast<char>('a' + i % 26);
    const std::wstring file = base + L"\\read.cfg";
    CHECK(writeFile(file, content));

    std::intptr_t handle = 0;
    CHECK_EQ(openForReading(base + L"\\nothing.cfg", handle),
             static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    CHECK_EQ(static_cast<long long>(handle), -1ll);
    closeFile(handle); // closing "no handle" is harmless

    CHECK_EQ(openForReading(file, handle), 0ul);
    std::string got;
    std::vector<char> buffer(65536);
    unsigned long error = 0;
    long long n = 0;
    int reads = 0;
    while ((n = readSome(handle, buffer.data(), static_cast<long long>(buffer.size()), error)) >
               0 &&
           ++reads < 100)
        got.append(buffer.data(), static_cast<size_t>(n));
    CHECK_EQ(n, 0ll); // the end
    CHECK(got == content);
    CHECK_EQ(rewindFile(handle), 0ul);
    CHECK_EQ(readSome(handle, buffer.data(), 3, error), 3ll);
    CHECK_EQ(std::string(buffer.data(), 3), std::string("abc"));
    closeFile(handle);

    // A file another program writes to can still be read.
    const HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    CHECK(writer != INVALID_HANDLE_VALUE);
    CHECK_EQ(openForReading(file, handle), 0ul);
    closeFile(handle);
    CloseHandle(writer);
}

void testMessages() {
    section = "messages";
    const std::wstring text = systemMessage(ERROR_FILE_NOT_FOUND);
    CHECK(!text.empty() && text.find(L"Error ") != 0);
    CHECK(text.back() != L'.' && text.back() != L'\n' && text.back() != L'\r');
    CHECK_EQ(systemMessage(0x2000FFFFul), std::wstring(L"Error 536936447")); // no such message
}

void testCopy() {
    section = "copy";
    const std::wstring src = base + L"\\src";
    const std::wstring dst = base + L"\\dst";
    CHECK_EQ(makeFolder(src), 0ul);
    CHECK_EQ(makeFolder(dst), 0ul);
    const std::string newer(150000, 'N'); // more than one copy buffer
    CHECK(writeFile(src + L"\\Radio.gau", newer));
    CHECK(setLastWrite(src + L"\\Radio.gau", 130000000000000000ull));

    // Replacing an older copy: the new bytes and time, nothing else left.
    CHECK(writeFile(dst + L"\\Radio.gau", "older"));
    CHECK_EQ(copyReplacing(src + L"\\Radio.gau", dst, L"Radio.gau", -1, 0), 0ul);
    CHECK(readWhole(dst + L"\\Radio.gau") == newer);
    CHECK_EQ(lastWrite(dst + L"\\Radio.gau"), 130000000000000000ull);
    CHECK(names(dst) == std::vector<std::wstring>{L"Radio.gau"});

    // A read-only older copy is replaced too.
    CHECK(writeFile(dst + L"\\Radio.gau", "older"));
    CHECK(SetFileAttributesW((dst + L"\\Radio.gau").c_str(), FILE_ATTRIBUTE_READONLY));
    CHECK_EQ(copyReplacing(src + L"\\Radio.gau", dst, L"Radio.gau", -1, 0), 0ul);
    CHECK(readWhole(dst + L"\\Radio.gau") == newer);

    // A copy that fails part way, in the first buffer or a later one, leaves
    // the older file whole, read-only as it was, and no partial file.
    for (const long long failAfter : {0ll, 3ll, 100000ll}) {
        CHECK(SetFileAttributesW((dst + L"\\Radio.gau").c_str(), FILE_ATTRIBUTE_NORMAL));
        CHECK(writeFile(dst + L"\\Radio.gau", "older"));
        CHECK(SetFileAttributesW((dst + L"\\Radio.gau").c_str(), FILE_ATTRIBUTE_READONLY));
        CHECK_EQ(copyReplacing(src + L"\\Radio.gau", dst, L"Radio.gau", failAfter, ERROR_DISK_FULL),
                 static_cast<unsigned long>(ERROR_DISK_FULL));
        CHECK_EQ(readWhole(dst + L"\\Radio.gau"), std::string("older"));
        CHECK((GetFileAttributesW((dst + L"\\Radio.gau").c_str()) & FILE_ATTRIBUTE_READONLY) != 0);
        CHECK(names(dst) == std::vector<std::wstring>{L"Radio.gau"});
    }

    // The system refuses the replacement while another program holds the
    // older copy open: it stays whole and read-only.
    const HANDLE holder = CreateFileW((dst + L"\\Radio.gau").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    CHECK(holder != INVALID_HANDLE_VALUE);
    const unsigned long refused = copyReplacing(src + L"\\Radio.gau", dst, L"Radio.gau", -1, 0);
    CloseHandle(holder);
    check(refused == ERROR_SHARING_VIOLATION || refused == ERROR_ACCESS_DENIED,
          "a held older copy is not replaced", __LINE__, std::to_string(refused));
    CHECK_EQ(readWhole(dst + L"\\Radio.gau"), std::string("older"));
    CHECK((GetFileAttributesW((dst + L"\\Radio.gau").c_str()) & FILE_ATTRIBUTE_READONLY) != 0);
    CHECK(names(dst) == std::vector<std::wstring>{L"Radio.gau"});

    // Failures the system reports, with its own codes.
    CHECK_EQ(copyReplacing(src + L"\\Nothing.gau", dst, L"Radio.gau", -1, 0),
             static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    CHECK_EQ(readWhole(dst + L"\\Radio.gau"), std::string("older"));
    CHECK_EQ(copyReplacing(src + L"\\Radio.gau", base + L"\\nothing", L"Radio.gau", -1, 0),
             static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));

    // Without replacing: an existing file, read-only or not, stays as it is
    // and nothing else is left; a new name is copied.
    CHECK_EQ(copyReplacing(src + L"\\Radio.gau", dst, L"Radio.gau", -1, 0, false),
             static_cast<unsigned long>(ERROR_ALREADY_EXISTS));
    CHECK_EQ(readWhole(dst + L"\\Radio.gau"), std::string("older"));
    CHECK((GetFileAttributesW((dst + L"\\Radio.gau").c_str()) & FILE_ATTRIBUTE_READONLY) != 0);
    CHECK(names(dst) == std::vector<std::wstring>{L"Radio.gau"});
    CHECK_EQ(copyReplacing(src + L"\\Radio.gau", dst, L"Radio2.gau", -1, 0, false), 0ul);
    CHECK(readWhole(dst + L"\\Radio2.gau") == newer);
}

bool sameIdentity(const FileIdentity& a, const FileIdentity& b) {
    return a.volume == b.volume && a.index == b.index && a.size == b.size &&
           a.lastWrite == b.lastWrite;
}

// What tells a gauge file as it was copied from one changed or replaced
// since: the same file under another spelling is the same; a write, a
// new time or another file moved over its name is not.
void testIdentity() {
    section = "file identity";
    const std::wstring folder = base + L"\\identity";
    const std::wstring file = folder + L"\\Radio.gau";
    CHECK_EQ(makeFolder(folder), 0ul);
    CHECK(writeFile(file, "12345"));
    CHECK(setLastWrite(file, 130000000000000000ull));

    FileIdentity first;
    CHECK_EQ(fileIdentity(file, first), 0ul);
    CHECK_EQ(first.size, 5ll);
    CHECK_EQ(first.lastWrite, 130000000000000000ll);
    CHECK(first.index != 0);
    FileIdentity again;
    CHECK_EQ(fileIdentity(upper(file), again), 0ul);
    CHECK(sameIdentity(first, again));

    // The copy reports the identity of what it read.
    FileIdentity copied;
    CHECK_EQ(copyReplacing(file, folder, L"Copy.gau", -1, 0, true, &copied), 0ul);
    CHECK(sameIdentity(copied, first));
    CHECK_EQ(fileIdentity(folder + L"\\Copy.gau", again), 0ul);
    CHECK(again.index != first.index);

    // Same size, other bytes and time: the time tells.
    CHECK(writeFile(file, "54321"));
    CHECK(setLastWrite(file, 130000000010000000ull));
    CHECK_EQ(fileIdentity(file, again), 0ul);
    CHECK(again.index == first.index && again.lastWrite != first.lastWrite);

    // Another file of the same size and time moved over the name: the index
    // tells.
    CHECK_EQ(fileIdentity(file, first), 0ul);
    CHECK(writeFile(folder + L"\\Other.gau", "abcde"));
    CHECK(setLastWrite(folder + L"\\Other.gau", 130000000010000000ull));
    CHECK(MoveFileExW((folder + L"\\Other.gau").c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING));
    CHECK_EQ(fileIdentity(file, again), 0ul);
    CHECK(again.size == first.size && again.lastWrite == first.lastWrite);
    CHECK(again.index != first.index);

    CHECK_EQ(fileIdentity(folder + L"\\Nothing.gau", again),
             static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
}

// A file written whole under a temporary name, then given its own.
void testNewFiles() {
    section = "new files";
    const std::wstring folder = base + L"\\new " + std::wstring(250, L'N'); // past MAX_PATH
    const std::wstring target = folder + L"\\MISSINGGAUGES.TXT";
    CHECK_EQ(makeFolder(folder), 0ul);
    for (const char* text : {"first\r\n", "second\r\n"}) {
        std::intptr_t handle = -1;
        std::wstring temp;
        CHECK_EQ(createTempFile(folder, handle, temp), 0ul);
        const std::wstring name = temp.substr(temp.find_last_of(L'\\') + 1);
        check(name.size() == 16 && name.rfind(L"~bsw", 0) == 0 && name.substr(12) == L".tmp",
              "a short temporary name", __LINE__, narrow(name));
        CHECK((GetFileAttributesW(temp.c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0);
        CHECK_EQ(writeAll(handle, text, static_cast<long long>(std::string(text).size())), 0ul);
        CHECK_EQ(commitTempFile(handle, temp, target), 0ul);
        CHECK_EQ(handle, std::intptr_t(-1));
        CHECK_EQ(readWhole(target), std::string(text));
        CHECK(names(folder) == std::vector<std::wstring>{L"MISSINGGAUGES.TXT"});
    }
    FileInfo info;
    CHECK_EQ(findEntry(target, info), 0ul);
    CHECK(!info.hidden);

    // Without replacing, the file there stays and so does the temporary one
    // (its owner removes it).
    std::intptr_t handle = -1;
    std::wstring temp;
    CHECK_EQ(createTempFile(folder, handle, temp), 0ul);
    CHECK_EQ(writeAll(handle, "third", 5), 0ul);
    CHECK_EQ(commitTempFile(handle, temp, target, false),
             static_cast<unsigned long>(ERROR_ALREADY_EXISTS));
    CHECK_EQ(readWhole(target), std::string("second\r\n"));
    CHECK_EQ(removeFile(temp), 0ul);
    CHECK(names(folder) == std::vector<std::wstring>{L"MISSINGGAUGES.TXT"});

    CHECK_EQ(createTempFile(base + L"\\nothing", handle, temp),
             static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
    CHECK_EQ(handle, std::intptr_t(-1));
}

// A file only added to: created when missing, each write at its end.
void testAppending() {
    const std::wstring path = base + L"\\append.txt";
    for (const char* text : {"one\r\n", "two\r\n"}) {
        std::intptr_t handle = -1;
        CHECK_EQ(openForAppending(path, handle), 0ul);
        CHECK_EQ(writeAll(handle, text, 5), 0ul);
        closeFile(handle);
    }
    CHECK_EQ(readWhole(path), std::string("one\r\ntwo\r\n"));
    std::intptr_t handle = -1;
    CHECK(openForAppending(base + L"\\nothing\\append.txt", handle) != 0ul);
    CHECK_EQ(handle, std::intptr_t(-1));
}

// Names the wide API must carry whole: each goes through copy, lookup in
// another case, listing, reading and delete.
void testNames() {
    struct Row {
        const char* name;
        std::wstring file;
    } rows[] = {
        {"plain", L"Cessna.gau"},
        {"spaces", L"Old Radio Stack 2.gau"},
        {"non-ASCII", L"\u00dcberflug \u00c6\u00d8\u00c5 \u00f1 \u65e5\u672c \u2708.gau"},
        {"250 characters", std::wstring(246, L'L') + L".gau"},
    };
    CHECK_EQ(makeFolder(base + L"\\names"), 0ul);
    for (const Row& row : rows) {
        section = row.name;
        // Also a folder of that name, so that the long row's paths pass
        // MAX_PATH, and a target name that differs from the source's.
        const std::wstring folder = base + L"\\names\\" + row.file.substr(0, row.file.size() - 4);
        const std::wstring source = base + L"\\names\\" + row.file;
        CHECK_EQ(makeFolder(folder), 0ul);
        CHECK(writeFile(source, row.name));
        CHECK_EQ(copyReplacing(source, folder, row.file, -1, 0), 0ul);
        const std::wstring copy = folder + L"\\" + row.file;
        CHECK_EQ(readWhole(copy), std::string(row.name));

        FileInfo info;
        CHECK_EQ(findEntry(upper(copy), info), 0ul);
        CHECK_EQ(info.name, row.file);
        CHECK(names(folder) == std::vector<std::wstring>{row.file});
        CHECK(!folderIdentity(folder).empty());

        std::intptr_t handle = -1;
        CHECK_EQ(openForReading(copy, handle), 0ul);
        char buffer[64];
        unsigned long error = 0;
        CHECK_EQ(readSome(handle, buffer, sizeof buffer, error),
                 static_cast<long long>(std::string(row.name).size()));
        closeFile(handle);

        CHECK_EQ(setAttributes(copy, 1), 0ul);
        CHECK_EQ(setAttributes(copy, 0), 0ul);
        CHECK_EQ(removeFile(copy), 0ul);
        CHECK_EQ(findEntry(copy, info), static_cast<unsigned long>(ERROR_FILE_NOT_FOUND));
    }
}

// ---------------------------------------------------------------- editor

void testEditor(const std::wstring& self) {
    section = "editor";
    // The stand-in takes Notepad's place in the system folder; a decoy of
    // the same name waits in the current folder, which must not be searched.
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring notepad = std::wstring(system, n) + L"\\notepad.exe";
    const std::wstring standin = self.substr(0, self.find_last_of(L'\\')) + L"\\editor_standin.exe";
    CHECK(CopyFileW(standin.c_str(), notepad.c_str(), FALSE));
    const std::wstring here = base + L"\\current";
    CHECK_EQ(makeFolder(here), 0ul);
    CHECK(CopyFileW(standin.c_str(), (here + L"\\notepad.exe").c_str(), FALSE));
    CHECK(SetCurrentDirectoryW(here.c_str()));

    const std::wstring log = base + L"\\editor.log";
    CHECK(SetEnvironmentVariableW(L"BRIMSTOW_EDITOR_LOG", log.c_str()));
    const std::wstring folder = base + L"\\Missing & found ^ 100% !done! %PATH%";
    const std::wstring path = folder + L"\\MISSINGGAUGES.TXT";
    CHECK_EQ(makeFolder(folder), 0ul);
    CHECK(writeFile(path, "report"));

    CHECK(sameText(notepadProgram(), notepad));
    int parts = 0;
    wchar_t** parsed = CommandLineToArgvW(notepadCommandLine(notepad, path).c_str(), &parts);
    CHECK(parsed && parts == 2 && parsed[0] == notepad && parsed[1] == path);
    LocalFree(parsed);

    CHECK_EQ(startNotepad(path), 0ul);
    // Waits for the stand-in's log by count: it is written whole once.
    std::string raw;
    for (int i = 0; i < 600 && !exists(log); ++i)
        Sleep(100);
    raw = readWhole(log);
    CHECK(exists(log));
    const std::wstring text(reinterpret_cast<const wchar_t*>(raw.data()),
                            raw.size() / sizeof(wchar_t));
    const size_t cut = text.find(L'\n');
    CHECK(cut != std::wstring::npos);
    const std::wstring started = text.substr(0, cut);
    const std::wstring line = cut == std::wstring::npos ? L"" : text.substr(cut + 1);
    check(sameText(started, notepad), "the system's Notepad is started", __LINE__, narrow(started));

    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(line.c_str(), &argc);
    check(argv && argc == 2, "the path is one argument", __LINE__, narrow(line));
    if (argv && argc == 2)
        CHECK_EQ(std::wstring(argv[1]), path);
    LocalFree(argv);
    SetCurrentDirectoryW(base.c_str());
}

// ---------------------------------------------------------------- console

// This program again, in a role of its own (below), with the standard
// streams `streams` when given; its exit code.
DWORD runSelf(const std::wstring& self, const wchar_t* role, DWORD flags,
              const HANDLE* streams = nullptr) {
    std::wstring line = L"\"" + self + L"\" --console-child " + role;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (streams) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = streams[0];
        startup.hStdOutput = streams[1];
        startup.hStdError = streams[2];
    }
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, streams != nullptr, flags,
                        nullptr, nullptr, &startup, &process))
        return 1000 + GetLastError();
    DWORD code = 999;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 998);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

constexpr DWORD kAttached = 1;  // attachParentConsole() said so
constexpr DWORD kFallback = 2;  // stderrConsoleColumns() gave the fallback
constexpr DWORD kReported = 16; // the child ran to its end

// The roles. "attach" is the command: started without a console, as a
// windowed program is, it attaches to its parent's and writes a line to
// each stream. "relay-console" is a parent with a console of its own,
// "relay-none" one without; each starts "attach" with the streams it was
// given.
int consoleChild(const std::wstring& self, const std::wstring& role) {
    if (role == L"attach") {
        DWORD result = kReported;
        if (attachParentConsole())
            result |= kAttached;
        if (stderrConsoleColumns(77) == 77)
            result |= kFallback;
        std::fputs("to standard output\n", stdout);
        std::fputs("to standard error\n", stderr);
        std::fflush(stdout);
        std::fflush(stderr);
        return static_cast<int>(result);
    }
    const HANDLE streams[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                              GetStdHandle(STD_ERROR_HANDLE)};
    return static_cast<int>(runSelf(self, L"attach", DETACHED_PROCESS, streams));
}

HANDLE inheritable(const std::wstring& path, DWORD access) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_ALWAYS, 0, nullptr);
}

// A command run with its streams redirected, from a parent with a console
// or without one. The streams stay where they lead: attaching changes none.
// (Wine's C runtime cannot reopen a stream that never had a descriptor, so
// streams left to the console are not tried here.)
void testConsole(const std::wstring& self) {
    section = "console";
    struct Row {
        const char* name;
        const wchar_t* parent;
        DWORD flags;
        DWORD expected;
    } rows[] = {
        {"parent with a console", L"relay-console", CREATE_NEW_CONSOLE,
         kReported | kAttached | kFallback},
        {"parent without a console", L"relay-none", DETACHED_PROCESS, kReported | kFallback},
    };
    for (const Row& row : rows) {
        const std::wstring in = base + L"\\in.txt", out = base + L"\\out.txt",
                           err = base + L"\\err.txt";
        DeleteFileW(out.c_str());
        DeleteFileW(err.c_str());
        const HANDLE streams[] = {inheritable(in, GENERIC_READ), inheritable(out, GENERIC_WRITE),
                                  inheritable(err, GENERIC_WRITE)};
        const DWORD code = runSelf(self, row.parent, row.flags, streams);
        for (const HANDLE h : streams)
            CloseHandle(h);
        check(code == row.expected, row.name, __LINE__,
              std::to_string(code) + " != " + std::to_string(row.expected));
        check(readWhole(out) == "to standard output\r\n", row.name, __LINE__, readWhole(out));
        check(readWhole(err) == "to standard error\r\n", row.name, __LINE__, readWhole(err));
    }
}

// ---------------------------------------------------------------- resources

// The executable's icon and version information, built into a program of
// their own beside this one.
void testResources(const std::wstring& self) {
    section = "version information";
    const std::wstring exe = self.substr(0, self.find_last_of(L'\\')) + L"\\brimstow_resources.exe";
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    CHECK(size > 0);
    std::vector<char> data(size);
    CHECK(GetFileVersionInfoW(exe.c_str(), 0, size, data.data()));
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        CHECK_EQ(fixed->dwFileVersionMS,
                 static_cast<DWORD>(MAKELONG(BRIMSTOW_VERSION_MINOR, BRIMSTOW_VERSION_MAJOR)));
        CHECK_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
        CHECK_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    } else {
        check(false, "fixed version information", __LINE__);
    }
    const std::wstring version =
        std::to_wstring(BRIMSTOW_VERSION_MAJOR) + L"." + std::to_wstring(BRIMSTOW_VERSION_MINOR);
    const std::pair<const wchar_t*, std::wstring> strings[] = {
        {L"ProductName", L"Brimstow"},
        {L"FileVersion", version},
        {L"ProductVersion", version},
        {L"OriginalFilename", L"brimstow.exe"},
    };
    for (const auto& [name, expected] : strings) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        std::wstring got;
        if (VerQueryValueW(data.data(), query.c_str(), &value, &length) && length > 0)
            got = static_cast<const wchar_t*>(value);
        check(got == expected, narrow(name).c_str(), __LINE__, show(got));
    }

    section = "icon";
    CHECK_EQ(ExtractIconExW(exe.c_str(), -1, nullptr, nullptr, 0), 1u);
    const HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    CHECK(module != nullptr);
    for (const int pixels : {16, 32, 48, 256}) {
        const HANDLE icon =
            LoadImageW(module, L"IDI_ICON1", IMAGE_ICON, pixels, pixels, LR_DEFAULTCOLOR);
        ICONINFO info{};
        BITMAP bitmap{};
        const bool ok = icon && GetIconInfo(static_cast<HICON>(icon), &info) &&
                        GetObjectW(info.hbmColor, sizeof bitmap, &bitmap) &&
                        bitmap.bmWidth == pixels;
        check(ok, "icon of that size", __LINE__, std::to_string(pixels));
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
        if (info.hbmMask)
            DeleteObject(info.hbmMask);
        if (icon)
            DestroyIcon(static_cast<HICON>(icon));
    }
    if (module)
        FreeLibrary(module);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t program[MAX_PATH];
    const std::wstring self(program, GetModuleFileNameW(nullptr, program, MAX_PATH));
    if (argc == 3 && std::wstring(argv[1]) == L"--console-child")
        return consoleChild(self, argv[2]);

    wchar_t temp[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    base = std::wstring(temp, n) + L"brimstow-win32-" + std::to_wstring(GetCurrentProcessId());
    if (makeFolder(base) != 0) {
        std::printf("cannot make the test folder %s\n", narrow(base).c_str());
        return 1;
    }

    testRegistry();
    testDrives();
    testFolders();
    testEntries();
    testReading();
    testMessages();
    testCopy();
    testAppending();
    testNewFiles();
    testIdentity();
    testNames();
    testEditor(self);
    testConsole(self);
    testResources(self);

    SetCurrentDirectoryW(temp);
    removeTree(base);
    section = "clean-up";
    CHECK(!exists(base));

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
