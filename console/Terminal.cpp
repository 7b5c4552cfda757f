#include "Terminal.h"

#include "platform/core/Process.h"

#include <cstdio>
#include <string>

namespace console::terminal {
namespace {

// Paths go out in their bytes on disk, so a script can use them.
void write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = platform::process::streamBytes(text);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

bool stdinIsTerminal() {
    return platform::process::stdinIsTerminal();
}

bool stderrIsTerminal() {
    return platform::process::stderrIsTerminal();
}

int stderrColumns() {
    return platform::process::stderrColumns(80);
}

QString eraseLine(qsizetype width) {
    if (platform::process::stderrTakesEscapes())
        return QStringLiteral("\r\x1b[K");
    return QLatin1Char('\r') + QString(width, QLatin1Char(' ')) + QLatin1Char('\r');
}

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
