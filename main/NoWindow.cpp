/*
 * Serves a build that has no window: the application object is a plain QCoreApplication, and run()
 * and reportFatal() each write a line to standard error.
 */
#include "Window.h"

#include "platform/core/Error.h"

#include <cstdio>

namespace window {

namespace {
void printError(const QString& text) {
    std::fputs(("brimstow: " + text + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
}
} // namespace

std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv) {
    return std::make_unique<QCoreApplication>(argc, argv);
}

int run() {
    printError(QStringLiteral("this Brimstow has no window; give it a command (brimstow --help)"));
    // The same value as cli::kExitUsage.
    return 2;
}

void reportFatal(const platform::Error& error) {
    printError(error.description());
}

} // namespace window
