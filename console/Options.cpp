/*
 * Builds the table of command line options once and answers questions about the command line from
 * it. makeOptions fills the table on the first call of options(); addOptions then turns its
 * entries into the parser's options, and refusal checks what the parser read against the same
 * entries. The parser must have been given these options and have parsed the arguments before
 * refusal is called.
 */
#include "Options.h"

#include "platform/core/Prefixes.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace console {
namespace {

// The entries are filled in the field order of Option: names, value name, help, commands, window,
// excludes. The long name must stand last in names, since name() takes the last one, and an
// exclusion is written in both entries of a pair.
QList<Option> makeOptions() {
    const QStringList all = commandNames();
    const QStringList clean = {QStringLiteral("clean")};
    const QStringList restore = {QStringLiteral("restore")};
    QList<Option> table = {
        {{QStringLiteral("h"), QStringLiteral("help")},
         {},
         QStringLiteral("Shows this help and exits."),
         all,
         true,
         {}},
        {{QStringLiteral("v"), QStringLiteral("version")},
         {},
         QStringLiteral("Shows the version and exits."),
         all,
         true,
         {}},
        {{QStringLiteral("prefix")},
         QStringLiteral("DIR"),
         QStringLiteral("The Wine prefix the simulator is installed in (a Steam compatdata/<id> "
                        "folder stands for its pfx)."),
         all,
         true,
         {}},
        {{QStringLiteral("sim")},
         QStringLiteral("DIR"),
         QStringLiteral("The simulator folder (default: the one the registry records)."),
         all,
         false,
         {}},
        {{QStringLiteral("program")},
         QStringLiteral("DIR"),
         QStringLiteral("The folder of sysgau.txt, backup and MISSINGGAUGES.TXT (default: the "
                        "program folder)."),
         all,
         false,
         {}},
        {{QStringLiteral("panel-cfg-only")},
         {},
         QStringLiteral("Read only panel.cfg files, not every *.cfg."),
         all,
         false,
         {}},
        {{QStringLiteral("json")},
         {},
         QStringLiteral("Write the result as JSON. A name whose bytes are not UTF-8 is given "
                        "as Brimstow reads it, with its exact bytes in base64 beside it "
                        "(\"file_bytes\" beside \"file\", and so on)."),
         {QStringLiteral("scan"), QStringLiteral("find"), QStringLiteral("restore")},
         false,
         {}},
        {{QStringLiteral("write")},
         {},
         QStringLiteral("Also write MISSINGGAUGES.TXT."),
         {QStringLiteral("find")},
         false,
         {}},
        {{QStringLiteral("backup")},
         QStringLiteral("DIR"),
         QStringLiteral("Back up into DIR (default: backup in the program folder); restore: "
                        "look in DIR besides the folders the Clean log names."),
         {QStringLiteral("clean"), QStringLiteral("restore")},
         false,
         QStringLiteral("no-backup")},
        {{QStringLiteral("no-backup")},
         {},
         QStringLiteral("Delete without a backup copy."),
         clean,
         false,
         QStringLiteral("backup")},
        {{QStringLiteral("dry-run")},
         {},
         QStringLiteral("List what would be deleted, delete nothing."),
         clean,
         false,
         {}},
        {{QStringLiteral("yes")},
         {},
         QStringLiteral("Do not ask before deleting (restore: before putting back)."),
         {QStringLiteral("clean"), QStringLiteral("restore")},
         false,
         {}},
        {{QStringLiteral("list")},
         {},
         QStringLiteral("List every backup copy with its state and where it goes back: ready, "
                        "installed, other-installation, not-in-log, changed, not-a-copy."),
         restore,
         false,
         QStringLiteral("all")},
        {{QStringLiteral("all")},
         {},
         QStringLiteral("Put back every copy that can go back."),
         restore,
         false,
         QStringLiteral("list")},
    };
    // The entry is dropped from the table itself, so addOptions does not declare --prefix here and
    // optionNamed gives nullptr for it.
    if (!platform::wine::hasPrefixes())
        table.removeIf([](const Option& option) { return option.name() == u"prefix"; });
    return table;
}

// "clean: do not ask ..." for an option that only some commands take.
QString helpOf(const Option& option) {
    // The lists are compared in order as well as content: an entry naming all four commands in
    // another order would still get the prefix.
    if (option.window || option.commands == commandNames())
        return option.help;
    QString help = option.help;
    // The sentence now continues after a colon: --dry-run comes out as "clean: list what would be
    // deleted, delete nothing." The help must not be empty, as its first character is changed in
    // place.
    help[0] = help[0].toLower();
    return option.commands.join(QStringLiteral(", ")) + QStringLiteral(": ") + help;
}

} // namespace

const QStringList& commandNames() {
    static const QStringList names = {QStringLiteral("scan"), QStringLiteral("find"),
                                      QStringLiteral("clean"), QStringLiteral("restore")};
    return names;
}

const QList<Option>& options() {
    // Kept until the program ends, so the pointers optionNamed hands out stay valid.
    static const QList<Option> table = makeOptions();
    return table;
}

const Option* optionNamed(const QString& name) {
    for (const Option& option : options())
        if (option.names.contains(name))
            return &option;
    return nullptr;
}

void addOptions(QCommandLineParser& parser) {
    // An empty valueName makes the option a switch; with "DIR" the parser expects a value.
    for (const Option& option : options())
        parser.addOption(QCommandLineOption(option.names, helpOf(option), option.valueName));
}

// Each kind of error has its own pass, so the kind decides what is reported before the table's
// order does: scan --sim "" --yes is told that --yes is not an option of scan, though --sim stands
// earlier in the table.
QString refusal(const QCommandLineParser& parser, const QString& command) {
    // An option the command does not take is named first, whatever else is
    // wrong: its value means nothing to this command.
    for (const Option& option : options())
        if (parser.isSet(option.name()) && !option.commands.contains(command))
            return QStringLiteral("--%1 is not an option of %2").arg(option.name(), command);
    // The window's --prefix keeps its own rule for an empty value.
    for (const Option& option : options())
        if (parser.isSet(option.name()) && !option.window && option.takesFolder() &&
            parser.value(option.name()).isEmpty())
            return QStringLiteral("--%1 needs a folder").arg(option.name());
    // The pair is named in table order, not as typed: clean --no-backup --backup DIR gives
    // "--backup and --no-backup exclude each other".
    for (const Option& option : options())
        if (parser.isSet(option.name()) && !option.excludes.isEmpty() &&
            parser.isSet(option.excludes))
            return QStringLiteral("--%1 and --%2 exclude each other")
                .arg(option.name(), option.excludes);
    return QString();
}

QStringList commandsTaking(const QString& option) {
    const Option* declared = optionNamed(option);
    // --prefix gets the full list either way: from its entry, or from this fallback where the
    // entry was dropped.
    return declared ? declared->commands : commandNames();
}

} // namespace console
