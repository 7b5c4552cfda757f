#include "Terminal.h"

#include "platform/core/FileSystem.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include "platform/win32/Win32Console.h"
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
// _isatty is true for any character device, NUL among them: only a console
// has a console mode.
bool stdinIsTerminal() {
    return platform::win32::stdinIsConsole();
}
bool stderrIsTerminal() {
    return platform::win32::stderrIsConsole();
}
int stderrColumns() {
    return platform::win32::stderrConsoleColumns(80);
}
QString eraseLine(qsizetype width) {
    if (platform::win32::stderrTakesEscapes())
        return QStringLiteral("\r\x1b[K");
    return QLatin1Char('\r') + QString(width, QLatin1Char(' ')) + QLatin1Char('\r');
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
QString eraseLine(qsizetype) {
    return QStringLiteral("\r\x1b[K");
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
