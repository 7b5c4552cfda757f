#pragma once

#include <QString>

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
// The progress line: `control` (eraseLine's) reaches the terminal as it is,
// `text` as printable() shows it, tab and line feed included.
void writeProgress(const QString& control, const QString& text);
// One line of standard input without its line end; false at its end.
bool readLine(QString& line);

} // namespace console::terminal
