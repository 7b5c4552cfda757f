/*
 * Finds the simulator's folder through a Wine prefix: the "Path" value is read from system.reg,
 * checked as a Windows path, then mapped to a native one. simulatorFolderProblem walks the same
 * steps in the same order and words the first that fails, so it must change along with
 * readSimulatorFolder.
 */
#include "Registry.h"

#include "FileSystem.h"
#include "Paths.h"

namespace platform {

namespace {
constexpr qsizetype kMaxValueLength = 254; // the Windows reader's buffer less its NUL
} // namespace

namespace wine {

QString simulatorPathFromValue(const std::optional<QString>& value) {
    // The length is checked before the cut at a NUL: 254 characters pass, 255 give "", even with a
    // NUL early on.
    if (!value || value->isEmpty() || value->size() > kMaxValueLength)
        return {};
    const qsizetype nul = value->indexOf(QChar(0));
    return nul < 0 ? *value : value->left(nul);
}

} // namespace wine

QString wine::simulatorWindowsPath(const QString& prefix) {
    // An empty prefix would otherwise turn into /system.reg at the root.
    if (prefix.isEmpty())
        return {};
    const QString systemReg = prefix + QStringLiteral("/system.reg");
    const QString key =
        QStringLiteral("Microsoft\\DirectPlay\\Applications\\Flight Simulator 2002");
    // The simulator is a 32-bit program: in a 64-bit prefix its installer
    // wrote the 32-bit view, Wow6432Node.
    std::optional<QString> value = wine::readRegistryString(
        systemReg, QStringLiteral("Software\\Wow6432Node\\") + key, QStringLiteral("Path"));
    // Only a missing value falls back to the plain key; an empty or overlong one found first still
    // ends in "".
    if (!value)
        value = wine::readRegistryString(systemReg, QStringLiteral("Software\\") + key,
                                         QStringLiteral("Path"));
    return wine::simulatorPathFromValue(value);
}

QString readSimulatorFolder() {
    const QString prefix = wine::prefixPath();
    const QString windowsPath = wine::simulatorWindowsPath(prefix);
    if (windowsPath.isEmpty())
        return {};
    return wine::mapWindowsPath(prefix, windowsPath);
}

QString simulatorFolderProblem() {
    const QString prefix = wine::prefixPath();
    if (prefix.isEmpty() || fs::resolvePath(prefix + QStringLiteral("/system.reg")).isEmpty())
        return QStringLiteral("No Wine prefix at ") + displayPath(prefix);
    const QString windowsPath = wine::simulatorWindowsPath(prefix);
    if (windowsPath.isEmpty())
        return QStringLiteral("The prefix %1 records no Flight Simulator 2002 folder")
            .arg(displayPath(prefix));
    // A recorded folder that is gone is no problem here, as mapping keeps missing components.
    if (wine::mapWindowsPath(prefix, windowsPath).isEmpty())
        return QStringLiteral("The prefix %1 records %2, on a drive it does not have")
            .arg(displayPath(prefix), windowsPath);
    return {};
}

} // namespace platform
