/*
 * Settles the program folder and the Wine prefix through the platform layer.
 */
#include "Startup.h"

#include "platform/core/Paths.h"
#include "platform/core/Prefixes.h"
#include "platform/core/ProgramFolder.h"

namespace startup {

void chooseProgramFolder() {
    const QString executable = platform::executableFolder();
    const QString folder = platform::chooseProgramFolder(
        executable, platform::installedFolder(executable, QStringLiteral(BRIMSTOW_INSTALL_BINDIR)),
        platform::dataFolder());
    // Nothing is set before this point, so an error thrown above leaves both folders as they were.
    platform::setProgramFolder(folder);
    if (folder != executable)
        platform::setBesideExecutableFolder(executable);
}

QString choosePrefix(const std::optional<QString>& prefixOption) {
    return platform::wine::startUpPrefix(prefixOption);
}

} // namespace startup
