#include "Settings.h"

#include <QSettings>

namespace platform {

// The store is addressed by application alone; it doubles as the
// organisation, so the file is <config>/<application>/<application>.conf.
// The format is QSettings' default (native: the registry on Windows) named
// outright, as the two-name constructor would ignore a test's INI default.

QString getSetting(const QString& application, const QString& section, const QString& key,
                   const QString& defaultValue) {
    QSettings settings(QSettings::defaultFormat(), QSettings::UserScope, application, application);
    settings.beginGroup(section);
    return settings.value(key, defaultValue).toString();
}

void saveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value) {
    QSettings settings(QSettings::defaultFormat(), QSettings::UserScope, application, application);
    settings.beginGroup(section);
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();
}

} // namespace platform
