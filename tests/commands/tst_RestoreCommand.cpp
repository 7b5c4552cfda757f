/*
 * Exercises the Restore command end to end: a test builds a simulated installation, fills the
 * backup folder through Scan and Clean or by writing copies directly, then triggers the menu item.
 * The restore window is handled in the callback stored in seam.dialog, which must be set before
 * the trigger because it runs while the window is open. Afterwards the tests compare the messages
 * gathered by the seam, the folders on disk and the lines of CLEANLOG.TXT. Where a Clean runs
 * first, seam.messages is cleared before Restore, so that positions in seam.texts() count
 * Restore's messages alone. The helpers on raw bytes serve the Unix tests, whose file names are
 * not valid UTF-8.
 */
#include "CommandFixture.h"

#include "app/BackupDirForm.h"
#include "app/FolderList.h"
#include "app/GaugeList.h"
#include "commands/gui/restoreForm.h"
#include "platform/core/FileSystem.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QStringDecoder>
#include <QTest>
#include <QTreeWidget>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#endif

namespace {

// The rows come in the order they are shown, so the result follows the current sort column; the
// sorting checks depend on this.
QStringList listed(const restoreForm& window) {
    QStringList names;
    for (int i = 0; i < window.lstBackup->topLevelItemCount(); ++i)
        names << window.lstBackup->topLevelItem(i)->text(0);
    return names;
}

// Goes through the window's own button instead of setting check states, so a row that takes no
// check mark stays unchecked here too.
void checkAll(restoreForm& window) {
    window.cmdCheckAll->click();
}

// Each row's copy and state.
QStringList states(const restoreForm& window) {
    // A row reads, for example, "Stray.gau: not in the log", so one comparison covers the rows,
    // their order and their states.
    QStringList rows;
    for (int i = 0; i < window.lstBackup->topLevelItemCount(); ++i)
        rows << window.lstBackup->topLevelItem(i)->text(restoreForm::ColCopy) + ": " +
                    window.lstBackup->topLevelItem(i)->text(restoreForm::ColState);
    return rows;
}

// The log's lines of one kind, without their time.
QStringList logLines(const SimFixture& sim, const QString& kind) {
    // A log line is split at its tabs into time, kind and the rest. "time, deleted, A, 14, B"
    // asked for as "deleted" gives back A, 14 and B, still joined by tabs.
    QStringList lines;
    const QString text =
        QString::fromUtf8(SimFixture::readFile(sim.program() + platform::kSep + "CLEANLOG.TXT"));
    for (const QString& line : text.split("\r\n")) {
        // The text after the last line end splits into a single empty field, so the size must be
        // tested before fields[1] is read.
        QStringList fields = line.split('\t');
        if (fields.size() > 1 && fields[1] == kind)
            lines << fields.mid(2).join('\t');
    }
    return lines;
}

// The caller passes the kind and its fields already joined by tabs; a fixed time is put in front.
// The file is closed when the function returns, so the line is on disk before Restore reads the
// log.
void appendToLog(const SimFixture& sim, const QString& line) {
    QFile file(sim.program() + platform::kSep + "CLEANLOG.TXT");
    // Encoded before writing, so that the length compared below counts bytes and not characters.
    const QByteArray bytes = ("2026-01-01T10:00:00+00:00\t" + line + "\r\n").toUtf8();
    testsupport::requireSetUp(file.open(QIODevice::Append) && file.write(bytes) == bytes.size(),
                              file.fileName());
}

#ifdef Q_OS_UNIX
// A file or folder whose name is given in bytes, as Qt's file classes
// cannot name it.
void writeRaw(const QByteArray& path, const QByteArray& bytes) {
    FILE* file = std::fopen(path.constData(), "wb");
    const bool written = file && std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file) ==
                                     size_t(bytes.size());
    // fclose comes before `written` in the condition so that the file is closed after a short
    // write too. Its result counts because buffered bytes may reach the disk only at that point.
    testsupport::requireSetUp(file && std::fclose(file) == 0 && written, QString::fromUtf8(path));
}

// A file that cannot be opened gives an empty array, which fails a comparison with the non-empty
// contents the tests expect.
QByteArray readRaw(const QByteArray& path) {
    QByteArray bytes;
    if (FILE* file = std::fopen(path.constData(), "rb")) {
        char buffer[4096];
        // The last block is usually shorter than the buffer, so just the n bytes read are
        // appended; 0 ends the loop at the end of the file or on an error.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.append(buffer, qsizetype(n));
        std::fclose(file);
    }
    return bytes;
}

// Removes everything under `root` at its end, names in any bytes too (the
// temporary folder's own clean-up sees only UTF-8 names).
struct RawTree {
    // The tests declare this object after their SimFixture, so it is destroyed first and empties
    // the folder before the fixture's own clean-up runs.
    QByteArray root;
    ~RawTree() {
        ::nftw(
            root.constData(),
            [](const char* path, const struct stat*, int, FTW* at) {
                // Level 0 is the root itself, which stays for its owner to remove. FTW_DEPTH
                // visits a folder after its contents, so it is empty when its turn comes, and
                // FTW_PHYS keeps the walk from following links out of the tree. A non-zero result
                // from remove ends the walk.
                return at->level == 0 ? 0 : ::remove(path);
            },
            16, FTW_DEPTH | FTW_PHYS);
    }
};

// The names of a folder's entries as bytes, sorted.
QList<QByteArray> rawNames(const QByteArray& folder) {
    // Names that begin with a dot are skipped, "." and ".." among them. A folder that cannot be
    // opened gives an empty list.
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                names << QByteArray(entry->d_name);
        ::closedir(dir);
    }
    // readdir promises no order. Sorting by bytes gives a fixed one, in which "x (2).gau" stands
    // before "x.gau" because a space is smaller than a dot.
    std::sort(names.begin(), names.end());
    return names;
}

#endif

} // namespace

// Each test makes its own SimFixture, Seam and TestForm, so no installation or message carries
// over from one to the next. A slot whose name ends in _data supplies the rows for the test it is
// named after.
class RestoreCommandTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpTestEnvironment(); }
    void menuItemFollowsClean();
    void putsCopiesBackWhereCleanFoundThem_data();
    void putsCopiesBackWhereCleanFoundThem();
    void gaugeInstalledInAnotherCaseIsLeftAlone();
    // Names that differ only in case are one file on Windows, and names
    // in bytes that are not the system's text exist only on POSIX systems.
#ifdef Q_OS_UNIX
    void gaugeInstalledInATwinFolderIsLeftAlone_data();
    void gaugeInstalledInATwinFolderIsLeftAlone();
    void copiesOfTwinsGoBackEachAsItsOwnFile();
    void namesInOtherBytesAreLoggedAsTheyReadAndComeBackAsTheyWere();
    void namesThatWouldCutLogLinesStayOneLineAndComeBack();
#endif
    void withoutSimulatorFolderRestoresNothing();
};

void RestoreCommandTest::menuItemFollowsClean() {
    SimFixture sim;
    Seam seam;
    TestForm form;
    const QList<QAction*> actions = form.mnuGauges->actions();
    // The positions are those in the menu's action list, where a separator counts as an entry, so
    // nothing at all may stand between the two items.
    QCOMPARE(actions.indexOf(form.mnuRestore), actions.indexOf(form.mnuClean) + 1);
    QCOMPARE(form.mnuRestore->text(), "&Restore...");
    QCOMPARE(form.mnuRestore->toolTip(), "Put back gauges from the backup folder");
    // No folder has been opened by this test, and the item is enabled all the same: the restore
    // window itself tells the user when there is no simulator folder.
    QVERIFY(form.mnuRestore->isEnabled());
}

// The flag does not decide whether Clean makes copies. Backup is switched off only after Clean has
// run, and Restore must still look in the same folder.
void RestoreCommandTest::putsCopiesBackWhereCleanFoundThem_data() {
    QTest::addColumn<bool>("backupOn");
    QTest::newRow("backup on") << true;
    QTest::newRow("backup off: the default folder") << false;
}

void RestoreCommandTest::putsCopiesBackWhereCleanFoundThem() {
    QFETCH(bool, backupOn);
    SimFixture sim;
    sim.panel("C172/panel/panel.cfg", {"Cessna"});
    sim.gauge("Cessna.gau", 1200);
    sim.gauge("Keep.gau", 100);
    sim.gauge("Old_Radio.gau", 500);
    sim.gauge("zz_nav.GAU", 300, true);
    // Read before Clean takes the file out of the gauge folder; these bytes are later compared
    // with both the restored gauge and its backup copy.
    const QByteArray nav = SimFixture::readFile(sim.gauges() + platform::kSep + "zz_nav.GAU");
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.cmdScan->click();
    // The panel uses Cessna and the test unchecks KEEP, which leaves Old_Radio and zz_nav as the
    // two gauges Clean removes.
    QVERIFY(form.setChecked("KEEP", false));
    form.cmdClean->click();
    QCOMPARE(SimFixture::names(sim.gauges()), QStringList({"Cessna.gau", "Keep.gau"}));

    // A second version of Old_Radio, copies the log does not know, one the
    // log places outside this simulator folder, and no gauge at all.
    QVERIFY(SimFixture::writeFile(sim.backup() + platform::kSep + "OLD_RADIO (2).GAU",
                                  "second version"));
    // The line has the form Clean writes: gauge path, size, copy path. The size is the 14 bytes of
    // "second version", and the window lists the copy as ready to go back to Old_Radio.gau, the
    // same target as the first copy.
    appendToLog(sim, "deleted\t" + sim.gauges() + platform::kSep + "Old_Radio.gau\t14\t" +
                         sim.backup() + platform::kSep + "OLD_RADIO (2).GAU");
    QVERIFY(SimFixture::writeFile(sim.backup() + platform::kSep + "Stray.gau", "stray"));
    QVERIFY(SimFixture::writeFile(sim.backup() + platform::kSep + "Outside.GAU", "outside"));
#ifdef Q_OS_WIN
    const QString elsewhere = "D:\\elsewhere";
#else
    const QString elsewhere = "/elsewhere";
#endif
    // The window names the installation by the folder above GAUGES, so this path is expected to
    // show as "from another installation" followed by `elsewhere`.
    appendToLog(sim, "deleted\t" + elsewhere + platform::kSep + "GAUGES" + platform::kSep +
                         "Elsewhere.gau\t7\t" + sim.backup() + platform::kSep + "Outside.GAU");
    QVERIFY(SimFixture::writeFile(sim.backup() + platform::kSep + "readme.txt", "not a gauge"));
    if (!backupOn)
        form.chkBackup->click();
    // Fills the gauge list again, so that finding it empty after Restore shows that Restore
    // cleared it.
    form.cmdScan->click();
    QVERIFY(form.GauList->count() > 0);
    seam.messages.clear();

    seam.dialog = [&](QDialog* dialog) {
        auto* window = qobject_cast<restoreForm*>(dialog);
        if (!window)
            return 0;
        // QCOMPARE and QVERIFY leave the enclosing function with a plain return, which does not
        // fit a callback that returns an int. The inner lambda takes that return, and the window
        // is still closed below when a check fails.
        [&] {
            QCOMPARE(window->windowTitle(), "Brimstow - Restore Gauges");
            QCOMPARE(window->backupFolder(), sim.backup());
            QCOMPARE(
                states(*window),
                QStringList({"OLD_RADIO (2).GAU: ready", copyName("Old_Radio.gau") + ": ready",
                             "Outside.GAU: from another installation: " + elsewhere,
                             "Stray.gau: not in the log", copyName("zz_nav.GAU") + ": ready"}));
            // A size under one kilobyte shows as 0 Kb, so the exact 500 bytes are found in the
            // tool tip.
            QCOMPARE(window->lstBackup->topLevelItem(1)->text(restoreForm::ColSize), "0 Kb");
            QCOMPARE(window->lstBackup->topLevelItem(1)->toolTip(restoreForm::ColSize),
                     "500 bytes");
            QCOMPARE(window->lstBackup->topLevelItem(1)->text(restoreForm::ColTarget),
                     sim.gauges() + platform::kSep + "Old_Radio.gau");
            QVERIFY(!window->lstBackup->topLevelItem(1)->text(restoreForm::ColDate).isEmpty());
            // Sizes sort by their bytes, not by the text "0 Kb" they all show.
            window->lstBackup->sortByColumn(restoreForm::ColSize, Qt::AscendingOrder);
            // The sizes are 5, 7, 14, 300 and 500 bytes, in this order.
            QCOMPARE(listed(*window),
                     QStringList({"Stray.gau", "Outside.GAU", "OLD_RADIO (2).GAU",
                                  copyName("zz_nav.GAU"), copyName("Old_Radio.gau")}));
            // Back to the order by name, so that index 2 below is Outside.GAU again.
            window->lstBackup->sortByColumn(restoreForm::ColCopy, Qt::AscendingOrder);
            QVERIFY(!window->cmdRestore->isEnabled());
            checkAll(*window);
            // Another installation's copy cannot be checked.
            QCOMPARE(window->lstBackup->topLevelItem(2)->checkState(0), Qt::Unchecked);
            QVERIFY(window->cmdRestore->isEnabled());
            window->cmdRestore->click();
            QVERIFY(!window->cmdRestore->isEnabled()); // the list starts afresh
        }();
        window->cmdClose->click();
        return window->result();
    };
    form.mnuRestore->trigger();

    // Shows that the callback really ran; without a window its checks would be passed over in
    // silence.
    QCOMPARE(seam.dialogs, 1);
    // The copy no log line names goes in only after a question naming it.
    QCOMPARE(
        seam.texts(),
        QStringList({"This copy is not as the Clean log has it:\nStray.gau (not in the log) "
                     "to " +
                         sim.gauges() + platform::kSep + "Stray.gau\nPut it back all the same?",
                     "3 gauges restored.\nLeft alone, already installed:\n" +
                         copyName("Old_Radio.gau") + " (" + sim.gauges() + platform::kSep +
                         "Old_Radio.gau is installed)"}));
    QCOMPARE(seam.messages[0].title, "Brimstow");
    QCOMPARE(SimFixture::names(sim.gauges()),
             QStringList({"Cessna.gau", "Keep.gau", "Old_Radio.gau", "Stray.gau", "zz_nav.GAU"}));
    // Four copies were checked and three went in. "OLD_RADIO (2).GAU" comes first in the list and
    // takes the name Old_Radio.gau, so the 500-byte copy finds its target installed and is left
    // alone.
    QCOMPARE(SimFixture::readFile(sim.gauges() + platform::kSep + "Old_Radio.gau"),
             "second version");
    QCOMPARE(SimFixture::readFile(sim.gauges() + platform::kSep + "zz_nav.GAU"), nav);
    // Every backup copy stays, the read-only one too.
    QStringList copies{"OLD_RADIO (2).GAU", copyName("Old_Radio.gau"), "Outside.GAU", "Stray.gau",
                       "readme.txt",        copyName("zz_nav.GAU")};
    copies.sort();
    QCOMPARE(SimFixture::names(sim.backup()), copies);
    QCOMPARE(SimFixture::readFile(sim.backup() + platform::kSep + "zz_nav.GAU"), nav);
    // The lines follow the order of the work: copies the log knows go first, then Stray.gau after
    // its question, although it stands above zz_nav.GAU in the list. The copy left alone gets no
    // line.
    QCOMPARE(logLines(sim, "restored"),
             QStringList({sim.backup() + platform::kSep + "OLD_RADIO (2).GAU\t14\t" + sim.gauges() +
                              platform::kSep + "Old_Radio.gau",
                          sim.backup() + platform::kSep + copyName("zz_nav.GAU") + "\t300\t" +
                              sim.gauges() + platform::kSep + "zz_nav.GAU",
                          sim.backup() + platform::kSep + "Stray.gau\t5\t" + sim.gauges() +
                              platform::kSep + "Stray.gau"}));

    // As after Clean: the next Scan shows what is installed now.
    QCOMPARE(form.GauList->count(), 0);
    QCOMPARE(form.lblSpace->text(), QString());
    // With the list emptied there is nothing to delete until a new Scan, and both the button and
    // the menu item must say so.
    QVERIFY(!form.cmdClean->isEnabled());
    QVERIFY(!form.mnuClean->isEnabled());
}

// A case-sensitive file system would let CESSNA.GAU be written beside Cessna.gau, so a plain test
// for the exact file name would not find the installed gauge. The names have to be compared
// without regard to case.
void RestoreCommandTest::gaugeInstalledInAnotherCaseIsLeftAlone() {
    SimFixture sim;
    sim.gauge("Cessna.gau", 1200);
    QVERIFY(SimFixture::writeFile(sim.backup() + platform::kSep + "CESSNA.GAU", "older cessna"));
    QVERIFY(SimFixture::writeFile(sim.backup() + platform::kSep + "Spare.gau", "spare"));
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    seam.dialog = [&](QDialog* dialog) {
        auto* window = qobject_cast<restoreForm*>(dialog);
        [&] {
            QCOMPARE(states(*window),
                     QStringList({"CESSNA.GAU: installed already", "Spare.gau: not in the log"}));
            // The space bar checks the current item, as in the gauge list;
            // an installed gauge's copy takes no check mark.
            QTreeWidgetItem* installed = window->lstBackup->topLevelItem(0);
            QTreeWidgetItem* spare = window->lstBackup->topLevelItem(1);
            window->lstBackup->setCurrentItem(installed);
            QTest::keyClick(window->lstBackup, Qt::Key_Space);
            QVERIFY(!window->cmdRestore->isEnabled());
            window->lstBackup->setCurrentItem(spare);
            QTest::keyClick(window->lstBackup, Qt::Key_Space);
            QCOMPARE(spare->checkState(0), Qt::Checked);
            window->cmdCheckNone->click();
            QCOMPARE(spare->checkState(0), Qt::Unchecked);
            // The current item is still Spare.gau after Check None, so the space bar checks it
            // again and Restore acts on a mark set from the keyboard.
            QTest::keyClick(window->lstBackup, Qt::Key_Space);
            window->cmdRestore->click();
        }();
        return 1;
    };
    // Answers the one question of this run, whether to put back Spare.gau, which the log does not
    // know.
    seam.answers = {platform::ui::Answer::Yes};

    form.mnuRestore->trigger();

    // Message 0 is the question and message 1 the result. value() gives an empty string when there
    // are fewer messages, so the comparison fails instead of reading past the end.
    QCOMPARE(seam.texts().value(1), "1 gauge restored.");
    QCOMPARE(SimFixture::names(sim.gauges()), QStringList({"Cessna.gau", "Spare.gau"}));
    // The installed file still has its own 1200 bytes and not the text "older cessna" of the copy.
    QCOMPARE(SimFixture::readFile(sim.gauges() + platform::kSep + "Cessna.gau"),
             QByteArray(1200, 'C'));
    QCOMPARE(logLines(sim, "restored"),
             QStringList{sim.backup() + platform::kSep + "Spare.gau\t5\t" + sim.gauges() +
                         platform::kSep + "Spare.gau"});
}

#ifdef Q_OS_UNIX
void RestoreCommandTest::gaugeInstalledInATwinFolderIsLeftAlone_data() {
    QTest::addColumn<bool>("logged");
    QTest::newRow("going back where the log says") << true;
    QTest::newRow("a copy the log does not know") << false;
}

// "Gauges" beside "GAUGES": a gauge either one holds is installed, wherever
// its copy would go back.
void RestoreCommandTest::gaugeInstalledInATwinFolderIsLeftAlone() {
    QFETCH(bool, logged);
    SimFixture sim;
    const QString twin = sim.fs2002() + "/Gauges";
    // A second folder whose name differs only in case, which leaves the one the fixture made as it
    // is.
    QVERIFY(QDir().mkpath(twin));
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    // Scan and Clean leave both a copy and its log line, while the other branch writes a copy the
    // log knows nothing of. The window must show "installed already" for both.
    if (logged) {
        sim.gauge("Old1.gau", 300);
        form.cmdScan->click();
        form.cmdClean->click();
        QCOMPARE(SimFixture::names(sim.backup()), QStringList{"Old1.gau"});
    } else {
        QVERIFY(SimFixture::writeFile(sim.backup() + "/Old1.gau", "old one"));
    }
    QCOMPARE(SimFixture::names(sim.gauges()), QStringList());
    // Written only after Clean, because Scan reads both folders and would offer this unused gauge
    // for deletion too. GAUGES is empty by now, so the twin folder alone makes Old1 count as
    // installed.
    QVERIFY(SimFixture::writeFile(twin + "/OLD1.GAU", "installed since"));
    QVERIFY(SimFixture::writeFile(sim.backup() + "/Other.gau", "other"));
    seam.messages.clear();
    seam.dialog = [&](QDialog* dialog) {
        auto* window = qobject_cast<restoreForm*>(dialog);
        [&] {
            QCOMPARE(states(*window),
                     QStringList({"Old1.gau: installed already", "Other.gau: not in the log"}));
            // Old1.gau takes no check mark, so Other.gau is the only copy that Restore works on.
            checkAll(*window);
            window->cmdRestore->click();
        }();
        return 1;
    };

    form.mnuRestore->trigger();

    QCOMPARE(seam.texts().value(1), "1 gauge restored.");
    QCOMPARE(SimFixture::names(sim.gauges()), QStringList{"Other.gau"});
    QCOMPARE(SimFixture::names(twin), QStringList{"OLD1.GAU"});
    QCOMPARE(SimFixture::readFile(twin + "/OLD1.GAU"), "installed since");
    QCOMPARE(logLines(sim, "restored"),
             QStringList{sim.backup() + "/Other.gau\t5\t" + sim.gauges() + "/Other.gau"});
}

// Two Cleans of twins leave copies whose names differ only in case; each is
// the copy of its own gauge file, whichever the log names last.
void RestoreCommandTest::copiesOfTwinsGoBackEachAsItsOwnFile() {
    SimFixture sim;
    sim.gauge("TWIN.GAU", 2000);
    sim.gauge("Twin.gau", 10);
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.cmdScan->click();
    QCOMPARE(form.checkedItems(), QStringList({"TWIN", "TWIN"}));
    // Items of the same name are ordered by their exact file names, and capitals sort first: index
    // 0 is TWIN.GAU, index 1 Twin.gau.
    form.GauList->setChecked(1, false); // Twin.gau stays
    form.cmdClean->click();
    form.cmdScan->click();
    // The new Scan has checked Twin.gau again, so this second Clean removes it and its log line
    // comes after that of TWIN.GAU.
    form.cmdClean->click();
    QCOMPARE(SimFixture::names(sim.gauges()), QStringList());
    QCOMPARE(SimFixture::names(sim.backup()), QStringList({"TWIN.GAU", "Twin.gau"}));

    seam.messages.clear();
    seam.dialog = [&](QDialog* dialog) {
        auto* window = qobject_cast<restoreForm*>(dialog);
        checkAll(*window);
        window->cmdRestore->click();
        return 1;
    };
    form.mnuRestore->trigger();

    // The first goes back under its own name; the second finds it there.
    QCOMPARE(seam.texts(), QStringList{"1 gauge restored.\nLeft alone, already installed:\n"
                                       "Twin.gau (" +
                                       sim.gauges() + "/TWIN.GAU is installed)"});
    QCOMPARE(SimFixture::names(sim.gauges()), QStringList{"TWIN.GAU"});
    // The 2000 bytes show that TWIN.GAU came from its own copy and not from the 10-byte copy of
    // Twin.gau, which the log names last.
    QCOMPARE(SimFixture::readFile(sim.gauges() + "/TWIN.GAU"), QByteArray(2000, 'T'));
}

// An old archive's Windows-1252 names: the log stays UTF-8 text, and Restore
// still finds the copies and puts the gauge file's own bytes back.
void RestoreCommandTest::namesInOtherBytesAreLoggedAsTheyReadAndComeBackAsTheyWere() {
    SimFixture sim;
    const RawTree tree{QFile::encodeName(sim.root())};
    const QByteArray gauges = QFile::encodeName(sim.gauges());
    // A lone byte e9 is "é" in Windows-1252 but is not valid UTF-8, so the folder is named and
    // made through bytes.
    const QByteArray backup = QFile::encodeName(sim.program()) + "/Sauvegarde\xe9";
    // The literal is split because a hex escape takes in every hex digit that follows: in one
    // piece, the "c" of "cran" would become part of the escape.
    const QByteArray gauge = "Vieux\xe9"
                             "cran.gau";
    QCOMPARE(::mkdir(backup.constData(), 0755), 0);
    writeRaw(gauges + "/" + gauge, "first version");
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    // Backup into the folder of other bytes, chosen in the backup dialog.
    form.chkBackup->click();
    seam.dialog = [&](QDialog* dialog) {
        auto* window = qobject_cast<BackupDirForm*>(dialog);
        // The path goes in as fromNative gives it, not as readable text, because a readable "é"
        // would name a different folder, spelled in UTF-8.
        window->Dir->setPath(platform::fs::fromNative(backup));
        window->cmdConfirm->click();
        return 1;
    };
    // The first click switched Backup off; this one switches it on again and brings up the folder
    // dialog answered above.
    form.chkBackup->click();
    QCOMPARE(form.cPathBackup, platform::fs::fromNative(backup));

    // Two Cleans of two versions: the second copy is "Vieux\xe9cran (2).gau".
    form.cmdScan->click();
    // The item shows the byte e9 read as "é" and then put in capitals like other gauge names.
    QCOMPARE(form.checkedItems(), QStringList{QString::fromUtf8("VIEUX\u00c9CRAN")});
    form.cmdClean->click();
    // The same name with other contents, so the second Clean meets a copy already in the backup
    // folder and must number its own.
    writeRaw(gauges + "/" + gauge, "second version");
    form.cmdScan->click();
    form.cmdClean->click();
    QCOMPARE(rawNames(gauges), QList<QByteArray>());
    QCOMPARE(rawNames(backup), QList<QByteArray>({"Vieux\xe9"
                                                  "cran (2).gau",
                                                  gauge}));

    const QString readable = QString::fromUtf8("Vieux\u00e9cran.gau");
    const QString backupText = sim.program() + QString::fromUtf8("/Sauvegarde\u00e9");
    // The decoder reports an error for a byte such as a lone e9, and encoding the text again must
    // give the very bytes of the file. It is a lambda because the log is checked once after Clean
    // and again after Restore has added to it.
    const auto logIsUtf8 = [&] {
        const QByteArray bytes = SimFixture::readFile(sim.program() + "/CLEANLOG.TXT");
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(bytes);
        QVERIFY2(!utf8.hasError(), bytes.constData());
        QCOMPARE(text.toUtf8(), bytes);
    };
    logIsUtf8();
    QCOMPARE(logLines(sim, "clean"), QStringList(2, sim.fs2002() + "\t" + backupText));
    // Both lines name the same gauge file and differ in size and copy: 13 bytes for "first
    // version", 14 for "second version" with its numbered copy.
    QCOMPARE(logLines(sim, "deleted"),
             QStringList({sim.gauges() + "/" + readable + "\t13\t" + backupText + "/" + readable,
                          sim.gauges() + "/" + readable + "\t14\t" + backupText +
                              QString::fromUtf8("/Vieux\u00e9cran (2).gau")}));

    // Both copies checked: the later version, first in the list, goes back
    // under the gauge file's own bytes and the older one finds it there.
    seam.dialog = [&](QDialog* dialog) {
        auto* window = qobject_cast<restoreForm*>(dialog);
        [&] {
            QCOMPARE(listed(*window),
                     QStringList({QString::fromUtf8("Vieux\u00e9cran (2).gau"), readable}));
            QVERIFY(!window->lstBackup->topLevelItem(0)->text(2).isEmpty()); // its date
            checkAll(*window);
            window->cmdRestore->click();
        }();
        return 1;
    };
    seam.messages.clear();
    form.mnuRestore->trigger();

    // The result is the only message. No question came first, so both copies were matched to their
    // log lines although the log spells their names in UTF-8.
    QCOMPARE(seam.texts(),
             QStringList{"1 gauge restored.\nLeft alone, already installed:\n" + readable + " (" +
                         sim.gauges() + "/" + readable + " is installed)"});
    // The gauge has its old name in its old bytes, without the " (2)" of the copy it came from.
    QCOMPARE(rawNames(gauges), QList<QByteArray>{gauge});
    QCOMPARE(readRaw(gauges + "/" + gauge), "second version");
    QCOMPARE(rawNames(backup).size(), 2);
    logIsUtf8();
    QCOMPARE(logLines(sim, "restored"),
             QStringList{backupText + QString::fromUtf8("/Vieux\u00e9cran (2).gau\t14\t") +
                         sim.gauges() + "/" + readable});
}

// A tab or line end in a name would cut its log line into forged fields or
// lines: the log writes "?" in their place, and Restore puts such a copy
// back under its own name, bytes as they were.
void RestoreCommandTest::namesThatWouldCutLogLinesStayOneLineAndComeBack() {
    SimFixture sim;
    const RawTree tree{QFile::encodeName(sim.root())};
    const QByteArray gauges = QFile::encodeName(sim.gauges());
    // Listed in byte order, as rawNames returns them later. Each file holds its own name as
    // contents, so its size is the length of the name: 10 bytes for the first, 9 for the second.
    const QList<QByteArray> names{"Line\n\xe9.gau", "Tab\tx.gau"};
    for (const QByteArray& name : names)
        writeRaw(gauges + "/" + name, name);
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.cmdScan->click();
    QCOMPARE(form.checkedItems().size(), 2);
    form.cmdClean->click();
    QCOMPARE(rawNames(gauges), QList<QByteArray>());

    const QByteArray log = SimFixture::readFile(sim.program() + "/CLEANLOG.TXT");
    // A line end let through from the first name would add to the count of '\n' but not to that of
    // '\r'.
    QCOMPARE(log.count('\n'), 5);
    QCOMPARE(log.count('\r'), 5);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(log);
    QVERIFY(!utf8.hasError());
    // A clean line has time, kind and two folders, so 3 tabs; the others have time, kind, path,
    // size and path, so 4. A tab let through from a name would raise the count.
    for (const QString& line : text.split("\r\n", Qt::SkipEmptyParts))
        QCOMPARE(line.count('\t'), line.contains("\tclean\t") ? 3 : 4);
    QCOMPARE(logLines(sim, "deleted"),
             QStringList({sim.gauges() + QString::fromUtf8("/Line?\u00e9.gau\t10\t") +
                              sim.backup() + QString::fromUtf8("/Line?\u00e9.gau"),
                          sim.gauges() + "/Tab?x.gau\t9\t" + sim.backup() + "/Tab?x.gau"}));

    seam.dialog = [&](QDialog* dialog) {
        auto* window = qobject_cast<restoreForm*>(dialog);
        checkAll(*window);
        window->cmdRestore->click();
        return 1;
    };
    seam.messages.clear();
    form.mnuRestore->trigger();

    QCOMPARE(seam.texts().value(1), "2 gauges restored.");
    // The log has only "?" where the line end and the tab stood, so the exact names must come from
    // the copies themselves.
    QCOMPARE(rawNames(gauges), names);
    for (const QByteArray& name : names)
        QCOMPARE(readRaw(gauges + "/" + name), name);
}

#endif

// With no simulator folder there is nowhere to put a gauge: the window still opens and lists the
// copies, but nothing can be restored from it.
void RestoreCommandTest::withoutSimulatorFolderRestoresNothing() {
    SimFixture sim;
    QVERIFY(SimFixture::writeFile(sim.backup() + platform::kSep + "OLD_RADIO.GAU", "radio"));
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.root())); // no simulator folder: the check fails
    QVERIFY(!form.cmdScan->isEnabled());
    seam.dialog = [&](QDialog* dialog) {
        auto* window = qobject_cast<restoreForm*>(dialog);
        [&] {
            QCOMPARE(window->simulatorPath(), QString());
            QVERIFY2(window->lblRestore->text().contains("No Flight Simulator 2002 folder is open"),
                     qPrintable(window->lblRestore->text()));
            QCOMPARE(listed(*window), QStringList{"OLD_RADIO.GAU"});
            // Check All is used first so that the button is shown to stay disabled for want of a
            // folder and not for want of a checked copy.
            checkAll(*window);
            QVERIFY(!window->cmdRestore->isEnabled());
            // A click on a disabled button does nothing, so the handler is called directly to show
            // that it too restores nothing and brings up no message.
            window->cmdRestoreClick();

            // The list grows with the window.
            window->show();
            // Measured after show(), which has laid out the window; the size before that would not
            // be the one on screen.
            const QSize before = window->lstBackup->size();
            window->resize(window->size() + QSize(200, 150));
            // Applies the new size at once instead of waiting for the event loop. The list must
            // take up the whole growth, 200 wide and 150 high.
            window->layout()->activate();
            QCOMPARE(window->lstBackup->size(), before + QSize(200, 150));
        }();
        return 0;
    };

    form.mnuRestore->trigger();

    QCOMPARE(seam.dialogs, 1);
    QCOMPARE(seam.texts(), QStringList());
    QCOMPARE(SimFixture::names(sim.gauges()), QStringList());
}

// Supplies a main() with an application object, which the widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(RestoreCommandTest)
#include "tst_RestoreCommand.moc"
