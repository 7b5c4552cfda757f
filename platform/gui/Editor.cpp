#include "Editor.h"

#include "platform/core/Error.h"

#include <QDir>
#include <cerrno>

#ifndef _WIN32
#include "platform/core/FileSystem.h"

#include <cstring>
#endif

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
    // The path goes to the opener as the bytes of its name, one argument of
    // its own, with no shell: a program folder named in other bytes than
    // UTF-8 still names sysgau.txt there.
    const QString opener = QStringLiteral("xdg-open");
    const int err = platform::fs::startProgram(opener, {path});
    // The desktop's opener comes with a package of its own, which a bare
    // system may lack: say which.
    if (err == ENOENT)
        throw platform::Error::withReason(
            ENOENT, what, path,
            QStringLiteral("xdg-open is not installed (Debian's package xdg-utils brings it)"));
    if (err != 0)
        throw platform::Error::withReason(
            err, what, path,
            QStringLiteral("%1 could not be started: %2")
                .arg(opener, QString::fromLocal8Bit(std::strerror(err))));
#endif
}

void setEditorLauncherForTesting(std::function<void(const QString& path)> launcher_) {
    launcher() = std::move(launcher_);
}

} // namespace platform::ui
