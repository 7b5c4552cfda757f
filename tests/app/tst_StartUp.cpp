/*
 * Checks what the main form shows once Load has run, using file trees built in a temporary
 * AppSandbox. Each test prepares folders, settings and the current folder first, then constructs
 * MainForm and calls Load, because the form takes up this state on the way. Two tests are driven
 * by tables of rows that hold the input and the expected result. A dialog handler set around each
 * row counts dialogs, and the table-driven tests demand that none appeared.
 */
#include "AppSandbox.h"

#include "app/DriveSelector.h"
#include "app/FolderList.h"
#include "app/MainForm.h"
#include "engine/GauModule.h"
#include "platform/core/Settings.h"
#include "platform/core/TestHooks.h"
#include "platform/gui/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {
const QString kFound = QStringLiteral("Flight Simulator 2002 found!");
const QString kInvalid = QStringLiteral("Invalid Flight Simulator 2002 directory");
const QString kChoose = QStringLiteral(": choose the simulator's folder below");
// Built from kChoose, so it must stay below it: constants in one file are initialised from top to
// bottom.
const QString kNoRecord =
    QStringLiteral("The prefix {root}/prefix records no Flight Simulator 2002 folder") + kChoose;
// The same folder in two notations: relative to the sandbox root, and as the registry holds it.
// The final slash lets the rows append names directly.
const QString kFs = QStringLiteral("prefix/drive_c/Program Files/Microsoft Games/FS2002/");
const QString kFsValue = QStringLiteral("C:\\Program Files\\Microsoft Games\\FS2002\\");
} // namespace

class StartUpTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { isolateFromUserFiles(home_); }
    // Qt Test calls this before each row, so the count starts at zero every time. The handler
    // returns 0 without running the dialog, so a stray one cannot block the test.
    void init() {
        dialogs_ = 0;
        platform::ui::setDialogHandler([this](QDialog*) {
            ++dialogs_;
            return 0;
        });
    }
    // The handler captures this object, so it must not stay installed beyond the test.
    void cleanup() { platform::ui::setDialogHandler(nullptr); }

#ifndef _WIN32 // a Wine prefix's registry and drives; the Windows registry is the system's own
    // Qt Test pairs the two functions by the _data suffix and runs the plain one once per row.
    // Rename them together.
    void simulatorFolderAfterStartUp_data();
    void simulatorFolderAfterStartUp();
#endif
    void defaultBackupFolder_data();
    void defaultBackupFolder();
    void startUpResetsWindowVariablesAndExclusions();

private:
    QTemporaryDir home_;
    int dialogs_ = 0;
};

#ifndef _WIN32
void StartUpTest::simulatorFolderAfterStartUp_data() {
    QTest::addColumn<QString>("registry");     // the "Path" value, "" for none
    // A trailing slash asks for a folder, a name without one for a file.
    QTest::addColumn<QStringList>("entries");  // files and folders to make
    QTest::addColumn<QString>("current");      // current folder at start
    QTest::addColumn<QString>("expectedDir");  // folder list after start-up
    QTest::addColumn<QString>("expectedText"); // lblFS2002
    QTest::addColumn<bool>("scanEnabled");

    const QStringList marks{kFs + "aircraft/", kFs + "gauges/", kFs + "fs2002.exe"};
    // The form's path has no final slash, so "…/FS2002/" is cut to "…/FS2002" for the comparison.
    const QString fs = kFs.chopped(1);
    const QString driveC = QStringLiteral("prefix/drive_c");

    QTest::newRow("simulator folder") << kFsValue << marks << "work" << fs << kFound << true;
    // A recorded folder that exists is still opened when a mark is missing. Only the label and the
    // Scan state show that it was refused.
    QTest::newRow("folder lacking fs2002.exe")
        << kFsValue << QStringList{kFs + "aircraft/", kFs + "gauges/"} << "work" << fs << kInvalid
        << false;
    QTest::newRow("folder lacking gauges")
        << kFsValue << QStringList{kFs + "aircraft/", kFs + "fs2002.exe"} << "work" << fs
        << kInvalid << false;
    // The simulator is on disk here, but it is not searched for. The list moves from "work" to the
    // root of drive C:, which lacks the marks, so Scan goes off.
    QTest::newRow("no value") << QString() << marks << "work" << driveC << kNoRecord << false;
    QTest::newRow("value naming a missing folder")
        << QStringLiteral("C:\\Program Files\\Nowhere\\") << marks << "work" << driveC
        << QStringLiteral("The recorded Flight Simulator 2002 folder {root}/prefix/drive_c/Program "
                          "Files/Nowhere is not there") +
               kChoose
        << false;
    // "-": no system.reg at all.
    QTest::newRow("no prefix") << "-" << marks << "work" << driveC
                               << "No Wine prefix at {root}/prefix" + kChoose << false;
    // This folder lies outside the prefix and is reached only through the drive mapping that the
    // test function adds.
    QTest::newRow("folder on drive D:")
        << QStringLiteral("D:\\FS2002\\")
        << QStringList{"drive_d/FS2002/aircraft/", "drive_d/FS2002/gauges/",
                       "drive_d/FS2002/fs2002.exe"}
        << "work"
        << "drive_d/FS2002" << kFound << true;
    // The expected path has the spelling found on disk, not that of the value.
    QTest::newRow("value in another letter case")
        << QStringLiteral("c:\\PROGRAM FILES\\microsoft games\\fs2002\\") << marks << "work" << fs
        << kFound << true;
    QTest::newRow("marks in mixed case")
        << kFsValue << QStringList{kFs + "AIRCRAFT/", kFs + "Gauges/", kFs + "FS2002.Exe"} << "work"
        << fs << kFound << true;
    // Without the slash "aircraft" becomes a plain file, and the folder still passes: the name is
    // enough.
    QTest::newRow("a file named aircraft")
        << kFsValue << QStringList{kFs + "aircraft", kFs + "gauges/", kFs + "fs2002.exe"} << "work"
        << fs << kFound << true;
    // The expected folder is the same as in the fallback rows, so here only the label and the Scan
    // state prove that the value was used.
    QTest::newRow("drive root") << QStringLiteral("C:\\")
                                << QStringList{"prefix/drive_c/aircraft/", "prefix/drive_c/gauges/",
                                               "prefix/drive_c/fs2002.exe"}
                                << "work" << driveC << kFound << true;
    // Starting on drive C:, setting "C:" changes nothing.
    QTest::newRow("simulator folder, current folder on C:")
        << kFsValue << (marks + QStringList{"prefix/drive_c/Users/"}) << "prefix/drive_c/Users"
        << fs << kFound << true;
    // With no value nothing runs the check at all: Scan stays as it was.
    QTest::newRow("no value, current folder on C:")
        << QString() << QStringList{"prefix/drive_c/Users/"} << "prefix/drive_c/Users"
        << "prefix/drive_c/Users" << kNoRecord << true;
}

void StartUpTest::simulatorFolderAfterStartUp() {
    QFETCH(QString, registry);
    QFETCH(QStringList, entries);
    QFETCH(QString, current);
    QFETCH(QString, expectedDir);
    QFETCH(QString, expectedText);
    QFETCH(bool, scanEnabled);

    AppSandbox box;
    box.create(entries);
    // Drive D: exists in every row, so the rows on C: also show that its presence does not disturb
    // them.
    box.create({QStringLiteral("drive_d/")});
    box.addDrive(QStringLiteral("d:"), box.path(QStringLiteral("drive_d")));
    // The removal must succeed, which also proves that the sandbox had written a registry file. A
    // null string goes to setRegistryPath and means no value.
    if (registry == "-")
        QVERIFY(QFile::remove(box.path("prefix/system.reg")));
    else
        box.setRegistryPath(registry);
    // Must come before the form is constructed, since the form's folder list opens on the current
    // folder.
    QDir::setCurrent(box.path(current));

    MainForm form;
    QCOMPARE(form.Dir->path(), box.path(current));
    form.Load();

    QCOMPARE(form.Dir->path(), box.path(expectedDir));
    // The sandbox path is known only at run time, so the rows carry {root} and it is filled in
    // here.
    QCOMPARE(form.lblFS2002->text(), QString(expectedText).replace("{root}", box.path("")));
    QCOMPARE(form.Drive->drive(), QStringLiteral("C:")); // never follows the folder
    // The list starts at the drive that holds its folder, whatever the drive box shows.
    const QString top = expectedDir.startsWith("drive_d")          ? "D:\\"
                        : expectedDir.startsWith("prefix/drive_c") ? "C:\\"
                                                                   : "/";
    QCOMPARE(form.Dir->item(0)->text(), top);
    QCOMPARE(form.cmdScan->isEnabled(), scanEnabled);
    QCOMPARE(form.mnuScan->isEnabled(), scanEnabled);
    // Clean is off even when the simulator was found, and Find is on even when it was not.
    QVERIFY(!form.cmdClean->isEnabled());
    QVERIFY(!form.mnuClean->isEnabled());
    QVERIFY(form.cmdFind->isEnabled());
    QVERIFY(form.mnuFind->isEnabled());
    // A missing or invalid folder is reported in the label alone.
    QCOMPARE(dialogs_, 0);
}
#endif

void StartUpTest::defaultBackupFolder_data() {
    QTest::addColumn<QString>("program");     // program folder
    QTest::addColumn<QStringList>("entries"); // made before start-up
    QTest::addColumn<bool>("backupOn");

    QTest::newRow("created") << "program" << QStringList{} << true;
    QTest::newRow("already there")
        << "program" << QStringList{"program/backup/OLD.GAU", "program/backup/old/"} << true;
    // A plain file of that name also leaves backup switched on, and it must survive.
    QTest::newRow("a file named backup") << "program" << QStringList{"program/backup"} << true;
    // The program folder lies under a file: nobody, root included, can make
    // the backup folder there.
    QTest::newRow("impossible to create") << "blocker/program" << QStringList{"blocker"} << false;
}

void StartUpTest::defaultBackupFolder() {
    QFETCH(QString, program);
    QFETCH(QStringList, entries);
    QFETCH(bool, backupOn);

    AppSandbox box;
    box.create(entries);
    platform::setProgramFolderForTesting(box.path(program));
    // A folder confirmed in an earlier run is not where start-up looks.
    box.create({QStringLiteral("elsewhere/")});
    // The saved folder really exists, so a start-up that read this setting would show it and fail
    // the comparisons below.
    platform::saveSetting(QStringLiteral("Brimstow"), QStringLiteral("General"),
                          QStringLiteral("BackupDir"), box.path(QStringLiteral("elsewhere")));
    const QString backup = box.path(program + QStringLiteral("/backup"));

    MainForm form;
    form.Load();

    QCOMPARE(form.chkBackup->isChecked(), backupOn);
    // When the folder cannot be made, the box is cleared and both the path and the label are
    // empty.
    QCOMPARE(form.cPathBackup, backupOn ? backup : QString());
    QCOMPARE(form.lblBackupDir->text(), backupOn ? platform::displayPath(backup) : QString());
    QCOMPARE(dialogs_, 0);
    for (const QString& entry : std::as_const(entries))
        QVERIFY2(QFileInfo::exists(box.path(entry)), qPrintable(entry)); // left untouched
    // Only the row without entries proves creation. In the row with a file named backup this check
    // would fail, as the path is no folder.
    if (backupOn && entries.isEmpty())
        QVERIFY(QFileInfo(backup).isDir());
}

void StartUpTest::startUpResetsWindowVariablesAndExclusions() {
    AppSandbox box;
    MainForm form;
    // Values that Load must overwrite. nSysGau is static, so a new form alone would not reset it.
    form.nGauToClean = 7;
    form.cPathBackup = QStringLiteral("stale");
    GauModule::nSysGau = 3;
    form.Load();
    QCOMPARE(form.nGauToClean, 0);
    QCOMPARE(GauModule::nSysGau, 0);
    QCOMPARE(form.cPathBackup, box.path(QStringLiteral("program/backup")));
}

// The widgets need the application object that this macro creates. The moc file is included
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(StartUpTest)
#include "tst_StartUp.moc"
