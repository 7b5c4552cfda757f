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

void writeOut(const QString& text);
void writeErr(const QString& text);
// One line of standard input without its line end; false at its end.
bool readLine(QString& line);

} // namespace console::terminal
