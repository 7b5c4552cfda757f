#pragma once

#include <QString>

namespace platform {

// The folder for Brimstow's own files (sysgau.txt, backup,
// MISSINGGAUGES.TXT): `executableFolder` for a portable copy; `dataFolder`,
// the per-user data folder, when the executable runs from `installedBin`
// (the bin folder it was installed to, so that even root leaves it alone)
// or from a folder where no file can be created. The data folder is created
// when missing; a failure to create it is left to the first use of it.
QString chooseProgramFolder(const QString& executableFolder, const QString& installedBin,
                            const QString& dataFolder);

// The per-user data folder, for chooseProgramFolder's `dataFolder`: the
// application's own folder among the user's application data (roaming on
// Windows).
QString dataFolder();

// That folder as a user writes it, for the help: %APPDATA%\<application>
// on Windows, ~/.local/share/<application> elsewhere.
QString dataFolderShown();

// The folder an installer put Brimstow in, for chooseProgramFolder's
// `installedBin`: on Windows the executable's own folder when the
// installer's uninstaller (kUninstaller) lies beside it, as a per-user
// installation is a folder the user can write; otherwise `builtBin`, the bin
// folder the build installs to.
inline const QString kUninstaller = QStringLiteral("uninstall.exe");
QString installedFolder(const QString& executableFolder, const QString& builtBin);

// Whether a file can be made in `folder`, found by making and removing one:
// permission bits do not tell (root, read-only mounts, access lists).
bool canCreateFilesIn(const QString& folder);

} // namespace platform
