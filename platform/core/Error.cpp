/*
 * Builds the program's errors: fromErrno turns a system error number into the system's own words,
 * and withReason joins these, or a given reason, to what failed and to the path as displayed.
 */
#include "Error.h"

#include "Paths.h"

#include <cstring>

#ifdef _WIN32
#include "platform/win32/Win32Files.h"
#endif

namespace platform {

Error::Error(int number, QString description)
    : number_(number), description_(std::move(description)), what_(description_),
      utf8_(description_.toUtf8()) {}

Error Error::fromErrno(int err, const QString& what, const QString& path) {
#ifdef _WIN32
    const QString reason =
        QString::fromStdWString(win32::systemMessage(static_cast<unsigned long>(err)));
#else
    const QString reason = QString::fromLocal8Bit(std::strerror(err));
#endif
    return withReason(err, what, path, reason);
}

Error Error::withReason(int number, const QString& what, const QString& path,
                        const QString& reason) {
    const QString shown = path.isEmpty() ? QString() : displayPath(path);
    QString text = what;
    if (!shown.isEmpty())
        text += QLatin1Char(' ') + shown;
    Error error(number, text + QStringLiteral(": ") + reason);
    // The constructor has put the whole text into what_; it is cut back here to what failed, while
    // description_ and utf8_ keep the whole.
    error.what_ = what;
    error.path_ = shown;
    error.reason_ = reason;
    return error;
}

} // namespace platform
