#include "Paths.h"
#include "Prefixes.h"
#include "Registry.h"

#include "platform/win32/Win32Registry.h"

namespace platform {

QString readSimulatorFolder() {
    // Without a trailing separator, except at a root ("C:\").
    return withoutTrailingSep(QString::fromLocal8Bit(win32::readSimulatorPath()));
}

QString simulatorFolderProblem() {
    if (!readSimulatorFolder().isEmpty())
        return {};
    return QStringLiteral("The registry records no Flight Simulator 2002 folder");
}

// The registry is the system's own: there is no prefix to choose.
QString wine::startUpPrefix(const std::optional<QString>& option) {
    (void)option;
    return {};
}

bool wine::hasPrefixes() {
    return false;
}

const QList<wine::PrefixPlace>& wine::prefixPlaces() {
    static const QList<PrefixPlace> none;
    return none;
}

} // namespace platform
