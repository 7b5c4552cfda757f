#include "CommandLine.h"
#include "Startup.h"

#include "Window.h"

#include "console/Console.h"
#include "platform/core/Error.h"
#include "platform/core/Process.h"

#include <QCoreApplication>
#include <cstdio>
#include <memory>

namespace {

void print(FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char* argv[]) {
    platform::process::holdAllocatorThresholds();
    QCoreApplication::setApplicationName(QStringLiteral("Brimstow"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRIMSTOW_VERSION));

    // The arguments are parsed before any application object exists: help,
    // version, a command and a usage error need no display and create no
    // widget. Only the window gets a QApplication, which takes the toolkit's
    // own options (-platform, -style, ...) out of argv; the rest is parsed
    // again.
    cli::CommandLine commandLine;
    const bool parsed = commandLine.parse(platform::process::earlyArguments(argc, argv));
    std::unique_ptr<QCoreApplication> app;
    if (!parsed || commandLine.needsNoWindow()) {
        app = std::make_unique<QCoreApplication>(argc, argv);
        // Help, version and usage errors are written to the console the
        // user typed them in, also on Windows.
        console::attachTerminal();
    } else {
        app = window::makeApplication(argc, argv);
        commandLine.parse(console::arguments(argc, argv));
    }
    if (!parsed) {
        print(stderr, commandLine.usageErrorText());
        return cli::kExitUsage;
    }
    if (commandLine.help()) {
        print(stdout, commandLine.helpText());
        return 0;
    }
    if (commandLine.version()) {
        print(stdout, cli::CommandLine::versionText() + QLatin1Char('\n'));
        return 0;
    }

    try {
        startup::chooseProgramFolder();
    } catch (const platform::Error& error) {
        // Without its folder the program would put its files in another:
        // it says why and ends.
        if (commandLine.command().isEmpty()) {
            window::reportFatal(error);
            return 1;
        }
        print(stderr, QStringLiteral("brimstow: ") + error.description() + QLatin1Char('\n'));
        return 1;
    }
    // A command given the simulator folder itself reads no registry.
    const bool readsRegistry =
        commandLine.command().isEmpty() || !commandLine.parser().isSet(QStringLiteral("sim"));
    if (readsRegistry) {
        const QString prefixProblem = startup::choosePrefix(commandLine.prefix());
        if (!prefixProblem.isEmpty())
            print(stderr, prefixProblem + QLatin1Char('\n'));
    }
    if (!commandLine.command().isEmpty())
        console::runCommandAndExit(commandLine.parser(), commandLine.command());
    return window::run();
}
