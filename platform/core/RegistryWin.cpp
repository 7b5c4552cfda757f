#include "Prefixes.h"
#include "Registry.h"

#include "platform/win32/Win32Registry.h"

namespace platform {

QString readSimulatorFolder() {
    QString path = QString::fromLocal8Bit(win32::readSimulatorPath());
    // Drop a trailing separator, except at a root ("C:\").
    while (path.size() > 3 && (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/'))))
        path.chop(1);
    return path;
}

// The registry is the system's own: there is no prefix to choose.
QString wine::startUpPrefix(const std::optional<QString>& option) {
    (void)option;
    return {};
}

} // namespace platform
