#pragma once

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

// The process's standard streams as the command line uses them: text goes
// out as UTF-8 (the console's code page is set to it on Windows), and the one
// question reads a line from standard input.
namespace console::terminal {

bool stdinIsTerminal();
bool stderrIsTerminal();
// Columns of the terminal on standard error; 80 when it cannot be told.
int stderrColumns();
// What takes standard error's cursor back to the start of its line and
// blanks the `width` characters shown there: the terminal's erase sequence,
// or spaces where the console would print that sequence as text.
QString eraseLine(qsizetype width);

// `text` with every control character (C0 but tab and line feed, DEL, C1,
// also as a name's raw byte)
// shown as "?", as ls shows names on a terminal: a file name holding an
// escape sequence must not drive the terminal.
QString printable(const QString& text);

// Text for people: on a terminal its control characters are shown as
// printable() does (tab and line feed stay the lines' own); into a pipe or a
// file it goes as it is, so --json and scripts get every byte.
void writeOut(const QString& text);
void writeErr(const QString& text);
// The system's error number of the first write to standard output that did
// not go through whole (a full disk, a pipe closed early), or 0.
int outputError();
// The progress line: `control` (eraseLine's) reaches the terminal as it is,
// `text` as printable() shows it, tab and line feed included.
void writeProgress(const QString& control, const QString& text);
// One line of standard input without its line end; false at its end.
bool readLine(QString& line);

// Standard output for a long listing: the same bytes as writeOut() of the
// whole text, made as the text comes and written a buffer at a time, so
// that a listing of 20,000 gauges (or their 60 MB as JSON) is never held
// whole, as text or as bytes. The buffer is written only where lineDone()
// says the text may be cut, so no character is ever split; flush() and the
// destructor write the rest. A text that goes out many times (a panel file
// in every gauge's list) is made once with encoded() and given with put().
class Output {
public:
    Output();
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    Output& operator<<(QStringView text) {
        append(text);
        return *this;
    }
    // ASCII: the listing's own words and punctuation.
    Output& operator<<(QLatin1StringView ascii) {
        buffer_ += QByteArrayView(ascii.data(), ascii.size());
        return *this;
    }
    Output& operator<<(char16_t ascii) {
        buffer_ += char(ascii);
        return *this;
    }
    // In decimal, as QString::number writes it.
    Output& operator<<(qint64 number) {
        buffer_ += QByteArray::number(number);
        return *this;
    }

    // `text` in the bytes this output gives it.
    QByteArray encoded(QStringView text) const;
    Output& put(QByteArrayView encodedText) {
        buffer_ += encodedText;
        return *this;
    }

    // A place between two lines: writes the buffer once it is full.
    void lineDone() {
        if (buffer_.size() >= kChunk)
            flush();
    }
    void flush();

private:
    void append(QStringView text);

    static constexpr qsizetype kChunk = 64 * 1024;
    const bool terminal_;
    QStringEncoder utf8_;
    QByteArray buffer_;
};

} // namespace console::terminal
