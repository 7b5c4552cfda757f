#include "Error.h"

#include "Paths.h"

#include <cstring>

#ifdef _WIN32
#include "platform/win32/Win32Files.h"
#endif

namespace platform {

Error::Error(int number, QString description)
    : number_(number), description_(std::move(description)), utf8_(description_.toUtf8()) {}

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
    QString text = what;
    if (!path.isEmpty())
        text += QLatin1Char(' ') + displayPath(path);
    return Error(number, text + QStringLiteral(": ") + reason);
}

} // namespace platform
