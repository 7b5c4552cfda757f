#include "Editor.h"

#include "platform/core/Error.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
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
    const QString what = QStringLiteral("Cannot start the text editor for");
    // The desktop's opener comes with a package of its own, which a bare
    // system may lack: say which.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        throw platform::Error::withReason(
            ENOENT, what, path,
            QStringLiteral("xdg-open is not installed (Debian's package xdg-utils brings it)"));
    // The path is one argument of its own: no shell sees it.
    QProcess process;
    process.setProgram(opener);
    process.setArguments({path});
    if (!process.startDetached())
        throw platform::Error::withReason(
            ENOENT, what, path,
            QStringLiteral("%1 could not be started: %2").arg(opener, process.errorString()));
#endif
}

void setEditorLauncherForTesting(std::function<void(const QString& path)> launcher_) {
    launcher() = std::move(launcher_);
}

} // namespace platform::ui
