#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace platform {

// The one error type of the program. The file system, registry and report
// writer throw it; every event handler catches it at its boundary, shows
// "number: description" and ends the program (see platform/gui/Dialogs.h).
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
    const QString& description() const noexcept { return description_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    int number_;
    QString description_;
    QByteArray utf8_;
};

} // namespace platform
