/*
 * Answers for the process through POSIX calls, with the allocator calls compiled in for glibc
 * alone. Arguments are decoded by fs::fromNative() and stream text is encoded by fs::toNative(),
 * so a path passed in bytes that are not UTF-8 is printed in the same bytes.
 */
#include "Process.h"

#include "FileSystem.h"

#include <sys/ioctl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

namespace platform::process {

QStringList earlyArguments(int argc, char* argv[]) {
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(fs::fromNative(QByteArray(argv[i])));
    return list;
}

QStringList arguments(int argc, char* argv[]) {
    return earlyArguments(argc, argv);
}

void attachParentConsole() {}

bool stdinIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

bool stdoutIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

bool stderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

bool stderrTakesEscapes() {
    return true;
}

int stderrColumns(int fallback) {
    winsize size{};
    // A terminal can answer the call and still report 0 columns, so a zero width takes the
    // fallback too.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return fallback;
}

QByteArray streamBytes(const QString& text) {
    return fs::toNative(text);
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void holdAllocatorThresholds() {
#if defined(__GLIBC__)
    // The C library's own starting values; setting them at all is what
    // keeps them from moving.
    constexpr int kThreshold = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kThreshold);
    mallopt(M_TRIM_THRESHOLD, kThreshold);
#endif
}

} // namespace platform::process
