/*
 * Lists the platform's drives in a combo box, keeping each name and root folder as item data for
 * lookup. The list is read once, in the constructor, and not refreshed. setDrive matches by name
 * first, then by root folder.
 */
#include "DriveSelector.h"

#include "platform/core/Drives.h"

#include <QDir>

namespace {
constexpr int kRootRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;
} // namespace

DriveSelector::DriveSelector(QWidget* parent) : QComboBox(parent) {
    fill();
    const int start =
        indexOfDrive(platform::driveOf(QDir::toNativeSeparators(QDir::currentPath())));
    setCurrentIndex(start >= 0 ? start : 0);
    // Connected last, so filling the box and the starting selection emit nothing.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { Q_EMIT changed(); });
}

void DriveSelector::fill() {
    const QList<platform::Drive> drives = platform::drives();
    for (const platform::Drive& d : drives) {
        addItem(d.name);
        setItemData(count() - 1, d.root, kRootRole);
        setItemData(count() - 1, d.name, kNameRole);
    }
}

int DriveSelector::indexOfDrive(const QString& drive) const {
    for (int i = 0; i < count(); ++i) {
        if (itemData(i, kNameRole).toString().compare(drive, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString DriveSelector::drive() const {
    return currentData(kNameRole).toString();
}

void DriveSelector::setDrive(const QString& drive) {
    int index = indexOfDrive(drive);
    if (index < 0) {
        // The name is not listed, but its root folder may belong to an entry with another name.
        const QString root = platform::driveRoot(drive);
        if (root.isEmpty())
            return;
        for (int i = 0; i < count() && index < 0; ++i) {
            if (itemData(i, kRootRole).toString() == root)
                index = i;
        }
    }
    // Without a match the selection stays; choosing the current entry again emits nothing.
    if (index >= 0)
        setCurrentIndex(index);
}
