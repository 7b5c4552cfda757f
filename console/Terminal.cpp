#include "Terminal.h"

#include "platform/core/FileSystem.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include "platform/win32/Win32Console.h"

#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace console::terminal {
namespace {

// Paths go out in their bytes on disk, so a script can use them.
void write(std::FILE* stream, const QString& text) {
#ifdef _WIN32
    const QByteArray bytes = text.toUtf8();
#else
    const QByteArray bytes = platform::fs::toNative(text);
#endif
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

#ifdef _WIN32
bool stdinIsTerminal() {
    return _isatty(_fileno(stdin)) != 0;
}
bool stderrIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}
int stderrColumns() {
    return platform::win32::stderrConsoleColumns(80);
}
#else
bool stdinIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}
bool stderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}
int stderrColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}
#endif

void writeOut(const QString& text) {
    write(stdout, text);
}

void writeErr(const QString& text) {
    write(stderr, text);
}

bool readLine(QString& line) {
    std::string bytes;
    int c = 0;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        bytes.push_back(char(c));
    if (c == EOF && bytes.empty())
        return false;
    if (!bytes.empty() && bytes.back() == '\r')
        bytes.pop_back();
    line = QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size()));
    return true;
}

} // namespace console::terminal
