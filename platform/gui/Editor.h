#pragma once

#include <QString>
#include <functional>

namespace platform::ui {

// Opens `path` in the system's text editor without waiting: Notepad on
// Windows, the desktop's default application for text files (xdg-open) on
// Linux. The path is passed as one argument, never through a shell. Throws
// platform::Error when the editor cannot be started, saying why (on Linux,
// that xdg-open is not installed and which package brings it).
void openInTextEditor(const QString& path);

// Test seam: receives the path instead of starting a program.
void setEditorLauncherForTesting(std::function<void(const QString& path)> launcher);

} // namespace platform::ui
