#include "Editor.h"

#include "platform/core/Error.h"

#include <QDir>
#include <QProcess>
#include <cerrno>

#ifdef _WIN32
#include "platform/win32/Win32Notepad.h"
#endif

namespace platform::ui {

namespace {
std::function<void(const QString&)>& launcher() {
    static std::function<void(const QString&)> fn;
    return fn;
}
} // namespace

void openInTextEditor(const QString& path) {
    if (launcher()) {
        launcher()(path);
        return;
    }
#ifdef _WIN32
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    const unsigned long err = platform::win32::startNotepad(native);
    if (err != 0)
        throw platform::Error::fromErrno(static_cast<int>(err),
                                         QStringLiteral("Cannot start Notepad for"), path);
#else
    // The path is one argument of its own: no shell sees it.
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {path}))
        throw platform::Error::fromErrno(
            ENOENT, QStringLiteral("Cannot start the text editor (xdg-open) for"), path);
#endif
}

void setEditorLauncherForTesting(std::function<void(const QString& path)> launcher_) {
    launcher() = std::move(launcher_);
}

} // namespace platform::ui
