#include "Terminal.h"

#include "platform/core/Process.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

namespace console::terminal {
namespace {

int g_outputError = 0;

void writeBytes(std::FILE* stream, QByteArrayView bytes) {
    errno = 0;
    // An empty text has no bytes to point at, and fwrite may not be given none.
    const bool whole = bytes.isEmpty() || std::fwrite(bytes.data(), 1, size_t(bytes.size()),
                                                      stream) == size_t(bytes.size());
    if ((std::fflush(stream) != 0 || !whole) && stream == stdout && g_outputError == 0)
        g_outputError = errno != 0 ? errno : EIO;
}

// Paths go out in their bytes on disk, so a script can use them.
void write(std::FILE* stream, const QString& text) {
    writeBytes(stream, platform::process::streamBytes(text));
}

bool stdoutIsTerminal() {
    static const bool terminal = platform::process::stdoutIsTerminal();
    return terminal;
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
    write(stdout, stdoutIsTerminal() ? printable(text) : text);
}

Output::Output()
    : terminal_(stdoutIsTerminal()),
      utf8_(QStringEncoder::Utf8, QStringConverter::Flag::Stateless) {
    buffer_.reserve(kChunk + kChunk / 2);
}

Output::~Output() {
    flush();
}

QByteArray Output::encoded(QStringView text) const {
    const QString whole = text.toString();
    return platform::process::streamBytes(terminal_ ? printable(whole) : whole);
}

void Output::append(QStringView text) {
    // Into a pipe or a file, a text without surrogates (no name's kept
    // bytes, no characters beyond U+FFFF) is its UTF-8 on every system:
    // encoded straight into the buffer.
    const bool plain =
        std::none_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
    if (terminal_ || !plain) {
        buffer_ += encoded(text);
        return;
    }
    const qsizetype at = buffer_.size();
    buffer_.resize(at + utf8_.requiredSpace(text.size()));
    const char* end = utf8_.appendToBuffer(buffer_.data() + at, text);
    buffer_.resize(end - buffer_.constData());
}

void Output::flush() {
    if (buffer_.isEmpty())
        return;
    writeBytes(stdout, buffer_);
    buffer_.resize(0);
}

int outputError() {
    return g_outputError;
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
