#include "Startup.h"

#include "platform/core/Paths.h"
#include "platform/core/Prefixes.h"
#include "platform/core/ProgramFolder.h"

#include <QStandardPaths>

namespace startup {

void chooseProgramFolder() {
    const QString folder = platform::chooseProgramFolder(
        platform::executableFolder(), QStringLiteral(BRIMSTOW_INSTALL_BINDIR),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    platform::setProgramFolder(folder);
}

QString choosePrefix(const std::optional<QString>& prefixOption) {
    return platform::wine::startUpPrefix(prefixOption);
}

} // namespace startup
