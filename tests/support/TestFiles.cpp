/*
 * Small file helpers that keep the platform differences in naming, hiding and settings in one
 * place. Failures come back as false or empty bytes, except in requireSetUp(), which ends the
 * process.
 */
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtGlobal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace testsupport {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

void isolateSettings(const QString& folder) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
#ifdef _WIN32
    // The default format reaches only QSettings objects made afterwards, so this must run before
    // the first of them.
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

QString copyName(const QString& file) {
#ifdef _WIN32
    // Radio.dll becomes RADIO.GAU; without a dot lastIndexOf() gives -1 and left() keeps the whole
    // name.
    return file.left(file.lastIndexOf(u'.')).toUpper() + QStringLiteral(".GAU");
#else
    return file;
#endif
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    const QString folder = QFileInfo(path).path();
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        return false;
    QFile file(path);
    // QFile buffers, so a full disk may show only at flush(); without it a short file could pass
    // as written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool hide(const QString& path) {
#ifdef _WIN32
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    const DWORD attributes = GetFileAttributesW(native.c_str());
    // The failure value has every bit set, so it is ruled out before the hidden bit joins the
    // existing attributes.
    return attributes != INVALID_FILE_ATTRIBUTES &&
           SetFileAttributesW(native.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
#else
    const QFileInfo entry(path);
    return entry.exists() && entry.fileName().startsWith(QLatin1Char('.'));
#endif
}

void requireSetUp(bool ok, const QString& what) {
    if (!ok)
        qFatal("test set-up failed: %s", qPrintable(what));
}

} // namespace testsupport
