#pragma once

#include <QList>
#include <QString>

namespace platform {

struct Drive {
    QString name; // "C:", "D:", ...; "/" for the Linux root
    QString root; // its native folder: "C:\", or dosdevices' target on Linux
};

// Windows: the logical drives. Linux: the Wine prefix's drive letters (from
// dosdevices, folders only), then the root "/".
QList<Drive> drives();

// The folder of drive `name` ("C:", either case), or "" when there is none
// or it is not ready. On Linux "C:" is the prefix's drive_c, or "/" when
// there is no prefix.
QString driveRoot(const QString& name);

// The drive whose folder is the longest leading part of `path`; "/" on Linux
// when none is.
QString driveOf(const QString& path);
// The same drive with its folder; on Windows an empty name and root when no
// drive holds `path`.
Drive driveHolding(const QString& path);

// Where the folder list starts for `path`: `root` is the folder at its top
// and `name` its label. On Windows the root of `path` ("C:\"); on Linux the
// drive's folder in the Wine prefix labelled as the drive ("C:\"), so that
// the list starts where the drive selector's drive does, or "/" for a path
// no drive holds.
Drive listTop(const QString& path);

} // namespace platform
