#pragma once

#include <QString>

namespace platform {

// The per-user settings store (QSettings, INI format on Linux).
QString getSetting(const QString& application, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
void saveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value);

} // namespace platform
