#pragma once

#include <QWidget>

// A drive selector (platform::drives()). Emits changed() whenever the
// selected drive changes, by the user or by code.
class DriveSelector : public QWidget {
    Q_OBJECT
public:
    explicit DriveSelector(QWidget* parent = nullptr);

    QString drive() const;               // "C:", "D:", "/"
    void setDrive(const QString& drive); // case-blind

Q_SIGNALS:
    void changed();
};
