#include "Console.h"

#include "ConsoleCommands.h"
#include "Terminal.h"

#include "engine/GauModule.h"
#include "platform/core/Error.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cerrno>

#ifdef _WIN32
#include "platform/win32/Win32Console.h"
#endif

namespace console {
namespace {

namespace fs = platform::fs;

const QStringList kCommands = {QStringLiteral("scan"), QStringLiteral("find"),
                               QStringLiteral("clean")};
// Options that take a value, so that a value is never taken for a command.
const QStringList kValued = {QStringLiteral("--sim"), QStringLiteral("--program"),
                             QStringLiteral("--backup"), QStringLiteral("--prefix")};

struct UsageError {
    QString text;
};

QString helpText() {
    return QStringLiteral(
        "Usage: brimstow [scan|find|clean] [options]\n"
        "Without a command, Brimstow opens its window.\n"
        "\n"
        "Commands:\n"
        "  scan             list every installed gauge: used or unused, name, bytes, file;\n"
        "                   then the space the unused ones take\n"
        "  find             list the gauges that panels name but that are not installed,\n"
        "                   each with the panel naming it\n"
        "  clean            back up and delete the unused gauges (asks first)\n"
        "\n"
        "Options of every command:\n"
        "  --sim DIR        the simulator folder (default: the one the registry records)\n"
        "  --program DIR    the folder of sysgau.txt, backup, the report and the log\n"
        "                   (default: the program folder)\n"
        "  --panel-cfg-only read only panel.cfg files, not every *.cfg\n"
        "  --prefix DIR     the Wine prefix to read the registry of\n"
        "  -h, --help       show this help\n"
        "  -v, --version    show the version\n"
        "scan and find:\n"
        "  --json           write the result as JSON\n"
        "find:\n"
        "  --write          also write MISSINGGAUGES.TXT\n"
        "clean:\n"
        "  --backup DIR     back up into DIR (default: backup in the program folder)\n"
        "  --no-backup      delete without a backup copy\n"
        "  --dry-run        list what would be deleted, delete nothing\n"
        "  --yes            do not ask before deleting (for scripts)\n"
        "\n"
        "Exit status: 0 done, 1 an error, 2 a usage error.\n");
}

// Which options each command takes beyond the common ones.
QStringList optionsOf(const QString& command) {
    if (command == QLatin1String("scan"))
        return {QStringLiteral("json")};
    if (command == QLatin1String("find"))
        return {QStringLiteral("json"), QStringLiteral("write")};
    return {QStringLiteral("backup"), QStringLiteral("no-backup"), QStringLiteral("dry-run"),
            QStringLiteral("yes")};
}

// `dir` made absolute against the current folder, native, without a
// trailing separator except at a root.
QString absoluteFolder(const QString& dir) {
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(dir)));
}

QString withoutTrailingSep(QString path) {
    while (path.size() > 1 && path.endsWith(platform::kSep) &&
           !(path.size() == 3 && path.at(1) == u':'))
        path.chop(1);
    return path;
}

// An existing folder in its spelling on disk; throws when there is none.
QString existingFolder(const QString& path, const QString& what) {
    const QString resolved = fs::resolvePath(path);
    if (resolved.isEmpty())
        throw platform::Error::fromErrno(ENOENT, QStringLiteral("Cannot find ") + what, path);
    if (!fs::isFolder(resolved))
        throw platform::Error::fromErrno(ENOTDIR, QStringLiteral("Cannot use ") + what, resolved);
    return withoutTrailingSep(resolved);
}

struct Failure {
    QString text;
};

// The simulator folder as the window's folder list would hold it.
QString simulatorFolder(const QCommandLineParser& parser) {
    QString folder;
    if (parser.isSet(QStringLiteral("sim"))) {
        folder = absoluteFolder(parser.value(QStringLiteral("sim")));
    } else {
        folder = GauModule::ReadSimulatorPath();
        if (folder.isEmpty())
            throw Failure{
                QStringLiteral("no Flight Simulator 2002 folder found (give --sim or --prefix)")};
    }
    const QString resolved = withoutTrailingSep(fs::resolvePath(withoutTrailingSep(folder)));
    if (resolved.isEmpty() || !GauModule::IsSimulatorFolder(resolved))
        throw Failure{platform::displayPath(folder) +
                      QStringLiteral(" is not a Flight Simulator 2002 folder")};
    return resolved;
}

// The backup folder of clean: --backup DIR, which must exist, or the
// program folder's "backup", made when missing; "" with --no-backup.
QString backupFolder(const QCommandLineParser& parser) {
    if (parser.isSet(QStringLiteral("no-backup")))
        return QString();
    if (parser.isSet(QStringLiteral("backup")))
        return existingFolder(absoluteFolder(parser.value(QStringLiteral("backup"))),
                              QStringLiteral("the backup folder"));
    const QString folder = platform::programFolder() + platform::kSep + QStringLiteral("backup");
    if (fs::resolvePath(folder).isEmpty())
        fs::createFolder(folder);
    return existingFolder(folder, QStringLiteral("the backup folder"));
}

int runParsed(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({
        {{QStringLiteral("h"), QStringLiteral("help")}, QString()},
        {{QStringLiteral("v"), QStringLiteral("version")}, QString()},
        {QStringLiteral("prefix"), QString(), QStringLiteral("DIR")},
        {QStringLiteral("sim"), QString(), QStringLiteral("DIR")},
        {QStringLiteral("program"), QString(), QStringLiteral("DIR")},
        {QStringLiteral("panel-cfg-only"), QString()},
        {QStringLiteral("json"), QString()},
        {QStringLiteral("write"), QString()},
        {QStringLiteral("backup"), QString(), QStringLiteral("DIR")},
        {QStringLiteral("no-backup"), QString()},
        {QStringLiteral("dry-run"), QString()},
        {QStringLiteral("yes"), QString()},
    });
    if (!parser.parse(arguments))
        throw UsageError{parser.errorText()};
    if (parser.isSet(QStringLiteral("help"))) {
        terminal::writeOut(helpText());
        return kDone;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        terminal::writeOut(QStringLiteral("Brimstow ") + QCoreApplication::applicationVersion() +
                           u'\n');
        return kDone;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty() || !kCommands.contains(positional.first()))
        throw UsageError{QStringLiteral("no command given")};
    if (positional.size() > 1)
        throw UsageError{QStringLiteral("unexpected argument '%1'").arg(positional.at(1))};
    const QString command = positional.first();

    const QStringList own = optionsOf(command);
    for (const QString& name :
         {QStringLiteral("json"), QStringLiteral("write"), QStringLiteral("backup"),
          QStringLiteral("no-backup"), QStringLiteral("dry-run"), QStringLiteral("yes")})
        if (parser.isSet(name) && !own.contains(name))
            throw UsageError{QStringLiteral("--%1 is not an option of %2").arg(name, command)};
    if (parser.isSet(QStringLiteral("backup")) && parser.isSet(QStringLiteral("no-backup")))
        throw UsageError{QStringLiteral("--backup and --no-backup exclude each other")};

    if (parser.isSet(QStringLiteral("prefix")))
        qputenv("WINEPREFIX",
                QFile::encodeName(absoluteFolder(parser.value(QStringLiteral("prefix")))));
    if (parser.isSet(QStringLiteral("program")))
        platform::setProgramFolder(
            existingFolder(absoluteFolder(parser.value(QStringLiteral("program"))),
                           QStringLiteral("the program folder")));

    // Every lookup of one command may use what earlier lookups listed.
    fs::RunCache cache;
    Settings settings;
    settings.simulator = simulatorFolder(parser);
    settings.allPanels = !parser.isSet(QStringLiteral("panel-cfg-only"));
    settings.json = parser.isSet(QStringLiteral("json"));
    settings.write = parser.isSet(QStringLiteral("write"));
    settings.dryRun = parser.isSet(QStringLiteral("dry-run"));
    settings.yes = parser.isSet(QStringLiteral("yes"));

    if (command == QLatin1String("scan"))
        return scan(settings);
    if (command == QLatin1String("find"))
        return find(settings);
    settings.backup = backupFolder(parser);
    return clean(settings);
}

} // namespace

QStringList arguments(int argc, char* argv[]) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    // The system's own UTF-16 command line, not the code page's argv.
    return QCoreApplication::arguments();
#else
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(fs::fromNative(QByteArray(argv[i])));
    return list;
#endif
}

bool isCommand(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            return false;
        if (kValued.contains(argument)) {
            ++i;
            continue;
        }
        if (!argument.startsWith(u'-'))
            return kCommands.contains(argument);
    }
    return false;
}

int run(const QStringList& arguments) {
#ifdef _WIN32
    platform::win32::attachParentConsole();
#endif
    try {
        return runParsed(arguments);
    } catch (const UsageError& error) {
        terminal::writeErr(QStringLiteral("brimstow: ") + error.text +
                           QStringLiteral("\nTry 'brimstow --help' for the commands and their "
                                          "options.\n"));
        return kUsage;
    } catch (const Failure& failure) {
        terminal::writeErr(QStringLiteral("brimstow: ") + failure.text + u'\n');
        return kFailed;
    } catch (const platform::Error& error) {
        terminal::writeErr(QStringLiteral("brimstow: Error %1: %2\n")
                               .arg(error.number())
                               .arg(error.description()));
        return kFailed;
    }
}

} // namespace console
