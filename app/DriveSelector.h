#pragma once

#include <QComboBox>

// A drive selector (platform::drives()). Emits changed() whenever the
// selected drive changes, by the user or by code.
//
// It starts on the drive of the current folder (platform::driveOf). On Linux
// the drives are the Wine prefix's letters and the root "/"; a drive letter
// that the prefix lacks but that platform::driveRoot still maps (C: without a
// prefix is "/") selects the entry of that folder.
class DriveSelector : public QComboBox {
    Q_OBJECT
public:
    explicit DriveSelector(QWidget* parent = nullptr);

    QString drive() const;               // "C:", "D:", "/"
    void setDrive(const QString& drive); // case-blind

Q_SIGNALS:
    void changed();

private:
    void fill();
    int indexOfDrive(const QString& drive) const;
};
