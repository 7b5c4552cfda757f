#pragma once

#include "Drives.h"

// What differs between the Windows and the Wine drives in finding the drive
// that holds a path; DrivesWin.cpp and DrivesWine.cpp each define it.
namespace platform::drives_os {

// Whether `path` lies on drive `d`; `leads`: d's root leads the path as
// written, separator for separator.
bool holds(const Drive& d, const QString& path, bool leads);

// The drive of a path that no drive holds.
Drive none();

} // namespace platform::drives_os
