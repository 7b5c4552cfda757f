#include "BackupDirForm.h"

#include "DriveSelector.h"
#include "FolderList.h"
#include "Fonts.h"
#include "MainForm.h"

#include "engine/GauModule.h"
#include "platform/core/Drives.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/core/Settings.h"
#include "platform/gui/Dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

using app::placeTwips;

const QString kApplication = QStringLiteral("Brimstow");
const QString kSection = QStringLiteral("General");
const QString kKey = QStringLiteral("BackupDir");

QPushButton* plainButton(const QString& text, QWidget* parent, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Not auto-default: Qt would then press Confirm on Enter from the folder
    // list. Enter on a focused button is handled by the dialog.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

BackupDirForm::BackupDirForm(MainForm& form) : QDialog(&form), form_(form) {
    setObjectName(QStringLiteral("BackupDirForm"));
    setWindowTitle(QStringLiteral("Brimstow"));
    // Resizable, but without the window menu, hence no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(app::msSansSerif());
    resize(app::twipsX(this, 4065), app::twipsY(this, 3060));

    Label1 = new QLabel(QStringLiteral("Select a backup directory for your gauges"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(app::twipsX(this, 120), app::twipsY(this, 120));
    Label1->adjustSize();

    Drive = new DriveSelector(this);
    Drive->setObjectName(QStringLiteral("Drive"));
    placeTwips(Drive, 120, 480, 855, 315);

    Dir = new FolderList(this);
    Dir->setObjectName(QStringLiteral("Dir"));
    placeTwips(Dir, 120, 840, 3855, 1665);

    cmdConfirm = plainButton(QStringLiteral("&Confirm"), this, "cmdConfirm");
    placeTwips(cmdConfirm, 1440, 2640, 1215, 375);
    cmdCancel = plainButton(QStringLiteral("C&ancel"), this, "cmdCancel");
    placeTwips(cmdCancel, 2760, 2640, 1215, 375);

    connect(cmdConfirm, &QPushButton::clicked, this, &BackupDirForm::cmdConfirmClick);
    connect(cmdCancel, &QPushButton::clicked, this, &BackupDirForm::cmdCancelClick);
    connect(Drive, &DriveSelector::changed, this, &BackupDirForm::DriveChange);

    Load();
}

void BackupDirForm::Load() {
    const QString backup = platform::programFolder() + platform::kSep + QStringLiteral("backup");
    if (GauModule::DirEntry(backup, platform::fs::maskFilesAndFolders).isEmpty()) {
        try {
            platform::fs::createFolder(backup);
        } catch (const platform::Error&) {
            // The dialog opens all the same, on whatever folder it can show.
        }
    }
    const QString remembered = platform::getSetting(kApplication, kSection, kKey, QString());
    const bool gone = remembered.isEmpty() ||
                      GauModule::DirEntry(remembered, platform::fs::maskFilesAndFolders).isEmpty();
    Dir->setPath(gone ? backup : remembered);
}

void BackupDirForm::cmdConfirmClick() {
    const QString folder = Dir->path();
    // Remembered as it reads: a name that is not UTF-8 in its Windows-1252
    // reading, which the case-blind lookup matches to the folder again.
    platform::saveSetting(kApplication, kSection, kKey, platform::fs::readableText(folder));
    form_.setBackupDir(folder);
    QDialog::done(QDialog::Accepted);
}

void BackupDirForm::cmdCancelClick() {
    // Runs the backup switch's handler, nested in the one waiting for us.
    form_.chkBackup->setChecked(false);
    form_.setBackupDir(QString());
    QDialog::done(QDialog::Rejected);
}

void BackupDirForm::DriveChange() {
    const QString root = platform::driveRoot(Drive->drive());
    if (!root.isEmpty())
        Dir->setPath(root); // a drive that is not ready is passed over
}

void BackupDirForm::reject() {
    // Reached by a close request (QDialog::closeEvent) only: Esc is swallowed.
    cmdCancelClick();
}

void BackupDirForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    // Enter presses the button that has the focus, as Space does; anywhere
    // else it presses neither, since the dialog has no default button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && mods == Qt::NoModifier) {
        event->accept();
        QWidget* focused = focusWidget();
        if ((focused == cmdConfirm || focused == cmdCancel) && focused->isEnabled())
            static_cast<QPushButton*>(focused)->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void BackupDirForm::closeEvent(QCloseEvent* event) {
    if (isVisible())
        cmdCancelClick();
    event->accept();
}

void BackupDirForm::showEvent(QShowEvent* event) {
    platform::ui::centreOnScreen(this);
    QDialog::showEvent(event);
}
