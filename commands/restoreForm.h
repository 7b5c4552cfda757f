#pragma once

#include <QDialog>

class MainForm;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The Restore Gauges window: the gauge files of the backup folder, checkable,
// and the button that puts the checked ones back into the simulator folder
// open in the main window. Restoring empties the main window's gauge list
// as Clean does, so that the next Scan shows what is installed now.
class restoreForm : public QDialog {
    Q_OBJECT
public:
    explicit restoreForm(MainForm& form);

    // The folder the list shows: the backup folder of the main window, or
    // the default one when backup is off.
    QString backupFolder() const { return backupFolder_; }
    // The simulator folder copies go back to (with its trailing separator),
    // or "" when the main window has none open.
    QString simulatorPath() const { return simulatorPath_; }

    QLabel* lblRestore = nullptr;
    QTreeWidget* lstBackup = nullptr;
    QPushButton* cmdRestore = nullptr;
    QPushButton* cmdClose = nullptr;

    void cmdRestoreClick();

private:
    void Load();
    void updateRestoreEnabled();

    MainForm& form_;
    QString backupFolder_;
    QString simulatorPath_;
};
