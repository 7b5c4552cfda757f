#include "Error.h"

#include <QDir>
#include <cstring>

namespace platform {

Error::Error(int number, QString description)
    : number_(number), description_(std::move(description)), utf8_(description_.toUtf8()) {}

Error Error::fromErrno(int err, const QString& what, const QString& path) {
    QString reason = QString::fromLocal8Bit(std::strerror(err));
    QString text = what;
    if (!path.isEmpty())
        text += QLatin1Char(' ') + QDir::toNativeSeparators(path);
    return Error(err, text + QStringLiteral(": ") + reason);
}

} // namespace platform
