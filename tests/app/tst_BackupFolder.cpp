/*
 * Tests the main window's backup check box together with the folder dialog it opens: which folder
 * the dialog starts on, and what confirming, cancelling or closing it leaves in the window and in
 * the settings. Each case creates its AppSandbox before its MainForm, so that Load already sees
 * the sandbox's program folder. Most cases then go through openDialog, which answers the dialog
 * from a handler and notes its start folder. The remembered folder lives in settings shared by all
 * cases, so it is emptied before each one.
 */
#include "AppSandbox.h"

#include "app/BackupDirForm.h"
#include "app/DriveSelector.h"
#include "app/FolderList.h"
#include "app/MainForm.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Settings.h"
#include "platform/gui/Dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <functional>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Reads the setting directly, so a case can check what was stored apart from what the window
// shows.
QString remembered() {
    return platform::getSetting(QStringLiteral("Brimstow"), QStringLiteral("General"),
                                QStringLiteral("BackupDir"), QString());
}

void remember(const QString& folder) {
    platform::saveSetting(QStringLiteral("Brimstow"), QStringLiteral("General"),
                          QStringLiteral("BackupDir"), folder);
}

} // namespace

class BackupFolderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { isolateFromUserFiles(home_); }
    void init() { remember(QString()); }
    // Handlers capture locals of a case by reference. A failed check returns from the case early,
    // so the handler is dropped here as well.
    void cleanup() { platform::ui::setDialogHandler(nullptr); }

    void uncheckingSwitchesBackupOffWithoutDialog();
    void confirmWithoutMovingTakesTheStartFolder();
    void confirmedFolderIsTheNextStartFolder_data();
    void confirmedFolderIsTheNextStartFolder();
    void deletedRememberedFolderFallsBackToTheDefault();
    void cancelSwitchesBackupOff();
    void enterPressesOnlyTheFocusedButton_data();
    void enterPressesOnlyTheFocusedButton();
    void closeRequestActsAsCancel();
#ifndef _WIN32 // drives of a Wine prefix
    void dialogDriveMovesItsFolderList();
#endif

private:
    // Starts the window as the program does, then answers the next backup
    // dialog with `answer`, which gets the dialog, as the user would.
    void openDialog(MainForm& form, const std::function<void(BackupDirForm&)>& answer);

    // Holds the isolated home and settings, so it has to outlive every case.
    QTemporaryDir home_;
    QString startFolder_; // the dialog's folder when it opened
};

// The handler gets the dialog, lets `answer` click in it and returns the dialog's result. A failed
// check inside `answer` leaves only that lambda, not the calling case; the test is still marked as
// failed.
void BackupFolderTest::openDialog(MainForm& form,
                                  const std::function<void(BackupDirForm&)>& answer) {
    startFolder_.clear();
    int opened = 0;
    platform::ui::setDialogHandler([&](QDialog* dialog) {
        ++opened;
        auto* backup = qobject_cast<BackupDirForm*>(dialog);
        // Another kind of dialog is refused with -1 but has been counted, so it also upsets the
        // check for exactly one dialog at the end.
        if (!backup)
            return -1;
        // Taken before `answer` runs, since that may move the list to another folder.
        startFolder_ = backup->Dir->path();
        answer(*backup);
        return backup->result();
    });
    // Setting a checked box to checked again signals no change, so a box that Load left on is
    // switched off first.
    if (form.chkBackup->isChecked())
        form.chkBackup->setChecked(false);
    form.chkBackup->setChecked(true);
    platform::ui::setDialogHandler(nullptr);
    QCOMPARE(opened, 1);
}

void BackupFolderTest::uncheckingSwitchesBackupOffWithoutDialog() {
    AppSandbox box;
    MainForm form;
    form.Load();
    QCOMPARE(form.cPathBackup, box.path(QStringLiteral("program/backup")));
    int opened = 0;
    // The comma expression counts the call and returns 0. The handler is installed after Load, so
    // only dialogs caused by the click count.
    platform::ui::setDialogHandler([&opened](QDialog*) { return ++opened, 0; });
    form.chkBackup->click();
    QVERIFY(!form.chkBackup->isChecked());
    QCOMPARE(form.lblBackupDir->text(), QString());
    QCOMPARE(form.cPathBackup, QString());
    QCOMPARE(opened, 0);
}

void BackupFolderTest::confirmWithoutMovingTakesTheStartFolder() {
    AppSandbox box;
    MainForm form;
    form.Load();
    const QString backup = box.path(QStringLiteral("program/backup"));
    openDialog(form, [](BackupDirForm& d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Brimstow"));
        d.cmdConfirm->click();
    });
    QCOMPARE(startFolder_, backup);
    QVERIFY(form.chkBackup->isChecked());
    QCOMPARE(form.lblBackupDir->text(), platform::displayPath(backup));
    QCOMPARE(form.cPathBackup, backup);
    QCOMPARE(remembered(), backup);
}

void BackupFolderTest::confirmedFolderIsTheNextStartFolder_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("reading"); // as the setting keeps it
    QTest::newRow("plain name") << QByteArray("Saved Gauges") << QStringLiteral("Saved Gauges");
#ifndef _WIN32
    // Remembered in its Windows-1252 reading, found again by that reading.
    QTest::newRow("name in Windows-1252 bytes")
        << QByteArray("Sauvegard\xe9") << QStringLiteral("Sauvegard\u00e9");
#endif
}

// Follows one folder through three openings: confirmed in a first window, offered again in the
// same window, then offered in a second window that stands for the next run.
void BackupFolderTest::confirmedFolderIsTheNextStartFolder() {
    QFETCH(QByteArray, name);
    QFETCH(QString, reading);
    AppSandbox box;
#ifdef _WIN32
    Q_UNUSED(name);
    box.create({reading + u'/'});
    const QString saved = box.path(reading);
#else
    // The folder is made with mkdir from raw bytes, because the byte E9 alone is not valid UTF-8.
    // `saved` is the program's own string for those bytes.
    const QByteArray folder = platform::fs::toNative(box.path(QString())) + '/' + name;
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    const QString saved = platform::fs::fromNative(folder);
#endif
    {
        MainForm form;
        form.Load();
        openDialog(form, [&saved](BackupDirForm& d) {
            QVERIFY(d.Dir->setPath(saved));
            d.cmdConfirm->click();
        });
        QCOMPARE(form.cPathBackup, saved);
        // The window holds `saved`, while the setting holds the path in its readable spelling, so
        // the two are compared with different strings.
        QCOMPARE(remembered(), box.path(reading));

        // Unchecking and checking again opens on the folder last confirmed.
        openDialog(form, [](BackupDirForm& d) { d.cmdConfirm->click(); });
        QCOMPARE(startFolder_, saved);
    }
    // The next run starts with the default folder, and the dialog opens on
    // the remembered one.
    MainForm next;
    next.Load();
    QCOMPARE(next.cPathBackup, box.path(QStringLiteral("program/backup")));
    openDialog(next, [](BackupDirForm& d) { d.cmdCancel->click(); });
    QCOMPARE(startFolder_, saved);
#ifndef _WIN32
    // The temporary folder's own clean-up cannot spell names in other bytes.
    QCOMPARE(::rmdir(folder.constData()), 0);
#endif
}

void BackupFolderTest::deletedRememberedFolderFallsBackToTheDefault() {
    AppSandbox box;
    MainForm form;
    form.Load();
    const QString backup = box.path(QStringLiteral("program/backup"));
    // "gone" is never created, so the remembered path leads nowhere. The default folder is removed
    // too, which leaves the dialog no existing folder to start on.
    remember(box.path(QStringLiteral("gone")));
    QVERIFY(QDir(backup).removeRecursively());

    openDialog(form, [](BackupDirForm& d) { d.cmdConfirm->click(); });
    QCOMPARE(startFolder_, backup);
    QVERIFY(QFileInfo(backup).isDir()); // made again
    QCOMPARE(form.cPathBackup, backup);
    QCOMPARE(remembered(), backup);
}

// Cancelling clears the window's own folder but keeps the remembered one, so "kept" is still
// stored afterwards.
void BackupFolderTest::cancelSwitchesBackupOff() {
    AppSandbox box;
    box.create({QStringLiteral("kept/")});
    remember(box.path(QStringLiteral("kept")));
    MainForm form;
    form.Load();
    openDialog(form, [](BackupDirForm& d) { d.cmdCancel->click(); });
    QVERIFY(!form.chkBackup->isChecked());
    QCOMPARE(form.lblBackupDir->text(), QString());
    QCOMPARE(form.cPathBackup, QString());
    QCOMPARE(remembered(), box.path(QStringLiteral("kept")));
}

void BackupFolderTest::enterPressesOnlyTheFocusedButton_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("outcome"); // "open", "confirmed" or "cancelled"

    QTest::newRow("Return on Confirm") << "cmdConfirm" << int(Qt::Key_Return) << "confirmed";
    QTest::newRow("keypad Enter on Cancel") << "cmdCancel" << int(Qt::Key_Enter) << "cancelled";
    QTest::newRow("Return in the folder list") << "Dir" << int(Qt::Key_Return) << "open";
    QTest::newRow("Return in the drive box") << "Drive" << int(Qt::Key_Return) << "open";
    // A plain QDialog rejects itself on Esc, so the Esc rows expect that behaviour to be switched
    // off.
    QTest::newRow("Esc on Confirm") << "cmdConfirm" << int(Qt::Key_Escape) << "open";
    QTest::newRow("Esc in the folder list") << "Dir" << int(Qt::Key_Escape) << "open";
}

// Enter presses the focused button as Space does; with the focus elsewhere
// Enter presses neither, and Esc never does.
void BackupFolderTest::enterPressesOnlyTheFocusedButton() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, outcome);
    AppSandbox box;
    MainForm form;
    form.Load();
    bool openAfterKey = false;
    openDialog(form, [&](BackupDirForm& d) {
        // Push buttons in a QDialog are autoDefault unless told otherwise, and Enter in another
        // widget would then press one of them.
        QVERIFY(!d.cmdConfirm->autoDefault() && !d.cmdCancel->autoDefault());
        QVERIFY(!d.cmdConfirm->isDefault() && !d.cmdCancel->isDefault());
        // The dialog has to be on screen for the key to reach a focused widget and for isVisible
        // to mean anything below.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Looks the widget up by object name, so the names in the data rows must match those set
        // in the dialog.
        QWidget* target = d.findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // The result alone cannot tell an untouched dialog from a rejected one, since
        // QDialog::Rejected is 0 as well; visibility makes the difference.
        openAfterKey = d.isVisible() && d.result() == 0;
        // A dialog the key left open is cancelled here. "open" and "cancelled" rows therefore end
        // with backup off alike, and only openAfterKey tells them apart.
        if (openAfterKey)
            d.cmdCancel->click();
    });
    QCOMPARE(openAfterKey, outcome == "open");
    QCOMPARE(form.chkBackup->isChecked(), outcome == "confirmed");
    QCOMPARE(form.cPathBackup,
             outcome == "confirmed" ? box.path(QStringLiteral("program/backup")) : QString());
}

void BackupFolderTest::closeRequestActsAsCancel() {
    AppSandbox box;
    MainForm form;
    form.Load();
    bool closed = false;
    openDialog(form, [&closed](BackupDirForm& d) {
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // close() returns true only when the dialog accepted the request, so one that ignored it
        // would fail the check after openDialog.
        closed = d.close();
    });
    QVERIFY(closed);
    QVERIFY(!form.chkBackup->isChecked());
    QCOMPARE(form.lblBackupDir->text(), QString());
    QCOMPARE(form.cPathBackup, QString());
    QCOMPARE(remembered(), QString());
}

#ifndef _WIN32
void BackupFolderTest::dialogDriveMovesItsFolderList() {
    AppSandbox box;
    box.create({QStringLiteral("drive_e/Backups/")});
    box.addDrive(QStringLiteral("e:"), box.path(QStringLiteral("drive_e")));
    MainForm form;
    form.Load();
    // Stored after Load, so the dialog must read the setting when it opens rather than when the
    // window loads.
    remember(box.path(QStringLiteral("drive_e/Backups")));
    openDialog(form, [&box](BackupDirForm& d) {
        // The drive box is not set to the start folder's drive; the list
        // starts at that drive all the same.
        QCOMPARE(d.Dir->path(), box.path(QStringLiteral("drive_e/Backups")));
        QCOMPARE(d.Dir->item(0)->text(), QStringLiteral("E:\\"));
        QVERIFY(d.Drive->drive() != QStringLiteral("E:"));
        // The list is first moved off drive E:, so that its return there can only come from the
        // drive box.
        QVERIFY(d.Dir->setPath(box.path(QStringLiteral("program"))));
        d.Drive->setDrive(QStringLiteral("e:"));
        QCOMPARE(d.Dir->path(), box.path(QStringLiteral("drive_e")));
        QCOMPARE(d.Dir->count(), 2); // E:\ and Backups
        // Asks for "backups" in lower case; the path checked after confirming is "Backups", the
        // spelling on disk.
        QVERIFY(d.Dir->setPath(box.path(QStringLiteral("drive_e/backups"))));
        d.cmdConfirm->click();
    });
    QCOMPARE(form.cPathBackup, box.path(QStringLiteral("drive_e/Backups")));
    QCOMPARE(form.Drive->drive(), QStringLiteral("C:")); // the main window's own is untouched
}
#endif

// The cases use widgets, so this main creates a QApplication. The .moc is included below because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(BackupFolderTest)
#include "tst_BackupFolder.moc"
