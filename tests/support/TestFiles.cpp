#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtGlobal>

namespace testsupport {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

void isolateSettings(const QString& folder) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
#ifdef _WIN32
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
#endif
}

QString shown(const QString& name) {
#ifdef _WIN32
    return name.toUpper();
#else
    return name;
#endif
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    const QString folder = QFileInfo(path).path();
    if (!folder.isEmpty() && !QDir().mkpath(folder))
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
