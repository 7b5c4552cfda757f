#include "Console.h"

#include "ConsoleCommands.h"
#include "Options.h"
#include "Terminal.h"

#include "commands/core/Restore.h"
#include "commands/core/Runs.h"
#include "engine/GauModule.h"
#include "platform/core/Error.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/core/Prefixes.h"
#include "platform/core/Process.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace console {
namespace {

namespace fs = platform::fs;

struct UsageError {
    QString text;
};

// `dir` made absolute against the current folder, native, without a
// trailing separator except at a root.
QString absoluteFolder(const QString& dir) {
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(dir)));
}

using platform::withoutTrailingSep;

// An existing folder in its spelling on disk; throws when there is none.
QString existingFolder(const QString& path, const QString& what) {
    const QString resolved = fs::resolvePath(path);
    if (resolved.isEmpty())
        throw platform::Error::fromErrno(platform::errors::kNotFound,
                                         QStringLiteral("Cannot find ") + what, path);
    if (!fs::isFolder(resolved))
        throw platform::Error::fromErrno(platform::errors::kNotFolder,
                                         QStringLiteral("Cannot use ") + what, resolved);
    return withoutTrailingSep(resolved);
}

struct Failure {
    QString text;
};

// The simulator folder as the window's folder list would hold it.
QString simulatorFolder(const QCommandLineParser& parser, const QString& command) {
    QString folder;
    if (parser.isSet(QStringLiteral("sim"))) {
        folder = absoluteFolder(parser.value(QStringLiteral("sim")));
    } else {
        folder = GauModule::ReadSimulatorPath();
        // Only where a Wine prefix is read is there a --prefix to give.
        if (folder.isEmpty())
            throw Failure{QStringLiteral("no Flight Simulator 2002 folder found (give %1)")
                              .arg(platform::wine::hasPrefixes()
                                       ? QStringLiteral("--sim or --prefix")
                                       : QStringLiteral("--sim"))};
    }
    const QString resolved = withoutTrailingSep(fs::resolvePath(withoutTrailingSep(folder)));
    // The window's words for a folder that lacks what the command reads.
    if (!resolved.isEmpty() && fs::isFolder(resolved) && command != QLatin1String("restore")) {
        const QString cannot = command == QLatin1String("find")
                                   ? commands::findCannotRun(platform::withTrailingSep(resolved))
                                   : commands::scanCannotRun(platform::withTrailingSep(resolved));
        if (!cannot.isEmpty())
            throw Failure{cannot};
    }
    if (resolved.isEmpty() || !GauModule::IsSimulatorFolder(resolved))
        throw Failure{platform::displayPath(folder) +
                      QStringLiteral(" is not a Flight Simulator 2002 folder")};
    return resolved;
}

// The backup folder of clean: --backup DIR, which must exist, or the
// program folder's "backup", made when missing; "" with --no-backup. A dry
// run makes nothing: it names the default folder as it would be.
QString backupFolder(const QCommandLineParser& parser, bool dryRun) {
    if (parser.isSet(QStringLiteral("no-backup")))
        return QString();
    if (parser.isSet(QStringLiteral("backup")))
        return existingFolder(absoluteFolder(parser.value(QStringLiteral("backup"))),
                              QStringLiteral("the backup folder"));
    const QString folder = platform::programFolder() + platform::kSep + QStringLiteral("backup");
    if (fs::resolvePath(folder).isEmpty()) {
        if (dryRun)
            return folder;
        fs::createFolder(folder);
    }
    return existingFolder(folder, QStringLiteral("the backup folder"));
}

// Runs `command` with what the parser read; throws UsageError, Failure or
// platform::Error.
int runChecked(const QCommandLineParser& parser, const QString& command) {
    const QString refused = refusal(parser, command);
    if (!refused.isEmpty())
        throw UsageError{refused};

    if (parser.isSet(QStringLiteral("program")))
        platform::setProgramFolder(
            existingFolder(absoluteFolder(parser.value(QStringLiteral("program"))),
                           QStringLiteral("the program folder")));

    Settings settings;
    settings.simulator = simulatorFolder(parser, command);
    settings.allPanels = !parser.isSet(QStringLiteral("panel-cfg-only"));
    settings.json = parser.isSet(QStringLiteral("json"));
    settings.write = parser.isSet(QStringLiteral("write"));
    settings.dryRun = parser.isSet(QStringLiteral("dry-run"));
    settings.yes = parser.isSet(QStringLiteral("yes"));

    if (command == QLatin1String("scan"))
        return scan(settings);
    if (command == QLatin1String("find"))
        return find(settings);
    if (command == QLatin1String("restore")) {
        settings.list = parser.isSet(QStringLiteral("list"));
        settings.all = parser.isSet(QStringLiteral("all"));
        settings.names = parser.positionalArguments().mid(1);
        if (settings.list && !settings.names.isEmpty())
            throw UsageError{QStringLiteral("--list takes no gauge names")};
        if (!settings.list && !settings.all && settings.names.isEmpty())
            throw UsageError{QStringLiteral("restore needs gauge names, --all or --list")};
        if (settings.all && !settings.names.isEmpty())
            throw UsageError{QStringLiteral("--all takes no gauge names")};
        // Looked in, never made: a restore writes nothing in the backup folders.
        settings.backup =
            parser.isSet(QStringLiteral("backup"))
                ? existingFolder(absoluteFolder(parser.value(QStringLiteral("backup"))),
                                 QStringLiteral("the backup folder"))
                : commands::defaultBackupFolder();
        return restore(settings);
    }
    settings.backup = backupFolder(parser, settings.dryRun);
    return clean(settings);
}

int reported(const std::function<int()>& work) {
    try {
        return work();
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

} // namespace

QStringList arguments(int argc, char* argv[]) {
    return platform::process::arguments(argc, argv);
}

QString commandsHelp() {
    return QStringLiteral(
        "Commands (without one, the window opens):\n"
        "  scan   list every installed gauge: used or unused, name, bytes, file; then the\n"
        "         space the unused ones take\n"
        "  find   list the gauges that panels name but that are not installed, each with\n"
        "         the panel naming it\n"
        "  clean  back up and delete the gauges no panel uses; asks first on a terminal\n"
        "  restore [NAME...]  put back gauges from the backup folders, each where its\n"
        "         Clean took it: the copies NAME (a copy's file name or a gauge name),\n"
        "         --all of them, or --list them; asks first on a terminal\n"
        "Exit status: 0 done, 1 an error, 2 a usage error.\n");
}

void attachTerminal() {
    platform::process::attachParentConsole();
}

void runCommandAndExit(const QCommandLineParser& parser, const QString& command) {
    attachTerminal();
    // Every lookup of the command may use what earlier lookups listed. The
    // cache lives until the process ends.
    [[maybe_unused]] auto* cache = new fs::RunCache;
    int code = reported([&] { return runChecked(parser, command); });
    // A listing cut short on a full disk is no success: a script must not
    // take the part that was written for the whole.
    if (const int error = terminal::outputError()) {
        terminal::writeErr(
            QStringLiteral("brimstow: Error %1: Cannot write to standard output: %2\n")
                .arg(error)
                .arg(QString::fromLocal8Bit(std::strerror(error))));
        if (code == kDone)
            code = kFailed;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

} // namespace console
