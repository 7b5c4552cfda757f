#include "Settings.h"

#include <QSettings>

namespace platform {

// The store is addressed by application alone; it doubles as the
// organisation, so the file is <config>/<application>/<application>.conf.
QString getSetting(const QString& application, const QString& section, const QString& key,
                   const QString& defaultValue) {
    QSettings settings(application, application);
    settings.beginGroup(section);
    return settings.value(key, defaultValue).toString();
}

void saveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value) {
    QSettings settings(application, application);
    settings.beginGroup(section);
    settings.setValue(key, value);
    settings.endGroup();
    settings.sync();
}

} // namespace platform
