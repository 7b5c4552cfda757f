#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace platform {

// The one error type of the program. The file system, registry and report
// writer throw it; every event handler catches it at its boundary and shows
// it (platform/gui/Dialogs.h); the command line prints "Error N: description".
class Error : public std::exception {
public:
    Error(int number, QString description);

    // An error from a failed system call: number is errno (GetLastError() on
    // Windows); the description names what failed, the native path and the
    // system's reason, e.g. "Cannot delete /x/GAUGES/A.GAU: Permission denied".
    static Error fromErrno(int err, const QString& what, const QString& path);
    // The same form with the program's own reason.
    static Error withReason(int number, const QString& what, const QString& path,
                            const QString& reason);

    int number() const noexcept { return number_; }
    // "what path: reason", or the text the error was made with.
    const QString& description() const noexcept { return description_; }
    // The parts of an error made by fromErrno or withReason: what failed
    // ("Cannot delete"), the path as the user sees it and the reason. An
    // error made from a text alone has that text as whatFailed() and no
    // path or reason.
    const QString& whatFailed() const noexcept { return what_; }
    const QString& path() const noexcept { return path_; }
    const QString& reason() const noexcept { return reason_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    int number_;
    QString description_;
    QString what_, path_, reason_;
    QByteArray utf8_;
};

} // namespace platform
