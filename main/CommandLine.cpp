/*
 * Builds one QCommandLineParser out of the console's options and the GUI toolkit's, then sorts
 * what it finds into a command, an error text and the options set. The constructor must register
 * the options before parse() runs; parse() fills command_ and error_, which the accessors and
 * usageErrorText() read afterwards. It can run again on the same object, as main() does for the
 * window. The help text joins the parser's option list with the console's command list and with
 * paragraphs that depend on whether Wine prefixes exist here.
 */
#include "CommandLine.h"

#include "console/Console.h"
#include "console/Options.h"
#include "platform/core/Prefixes.h"
#include "platform/core/ProgramFolder.h"

#include <QCommandLineOption>
#include <QDir>

namespace cli {

namespace {

// "the command find", "a command: scan or find": only the commands that take
// `option`, so the hint never leads to a command that refuses it too.
QString commandsNamed(const QString& option) {
    // takeLast() below needs a non-empty list, so `option` must be one that at least one command
    // takes.
    QStringList commands = console::commandsTaking(option);
    if (commands.size() == 1)
        return QStringLiteral("the command ") + commands.constFirst();
    // With the last name taken off, the commas fall between the others only: three names give "a
    // command: scan, find or clean".
    const QString last = commands.takeLast();
    return QStringLiteral("a command: ") + commands.join(QStringLiteral(", ")) +
           QStringLiteral(" or ") + last;
}

// The GUI toolkit's own options (QGuiApplication, QApplication, X11), taken
// here so that parsing before the toolkit has seen them does not call them
// unknown. The toolkit removes them from the arguments it leaves.
const QStringList kToolkitValueOptions = {QStringLiteral("platform"),
                                          QStringLiteral("platformpluginpath"),
                                          QStringLiteral("platformtheme"),
                                          QStringLiteral("plugin"),
                                          QStringLiteral("qwindowgeometry"),
                                          QStringLiteral("qwindowicon"),
                                          QStringLiteral("qwindowtitle"),
                                          QStringLiteral("session"),
                                          QStringLiteral("display"),
                                          QStringLiteral("geometry"),
                                          QStringLiteral("title"),
                                          QStringLiteral("name"),
                                          QStringLiteral("icon"),
                                          QStringLiteral("visual"),
                                          QStringLiteral("ncols"),
                                          QStringLiteral("cmap"),
                                          QStringLiteral("im"),
                                          QStringLiteral("inputstyle"),
                                          QStringLiteral("style"),
                                          QStringLiteral("stylesheet"),
                                          QStringLiteral("qmljsdebugger")};
// These take no value. A value option listed here by mistake would leave its value among the
// positional arguments, and parse() would refuse that as unexpected.
const QStringList kToolkitFlags = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                   QStringLiteral("nograb"), QStringLiteral("dograb"),
                                   QStringLiteral("sync")};

void addToolkitOptions(QCommandLineParser& parser) {
    for (const QString& name : kToolkitValueOptions + kToolkitFlags) {
        QCommandLineOption option(name);
        // The value name is what makes the parser consume a value; an option without one is a
        // plain flag.
        if (kToolkitValueOptions.contains(name))
            option.setValueName(QStringLiteral("value"));
        // Keeps these names out of the generated list that helpText() copies.
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// An option the window takes: one of its own, or one of the toolkit's;
// every other one belongs to the commands.
bool isWindowOption(const QString& name) {
    // The result is null for a name the console does not know, which the toolkit's own names may
    // be, hence the test before `window` is read.
    const console::Option* option = console::optionNamed(name);
    return (option && option->window) || kToolkitValueOptions.contains(name) ||
           kToolkitFlags.contains(name);
}

// Fills lines greedily, and ends each with a newline, the last included; empty text gives an empty
// string. Runs of spaces shrink to one, so text whose spacing matters must not pass through here.
QString wrapped(const QString& text, int indent, int width) {
    QString out;
    QString line;
    const QString pad(indent, QLatin1Char(' '));
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the space before the word. With indent 2 and width 79, a line of 70 characters
        // still takes a word of 6 (2 + 70 + 1 + 6 = 79) but not one of 7. A word too long for any
        // line stands alone, uncut.
        if (!line.isEmpty() && pad.size() + line.size() + 1 + word.size() > width) {
            out += pad + line + QLatin1Char('\n');
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    // The loop writes a line only when the next word overflows it, so the last one is still
    // pending here.
    if (!line.isEmpty())
        out += pad + line + QLatin1Char('\n');
    return out;
}

QString description() {
    return QStringLiteral(
        "Keeps a Flight Simulator 2002 installation tidy: Scan lists the installed gauges and "
        "checks the ones no aircraft panel uses, Clean backs up and deletes the checked ones, "
        "Find lists the gauges that panels name but that are not installed.");
}

// Where the simulator and the program's own files are looked for.
QString placesText() {
    // Decides both the form of the reg command and whether the Wine section appears.
    const bool wine = platform::wine::hasPrefixes();
    QString out = QStringLiteral("\nSimulator folder:\n");
    out += wrapped(QStringLiteral("Brimstow reads it from the registry (on Linux, a Wine "
                                  "prefix's): the value Path of the key"),
                   2, 79);
    // Added without wrapped(), which could break the key at the spaces in its name.
    out += QStringLiteral("  HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\DirectPlay\\Applications\\"
                          "Flight Simulator 2002\n");
    out += wrapped(QStringLiteral("which the simulator's installer writes. To record the folder "
                                  "yourself (here C:\\Program Files\\Microsoft Games\\FS2002):"),
                   2, 79);
    // Kept on one line so that it can be copied whole. With Wine it starts "WINEPREFIX=~/.wine
    // wine reg add"; otherwise %1 is empty and it starts "reg add".
    out += QStringLiteral("    %1reg add \"HKLM\\Software\\Microsoft\\DirectPlay\\Applications\\"
                          "Flight Simulator 2002\" /v Path /t REG_SZ /d \"C:\\Program "
                          "Files\\Microsoft Games\\FS2002\" /f\n")
               .arg(wine ? QStringLiteral("WINEPREFIX=~/.wine wine ") : QString());
    if (wine) {
        out += QStringLiteral("\nWine prefix:\n");
        out +=
            wrapped(QStringLiteral(
                        "Brimstow reads the simulator folder from the system.reg of a Wine prefix "
                        "and the drive letters from its dosdevices. It uses --prefix DIR, else "
                        "WINEPREFIX, else ~/.wine. When neither is given and ~/.wine does not "
                        "record the simulator, it uses the first of these prefixes that does, "
                        "each folder's entries taken in order of name:"),
                    2, 79);
        for (const platform::wine::PrefixPlace& place : platform::wine::prefixPlaces())
            out += QStringLiteral("    %1  (%2)\n").arg(place.pattern, place.tool);
    }
    out += QStringLiteral("\nFiles:\n");
    // The data folder goes in before wrapping, so that the line width counts its real length.
    out += wrapped(
        QStringLiteral("sysgau.txt (gauges never offered for deletion), the default backup folder "
                       "backup and the report MISSINGGAUGES.TXT are kept in the program folder: "
                       "the folder of the executable, or the per-user data folder (%1) when the "
                       "executable runs from the folder it was installed to or from a folder the "
                       "user cannot write.")
            .arg(platform::dataFolderShown()),
        2, 79);
    return out;
}

} // namespace

CommandLine::CommandLine() {
    // "-platform" and "-style" are the toolkit's words, not letters.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    console::addOptions(parser_);
    addToolkitOptions(parser_);
}

bool CommandLine::help() const {
    return parser_.isSet(QStringLiteral("help"));
}

bool CommandLine::version() const {
    return parser_.isSet(QStringLiteral("version"));
}

bool CommandLine::parse(const QStringList& arguments) {
    // Results of an earlier call must not survive into this one.
    error_.clear();
    command_.clear();
    if (!parser_.parse(arguments)) {
        error_ = parser_.errorText();
        return false;
    }
    const QStringList positional = parser_.positionalArguments();
    // Only the first positional argument can be the command: in "scan find", scan is the command
    // and find is an unexpected argument.
    if (!positional.isEmpty() && console::commandNames().contains(positional.constFirst()))
        command_ = positional.constFirst();
    // restore takes the names of the gauges to put back.
    if (positional.size() > (command_.isEmpty() ? 0 : 1) && command_ != QLatin1String("restore")) {
        // Names the first argument too many: index 0 without a command ("foo"), index 1 after one
        // ("scan foo").
        error_ = QStringLiteral("unexpected argument '%1'")
                     .arg(positional.at(command_.isEmpty() ? 0 : 1));
        // command_ may already be set here, so a caller must look at the result of parse() before
        // it looks at command().
        return false;
    }
    // Help and version are answered whatever else was given, so other options beside them are let
    // through.
    if (command_.isEmpty() && !help() && !version()) {
        // optionNames() holds just the options that were given, in their order, so the first
        // misplaced one is reported.
        for (const QString& name : parser_.optionNames()) {
            if (!isWindowOption(name)) {
                error_ = QStringLiteral("--%1 goes with %2").arg(name, commandsNamed(name));
                return false;
            }
        }
    }
    return true;
}

// No value means the option was not given; an empty string means it was given empty. The current
// folder is read at this call and not in parse(), so call it before that folder changes.
std::optional<QString> CommandLine::prefix() const {
    const QString name = QStringLiteral("prefix");
    if (!console::optionNamed(name) || !parser_.isSet(name))
        return std::nullopt;
    // Absolute, so that it does not depend on the folder the window moves to.
    const QString dir = parser_.value(name);
    // An empty value is passed on as it is, since making it absolute would turn it into the
    // current folder.
    return dir.isEmpty() ? dir : QDir::cleanPath(QDir::current().absoluteFilePath(dir));
}

// Takes the names from the same list parse() compares with, so the two cannot disagree.
QString CommandLine::usageLine() {
    return QStringLiteral("Usage: brimstow [%1] [options]")
        .arg(console::commandNames().join(QLatin1Char('|')));
}

QString CommandLine::versionText() {
    return QStringLiteral("Brimstow " BRIMSTOW_VERSION);
}

QString CommandLine::helpText() const {
    // The parser's own text begins with a usage line made from the
    // executable's file name; only its list of options is taken.
    const QString generated = parser_.helpText();
    // If the heading is not found, the index is -1 and mid() returns the whole generated text, its
    // usage line included.
    const qsizetype options = generated.indexOf(QStringLiteral("Options:\n"));
    return usageLine() + QStringLiteral("\n\n") + wrapped(description(), 0, 79) +
           QLatin1Char('\n') + console::commandsHelp() + QLatin1Char('\n') +
           generated.mid(options) + placesText();
}

QString CommandLine::usageErrorText() const {
    // Both texts go in with one arg() call, so a "%2" typed by the user inside error_ is not taken
    // for a placeholder.
    return QStringLiteral("brimstow: %1\n%2. Try 'brimstow --help'.\n").arg(error_, usageLine());
}

} // namespace cli
