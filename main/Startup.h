#pragma once

#include <QString>
#include <optional>

// What the window does before it loads: choose the program folder and the
// Wine prefix. A command does the same through the console front.
namespace startup {

// The program folder (platform/core/ProgramFolder.h) from the executable's
// folder, the folder it was installed to and the per-user data folder; when
// that is not the executable's folder, the executable's folder is the one
// whose sysgau.txt is read as well (platform::besideExecutableFolder).
// Throws platform::Error when the system cannot tell the executable's folder.
void chooseProgramFolder();

// The Wine prefix (platform/core/Prefixes.h); returns the line to print on
// standard error when the user named one that is not there, else "".
QString choosePrefix(const std::optional<QString>& prefixOption);

} // namespace startup
