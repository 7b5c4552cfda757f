#pragma once

#include "commands/core/Restore.h"

#include <QDialog>

class MainForm;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The Restore Gauges window: the gauge files of every backup folder the
// Clean log names and of the current one, each with where it goes back and
// its state, checkable, and the button that puts the checked ones back into
// the simulator folder open in the main window. Restoring empties the main
// window's gauge list as Clean does, so that the next Scan shows what is
// installed now.
class restoreForm : public QDialog {
    Q_OBJECT
public:
    explicit restoreForm(MainForm& form);

    // The current backup folder: the main window's, or the default one when
    // backup is off.
    QString backupFolder() const { return backupFolder_; }
    // The simulator folder copies go back to (with its trailing separator),
    // or "" when the main window has none open.
    QString simulatorPath() const { return simulatorPath_; }
    // What the list shows, in the order it was made (not as sorted).
    const commands::RestoreList& shown() const { return shown_; }

    enum Column { ColCopy, ColState, ColTarget, ColSize, ColDate, ColFolder };

    QLabel* lblRestore = nullptr;
    QTreeWidget* lstBackup = nullptr;
    QPushButton* cmdCheckAll = nullptr;
    QPushButton* cmdCheckNone = nullptr;
    QPushButton* cmdRestore = nullptr;
    QPushButton* cmdClose = nullptr;

    void cmdRestoreClick();

private:
    void Load();
    void setAllChecked(bool checked);
    void updateRestoreEnabled();

    MainForm& form_;
    QString backupFolder_;
    QString simulatorPath_;
    commands::RestoreList shown_;
};
