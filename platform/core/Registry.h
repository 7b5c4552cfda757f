#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform {

// The simulator's install folder as the registry records it (value "Path" of
// HKLM\SOFTWARE\Microsoft\DirectPlay\Applications\Flight Simulator 2002),
// mapped to a native folder path without a trailing separator (except at a
// root), or "" when nothing usable is recorded. On Linux it is read from the
// Wine prefix of prefixPath().
QString readSimulatorFolder();

// Why readSimulatorFolder() gives "", for the user: "No Wine prefix at DIR"
// (no system.reg there), "The prefix DIR records no Flight Simulator 2002
// folder", "The prefix DIR records C:\..., on a drive it does not have";
// on Windows "The registry records no Flight Simulator 2002 folder". ""
// when it gives a folder.
QString simulatorFolderProblem();

namespace wine {

// The prefix start-up chose (Prefixes.h); before that, WINEPREFIX when set
// ("" when it is set but empty), else ~/.wine.
QString prefixPath();

// The simulator folder as the system.reg of `prefix` records it (a Windows
// path), or "" when it records none.
QString simulatorWindowsPath(const QString& prefix);

// The value `valueName` of key `keyPath` (backslash-separated, relative to
// HKLM, compared case-blind) in a system.reg file, unescaped; nullopt when
// the file, key or value is missing or the value is not a string. Only a
// regular file (links followed) is read, opened without waiting, as a
// stream: memory stays flat whatever the file holds. A value longer than 255
// characters comes back as 255, more than the Windows reader takes.
std::optional<QString> readRegistryString(const QString& systemRegPath, const QString& keyPath,
                                          const QString& valueName);

// Maps a Windows path ("C:\Program Files\FS2002\") to the native folder it
// names inside `prefix`, through dosdevices/<letter>:, matching each further
// component case-blind; "" when there is no drive letter, a UNC path or an
// unknown drive. Components that do not exist are kept as written.
QString mapWindowsPath(const QString& prefix, const QString& windowsPath);

// The folder that drive `letter` (either case) leads to in `prefix`
// (dosdevices/<letter>:, its link read once), or "" when it has none.
QString driveFolder(const QString& prefix, QChar letter);

// The value as the simulator's path: "" for a missing value, an empty one or
// one longer than the 254 characters the Windows reader takes; text after an
// embedded NUL is dropped.
QString simulatorPathFromValue(const std::optional<QString>& value);

} // namespace wine
} // namespace platform

namespace platform::wine {
// The same lookup on the bytes of a system.reg file already read.
std::optional<QString> parseRegistryString(const QByteArray& systemReg, const QString& keyPath,
                                           const QString& valueName);
} // namespace platform::wine
