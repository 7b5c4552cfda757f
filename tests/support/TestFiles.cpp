#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

namespace testsupport {

bool writeFile(const QString& path, const QByteArray& bytes) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && !QDir().mkpath(path.left(slash)))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void requireSetUp(bool ok, const QString& what) {
    if (!ok)
        qFatal("test set-up failed: %s", qPrintable(what));
}

} // namespace testsupport
