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

QString printable(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // A name's byte that is not UTF-8 is kept as U+DC80 + byte: a C1
        // byte among them is a control character as well.
        if ((u < 0x20 && u != u'\t' && u != u'\n') || u == 0x7f || (u >= 0x80 && u < 0xa0) ||
            (u >= 0xdc80 && u < 0xdca0))
            c = u'?';
    }
    return out;
}

void writeOut(const QString& text) {
    static const bool terminal = platform::process::stdoutIsTerminal();
    write(stdout, terminal ? printable(text) : text);
}

Output::Output() {
    buffer_.reserve(kChunk + kChunk / 4);
}

Output::~Output() {
    flush();
}

Output& Output::operator<<(qint64 number) {
    buffer_ += QString::number(number);
    return *this;
}

void Output::flush() {
    if (buffer_.isEmpty())
        return;
    writeOut(buffer_);
    buffer_.resize(0);
}

void writeErr(const QString& text) {
    static const bool terminal = platform::process::stderrIsTerminal();
    write(stderr, terminal ? printable(text) : text);
}

void writeProgress(const QString& control, const QString& text) {
    QString line = printable(text);
    line.replace(u'\t', u'?').replace(u'\n', u'?');
    write(stderr, control + line);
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
