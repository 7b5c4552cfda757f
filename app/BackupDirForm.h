#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class DriveSelector;
class FolderList;
class MainForm;

// The backup-folder dialog of the backup switch. It opens on the folder last
// confirmed (settings "Brimstow", "General", "BackupDir") or, when that is
// gone, on the default folder "backup" in the program folder, which it
// creates when missing. Confirm remembers the folder and shows it in the main
// window's lblBackupDir; Cancel switches backup off. Enter presses the
// focused button only, Esc neither; a close request from the window manager
// acts as Cancel.
class BackupDirForm : public QDialog {
    Q_OBJECT
public:
    // Runs the dialog's Load.
    explicit BackupDirForm(MainForm& form);

    QLabel* Label1 = nullptr;
    DriveSelector* Drive = nullptr;
    FolderList* Dir = nullptr;
    QPushButton* cmdConfirm = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdConfirmClick();
    void cmdCancelClick();
    void DriveChange();

    // Esc: the dialog has no cancel button.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Load();

    MainForm& form_;
};
