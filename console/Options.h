#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

// Every option of Brimstow's command line, each declared once: the parser,
// --help (and so the manual page made from it), and the refusal of an option
// given to a command that does not take it all read this table.
namespace console {

struct Option {
    QStringList names; // as QCommandLineOption takes them: {"h", "help"}
    QString valueName; // "DIR" for an option with a value; "" for a switch
    QString help;      // without the "scan, find: " that --help puts first
    // The commands that take it, in the order of commandNames().
    QStringList commands;
    // Taken without a command too, by the window (--help, --prefix).
    bool window = false;
    // The option that cannot be given with this one, or "".
    QString excludes;

    // The long name: "help" of {"h", "help"}.
    QString name() const { return names.constLast(); }
    // A value that names a folder: an empty one would stand for the current
    // folder without the user meaning it.
    bool takesFolder() const { return valueName == QLatin1String("DIR"); }
};

// The commands, in the order --help lists them.
const QStringList& commandNames();

// The options in the order --help lists them (those this system has: no
// --prefix where there is no Wine prefix).
const QList<Option>& options();

// The option of long name `name`, or nullptr.
const Option* optionNamed(const QString& name);

// Adds every option to `parser`, its help prefixed by the commands that take
// it when that is not all of them.
void addOptions(QCommandLineParser& parser);

// The usage error of `command` given the options the parser read: an option
// it does not take, an empty folder, two options that exclude each other; ""
// when there is none.
QString refusal(const QCommandLineParser& parser, const QString& command);

// The commands (in commandNames() order) that take `option` (its long name);
// all of them for one that every command takes or that none declares.
QStringList commandsTaking(const QString& option);

} // namespace console
