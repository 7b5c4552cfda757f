/*
 * Runs Clean through the real main window on a simulated installation and checks the boxes shown,
 * the labels, the files left in GAUGES and the backup folder, and CLEANLOG.TXT. Each test builds
 * its SimFixture first, then a Seam that answers and records boxes, then a TestForm. The folder is
 * opened and scanned so that unused gauges become checked, the checks are adjusted, and Clean is
 * started from the button or the menu. Failures and answers are arranged between the Scan and the
 * Clean, so they strike only the Clean. The tests share no state and can run in any order.
 */
#include "CommandFixture.h"

#include "app/GaugeList.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TestHooks.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// Cessna is used; Keep, Old_Radio and zz_nav are not, and the user unchecks
// Keep before cleaning.
void makeInstallation(SimFixture& sim, bool readOnly) {
    // This is the only panel by default, so CESSNA is the one gauge a Scan leaves unchecked. Tests
    // that need more used gauges add panels of their own before scanning.
    sim.panel("C172/panel/panel.cfg", {"Cessna"});
    sim.gauge("Cessna.gau", 1200);
    sim.gauge("Keep.gau", 100);
    // The sizes feed the expected texts: 50000 + 3000 = 53000 bytes, and 53000 / 1024 = 51.76 is
    // shown as 51 Kb because the fraction is dropped. This gauge alone is 48.83, shown as 48 Kb.
    sim.gauge("Old_Radio.gau", 50000);
    sim.gauge("zz_nav.GAU", 3000, readOnly);
}

// Whether the Scan checked the two unused gauges and Clean is ready.
[[nodiscard]] bool scanAndUncheckKeep(TestForm& form, const SimFixture& sim) {
    // The folder has to be open before Scan is clicked, since the Scan works on the folder chosen
    // in the window.
    if (!form.openFolder(sim.fs2002()))
        return false;
    form.cmdScan->click();
    // The order of the conditions matters: KEEP is unused, so the Scan checks it too, and the list
    // of two matches only after it has been unchecked. A false result means the test's starting
    // point is wrong, not Clean itself.
    return form.setChecked("KEEP", false) &&
           form.checkedItems() == QStringList({"OLD_RADIO", "ZZ_NAV"}) &&
           form.cmdClean->isEnabled();
}

// In the order SimFixture::names() returns them, so a comparison with this list shows that nothing
// in GAUGES was removed, added or renamed.
const QStringList kAllGauges{"Cessna.gau", "Keep.gau", "Old_Radio.gau", "zz_nav.GAU"};

} // namespace

// Qt Test runs every private slot as a test, once for each row of the slot of the same name ending
// in _data, if there is one. Slots kept out of a platform here need the same condition around
// their definitions below.
class CleanCommandTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpTestEnvironment(); }
    void backsUpThenDeletesCheckedGauges_data();
    void backsUpThenDeletesCheckedGauges();
    void answeringNoChangesNothing();
    void menuCleanFollowsTheButton();
    void failureBeforeDeletingLeavesEveryGauge_data();
    void failureBeforeDeletingLeavesEveryGauge();
#ifndef _WIN32 // names that differ only in case are one file on Windows
    void twinsAreTwoFilesOfTheirOwn();
#endif
    void logsWhatEachCleanDeleted_data();
    void logsWhatEachCleanDeleted();
    void logThatCannotBeOpenedStopsCleanBeforeItStarts();
    void warnsBeforeDeletingGaugesPanelsUse_data();
    void warnsBeforeDeletingGaugesPanelsUse();
#ifndef _WIN32 // names that differ only in case are one file on Windows
    void warningNamesEachTwinsOwnFile();
#endif
};

// The older copy is tried only with backup on, because the branch for backup off expects an empty
// backup folder.
void CleanCommandTest::backsUpThenDeletesCheckedGauges_data() {
    QTest::addColumn<bool>("backup");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("olderCopy");
    QTest::newRow("backup on") << true << false << false;
    QTest::newRow("backup off") << false << false << false;
    QTest::newRow("read-only gauge, backup on") << true << true << false;
    QTest::newRow("read-only gauge, backup off") << false << true << false;
    QTest::newRow("older copy of other bytes in other case stays beside") << true << false << true;
}

// Follows a complete Clean from the question to the emptied list. The expected texts, progress and
// copies are built from the row's flags, so one body covers Clean with and without backup.
void CleanCommandTest::backsUpThenDeletesCheckedGauges() {
    QFETCH(bool, backup);
    QFETCH(bool, readOnly);
    QFETCH(bool, olderCopy);
    SimFixture sim;
    makeInstallation(sim, readOnly);
    if (olderCopy)
        QVERIFY(SimFixture::writeFile(sim.backup() + platform::kSep + "old_radio.gau",
                                      "an older copy"));
    // The contents are read now because the originals are gone by the time the copies are compared
    // with them.
    const QByteArray radio = SimFixture::readFile(sim.gauges() + platform::kSep + "Old_Radio.gau");
    const QByteArray nav = SimFixture::readFile(sim.gauges() + platform::kSep + "zz_nav.GAU");
    Seam seam;
    TestForm form;
    QCOMPARE(form.cPathBackup, sim.backup());
    // Unchecking the box empties the backup path, and an empty path is what makes Clean delete
    // without copies.
    if (!backup) {
        form.chkBackup->click();
        QCOMPARE(form.cPathBackup, QString());
    }
    QVERIFY(scanAndUncheckKeep(form, sim));
    // Drops the texts of opening and scanning, so that msgs can be compared as a whole with
    // Clean's own progress.
    form.msgs.clear();

    form.cmdClean->click();

    // Without backup the question says what cannot be undone, No the default.
    const QString question = backup ? "Are you sure?"
                                    : "2 gauges (51 Kb) will be deleted without backup copies "
                                      "and cannot be restored.\nDelete them?";
    // No answer is queued, so Seam replies Yes to the question, even in the form where No is the
    // default button, and Ok to the closing box.
    QCOMPARE(seam.texts(), QStringList({question, "Operation complete"}));
    QCOMPARE(seam.messages[0].title, "Brimstow");
    QCOMPARE(seam.messages[0].icon,
             backup ? platform::ui::Icon::Question : platform::ui::Icon::Warning);
    QCOMPARE(seam.messages[0].buttons,
             backup ? platform::ui::Buttons::YesNo : platform::ui::Buttons::NoYes);
    QCOMPARE(seam.messages[1].title, "Brimstow");
    QCOMPARE(seam.messages[1].icon, platform::ui::Icon::Information);
    QCOMPARE(seam.messages[1].buttons, platform::ui::Buttons::Ok);

    // Every copy is announced before the first delete. A Clean that copied and deleted gauge by
    // gauge would give the same files but fail on this order.
    QStringList progress;
    if (backup)
        progress << "Saving gauge OLD_RADIO"
                 << "Saving gauge ZZ_NAV";
    const QString done = backup ? "2 gauges deleted, 51 Kb freed; copies in " + sim.backup()
                                : QString("2 gauges deleted, 51 Kb freed, no copies");
    progress << "Deleting gauge OLD_RADIO"
             << "Deleting gauge ZZ_NAV" << done;
    QCOMPARE(form.msgs, progress);

    QCOMPARE(SimFixture::names(sim.gauges()), QStringList({"Cessna.gau", "Keep.gau"}));
    if (backup) {
        // An older copy whose name differs only in case is left alone: on
        // Linux it is another file, on Windows the new copy is a version.
        QStringList copies{copyName("Old_Radio.gau"), copyName("zz_nav.GAU")};
        // The new copy of Old_Radio.gau comes first in both lists, which the read of
        // copies.first() below relies on. Where case counts, old_radio.gau sorts after it because
        // capitals come before small letters, hence the insert at index 1.
        if (olderCopy) {
#ifdef Q_OS_WIN
            copies = QStringList{"OLD_RADIO (2).GAU", "ZZ_NAV.GAU", "old_radio.gau"};
#else
            copies.insert(1, "old_radio.gau");
#endif
        }
        QCOMPARE(SimFixture::names(sim.backup()), copies);
        QCOMPARE(SimFixture::readFile(sim.backup() + platform::kSep + copies.first()), radio);
        QCOMPARE(SimFixture::readFile(sim.backup() + platform::kSep + "zz_nav.GAU"), nav);
        if (olderCopy)
            QCOMPARE(SimFixture::readFile(sim.backup() + platform::kSep + "old_radio.gau"),
                     "an older copy");
    } else {
        QCOMPARE(SimFixture::names(sim.backup()), QStringList());
    }

    // A completed Clean empties the whole list, including CESSNA and KEEP, which are still on
    // disk. Another Clean therefore needs a new Scan, and both ways to start one are disabled.
    QCOMPARE(form.GauList->count(), 0);
    QCOMPARE(form.lblMsg->text(), done);
    QCOMPARE(form.lblSpace->text(), QString());
    QCOMPARE(form.lblMsgBottom->text(), QString());
    QVERIFY(!form.cmdClean->isEnabled());
    QVERIFY(!form.mnuClean->isEnabled());
}

// Declining the question must leave the files, the checks, the space label and both Clean controls
// as the Scan left them, so that the user can change the selection and try again. This test also
// covers starting Clean from the menu.
void CleanCommandTest::answeringNoChangesNothing() {
    SimFixture sim;
    makeInstallation(sim, false);
    Seam seam;
    TestForm form;
    QVERIFY(scanAndUncheckKeep(form, sim));
    const QString space = form.lblSpace->text();
    // Queued after the Scan, so that it is the first answer Clean's question takes. Without it
    // Seam would say Yes.
    seam.answers << platform::ui::Answer::No;

    form.mnuClean->trigger();

    QCOMPARE(seam.texts(), QStringList{"Are you sure?"});
    QCOMPARE(SimFixture::names(sim.gauges()), kAllGauges);
    QCOMPARE(SimFixture::names(sim.backup()), QStringList());
    QCOMPARE(form.checkedItems(), QStringList({"OLD_RADIO", "ZZ_NAV"}));
    QCOMPARE(form.items().size(), 4);
    QCOMPARE(form.lblSpace->text(), space);
    QVERIFY(form.cmdClean->isEnabled());
    QVERIFY(form.mnuClean->isEnabled());
}

// The menu item is usable exactly when the button is: not on the empty list
// of start-up, nor after Keep Them left nothing checked.
void CleanCommandTest::menuCleanFollowsTheButton() {
    SimFixture sim;
    makeInstallation(sim, false);
    // Makes KEEP a used gauge, so this Scan checks only OLD_RADIO and ZZ_NAV. Checking KEEP alone
    // further down then gives a Clean with nothing but used gauges.
    sim.panel("Shared/panel.cfg", {"Keep"});
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    QVERIFY(!form.cmdClean->isEnabled() && !form.mnuClean->isEnabled());
    // Triggering the disabled item must not reach Clean: with nothing checked there is nothing to
    // ask, so no box may appear.
    form.mnuClean->trigger();
    QCOMPARE(seam.texts(), QStringList());

    form.cmdScan->click();
    QVERIFY(form.cmdClean->isEnabled() && form.mnuClean->isEnabled());
    QVERIFY(form.setChecked("OLD_RADIO", false) && form.setChecked("ZZ_NAV", false));
    QVERIFY(form.setChecked("KEEP", true));
    seam.answers << platform::ui::Answer::Choice2; // Keep Them

    form.mnuClean->trigger();

    // Keep Them unchecks KEEP, the only checked gauge. Clean then has nothing left to delete and
    // ends without asking, and the space label is cleared with the last check.
    QCOMPARE(seam.texts().size(), 1); // the warning, no question
    QCOMPARE(form.checkedItems(), QStringList());
    QVERIFY(!form.cmdClean->isEnabled() && !form.mnuClean->isEnabled());
    QCOMPARE(form.lblSpace->text(), QString());
    QCOMPARE(SimFixture::names(sim.gauges()), kAllGauges);
}

// Each string selects a branch in the test that sets up the failure. A new row needs a branch too,
// or it runs an ordinary Clean and fails at the check for the fatal box.
void CleanCommandTest::failureBeforeDeletingLeavesEveryGauge_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("GAUGES chosen as backup folder") << "gauges";
    QTest::newRow("backup folder missing") << "missing";
#ifdef Q_OS_UNIX
    // A link to a folder is a shortcut file on Windows, and a folder's
    // read-only attribute there does not stop writes into it.
    QTest::newRow("GAUGES reached through a link") << "link";
    QTest::newRow("backup folder not writable") << "read-only";
#endif
    QTest::newRow("copy fails part-way") << "inject";
    QTest::newRow("second copy fails") << "second";
}

// Since copies come before deletes, a failure in planning or in any copy must leave GAUGES
// complete, the list unchanged and the program running, with Clean still available.
void CleanCommandTest::failureBeforeDeletingLeavesEveryGauge() {
    QFETCH(QString, failure);
#ifndef _WIN32
    if (failure == "read-only" && geteuid() == 0)
        QSKIP("root writes into any folder");
#endif
    SimFixture sim;
    makeInstallation(sim, false);
    // Holds the first gauge's name with other bytes, so the test can tell whether a failed copy
    // damaged what was already in the backup folder.
    QVERIFY(
        SimFixture::writeFile(sim.backup() + platform::kSep + "Old_Radio.gau", "an older copy"));
    Seam seam;
    TestForm form;
    QVERIFY(scanAndUncheckKeep(form, sim));

    // The failure is set up after the Scan and directly in the form's backup path, so no folder
    // check of the window stands between it and Clean.
    if (failure == "gauges") {
        form.cPathBackup = sim.gauges();
    } else if (failure == "link") {
        // The link has a different path but leads to GAUGES, so comparing path texts would not
        // notice that the copies would land among the originals.
        QVERIFY(QFile::link(sim.gauges(), sim.program() + platform::kSep + "gauges-link"));
        form.cPathBackup = sim.program() + platform::kSep + "gauges-link";
    } else if (failure == "missing") {
        form.cPathBackup = sim.program() + platform::kSep + "nowhere";
    } else if (failure == "read-only") {
        QFile::setPermissions(sim.backup(), QFile::ReadOwner | QFile::ExeOwner);
    } else if (failure == "inject") {
        platform::fs::injectCopyFailureForTesting(100, ENOSPC);
    } else if (failure == "second") {
        // A folder occupies the name the second copy needs. OLD_RADIO is copied before ZZ_NAV
        // fails, which shows that one finished copy is not enough to start deleting.
        QVERIFY(QDir().mkdir(sim.backup() + platform::kSep + "zz_nav.GAU"));
    }

    form.cmdClean->click();
    // Write access comes back before the checks because a failing QVERIFY returns at once and
    // would leave the folder read-only.
    QFile::setPermissions(sim.backup(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY2(seam.fatalShown(), qPrintable(seam.texts().join(" | ")));
    // The box reports the error, but the program must not end because of it.
    QCOMPARE(seam.exits, 0);
    QVERIFY(!seam.texts().contains("Operation complete"));
    QCOMPARE(SimFixture::names(sim.gauges()), kAllGauges);
    QVERIFY(form.msgs.filter("Deleting gauge").isEmpty());
    // Planning finds what stops the ones through GAUGES before Clean starts.
    if (failure != "gauges" && failure != "link")
        QCOMPARE(form.lblMsg->text(), "Clean stopped: no gauge deleted");
    // Nothing was deleted: the list and Clean stay as they were.
    QCOMPARE(form.checkedItems(), QStringList({"OLD_RADIO", "ZZ_NAV"}));
    QCOMPARE(form.items().size(), 4);
    QVERIFY(form.cmdClean->isEnabled() && form.mnuClean->isEnabled());
    // These two are refused before the first copy. The other failures may show up only while
    // copying, so saving messages are allowed there.
    if (failure == "gauges" || failure == "link")
        QVERIFY(form.msgs.filter("Saving gauge").isEmpty());
    if (failure != "second") // a failed copy keeps the older one whole
        QCOMPARE(SimFixture::readFile(sim.backup() + platform::kSep + "Old_Radio.gau"),
                 "an older copy");
}

// Twins (two files whose names differ only in case) are two items, each
// measured, copied and deleted as its own file.
#ifndef _WIN32
void CleanCommandTest::twinsAreTwoFilesOfTheirOwn() {
    SimFixture sim;
    sim.gauge("DUP.GAU", 10);
    sim.gauge("dup.gau", 2000);
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.cmdScan->click();
    // The list shows both files under the same name, so only the paths behind the items tell them
    // apart.
    QCOMPARE(form.checkedItems(), QStringList({"DUP", "DUP"}));
    // 10 + 2000 = 2010 bytes, which is 1.96 Kb and shown as 1. Measuring the larger file twice
    // would give 3, and the smaller one twice 0.
    QCOMPARE(form.lblSpace->text(), "Deleting unused gauges, you will free up to 1 Kb");

    form.cmdClean->click();

    QCOMPARE(seam.texts(), QStringList({"Are you sure?", "Operation complete"}));
    QCOMPARE(SimFixture::names(sim.gauges()), QStringList());
    // Each twin has a copy of its own under its own name.
    QCOMPARE(SimFixture::names(sim.backup()), QStringList({"DUP.GAU", "dup.gau"}));
    // SimFixture fills these files with the first letter of their names, so both content and
    // length show which twin a copy came from.
    QCOMPARE(SimFixture::readFile(sim.backup() + platform::kSep + "DUP.GAU"), QByteArray(10, 'D'));
    QCOMPARE(SimFixture::readFile(sim.backup() + platform::kSep + "dup.gau"),
             QByteArray(2000, 'd'));
}
#endif

void CleanCommandTest::logsWhatEachCleanDeleted_data() {
    QTest::addColumn<bool>("backup");
    QTest::addColumn<bool>("failSecond"); // the second delete fails
    QTest::newRow("backup on") << true << false;
    QTest::newRow("backup off") << false << false;
    QTest::newRow("fails part-way") << true << true;
    QTest::newRow("fails part-way, backup off") << false << true;
}

// Compares the whole log with the lines expected for a Clean that finishes or stops at its second
// delete. In the second case it also checks that the box, the label and the list agree on the one
// gauge deleted.
void CleanCommandTest::logsWhatEachCleanDeleted() {
    QFETCH(bool, backup);
    QFETCH(bool, failSecond);
    SimFixture sim;
    makeInstallation(sim, false);
    const QString logPath = sim.program() + platform::kSep + "CLEANLOG.TXT";
    // Torn: an earlier run ended in the middle of its line.
    QVERIFY(SimFixture::writeFile(logPath, "an older line"));
    Seam seam;
    TestForm form;
    if (!backup)
        form.chkBackup->click();
    QVERIFY(scanAndUncheckKeep(form, sim));
    if (failSecond) {
        // A folder in the file's place: the delete fails after the first.
        form.atMsg = [&](const QString& text) {
            // The message is set just before the gauge is handled, and by then OLD_RADIO is gone
            // and both copies are made. Changing the file earlier would make the copy fail instead
            // of the delete.
            if (text == "Deleting gauge ZZ_NAV") {
                QVERIFY(QFile::remove(sim.gauges() + platform::kSep + "zz_nav.GAU"));
                QVERIFY(QDir().mkdir(sim.gauges() + platform::kSep + "zz_nav.GAU"));
            }
        };
    }

    form.cmdClean->click();

    QCOMPARE(seam.fatalShown(), failSecond);
    QCOMPARE(seam.exits, 0);
    if (failSecond) {
        // The list keeps what is still on disk; the box says what was done
        // and where the log is.
        QCOMPARE(form.items(), QStringList({"CESSNA", "KEEP", "ZZ_NAV"}));
        // OLD_RADIO has left the list because it was deleted. ZZ_NAV stays checked, so a second
        // Clean can start without a new Scan.
        QCOMPARE(form.checkedItems(), QStringList{"ZZ_NAV"});
        QVERIFY(form.cmdClean->isEnabled() && form.mnuClean->isEnabled());
        const QString box = seam.texts().last();
        QVERIFY2(box.startsWith("Clean stopped.\n"), qPrintable(box));
        // With backup, two gauges count as copied although one was deleted, because all copies are
        // made before the first delete.
        const QString done = backup ? "Before it stopped, Clean copied 2 gauges and deleted 1."
                                    : "Before it stopped, Clean deleted 1 gauge, without copies.";
        QVERIFY2(box.endsWith("\n\n" + done + " CLEANLOG.TXT lists each gauge deleted:\n" +
                              QDir::toNativeSeparators(logPath)),
                 qPrintable(box));
        // Only the deleted gauge counts as freed: 50000 bytes is 48.83 Kb, shown as 48.
        QCOMPARE(form.lblMsg->text(),
                 "Clean stopped: 1 gauge deleted, 48 Kb freed" +
                     (backup ? "; copies in " + QDir::toNativeSeparators(sim.backup())
                             : QString(", no copies")));
    }
    const QByteArray bytes = SimFixture::readFile(logPath);
    QVERIFY(bytes.endsWith("\r\n"));
    // Equal counts mean that no line ends in a bare line feed.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    // The text ends with a line break, so split() yields an empty last element, which is dropped
    // to leave only real lines.
    QStringList lines = QString::fromUtf8(bytes).split("\r\n");
    lines.removeLast();
    // Local time with its offset from UTC, then the tab that ends the field. Each time is checked
    // for its form and removed, because its value changes from run to run.
    const QRegularExpression time(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d\t)");
    for (int i = 1; i < lines.size(); ++i) {
        QVERIFY2(time.match(lines[i]).hasMatch(), qPrintable(lines[i]));
        lines[i].remove(time);
    }
    const QString backupText = backup ? sim.backup() : "no backup";
    // The fields after the action are the gauge's path, its size in bytes and its copy's path,
    // separated by tabs. Without backup, "no backup" takes the place of the copy.
    const QString radio =
        sim.gauges() + platform::kSep + "Old_Radio.gau\t50000\t" +
        (backup ? sim.backup() + platform::kSep + copyName("Old_Radio.gau") : backupText);
    const QString nav =
        sim.gauges() + platform::kSep + "zz_nav.GAU\t3000\t" +
        (backup ? sim.backup() + platform::kSep + copyName("zz_nav.GAU") : backupText);
    // Each file is named before it is touched and again once it is gone.
    QStringList expected{"an older line", "clean\t" + sim.fs2002() + "\t" + backupText,
                         "to delete\t" + radio, "deleted\t" + radio};
    // When the second delete fails with backup on, nothing is added: the gauge is compared with
    // its copy before its "to delete" line is written, so the log ends with OLD_RADIO's "deleted"
    // line.
    if (!failSecond)
        expected << "to delete\t" + nav << "deleted\t" + nav;
    else if (!backup) // no copy to check it against: the delete itself fails
        expected << "to delete\t" + nav;
    QCOMPARE(lines, expected);
}

// The log must be open before Clean touches anything, since otherwise gauges could be deleted
// without a record. Both folders must therefore be unchanged and no saving or deleting announced.
void CleanCommandTest::logThatCannotBeOpenedStopsCleanBeforeItStarts() {
    SimFixture sim;
    makeInstallation(sim, false);
    // A folder holds the log's name, so it cannot be opened as a file. Its small letters also
    // require the name to be looked up without regard to case, even where the file system
    // distinguishes it.
    QVERIFY(QDir().mkdir(sim.program() + platform::kSep + "cleanlog.txt"));
    Seam seam;
    TestForm form;
    QVERIFY(scanAndUncheckKeep(form, sim));
    form.msgs.clear();

    form.cmdClean->click();

    QVERIFY(seam.fatalShown());
    QVERIFY2(seam.texts().last().contains(sim.program() + platform::kSep + "CLEANLOG.TXT"),
             qPrintable(seam.texts().last()));
    QCOMPARE(SimFixture::names(sim.gauges()), kAllGauges);
    QCOMPARE(SimFixture::names(sim.backup()), QStringList());
    QVERIFY(form.msgs.filter("Saving gauge ").isEmpty());
    QVERIFY(form.msgs.filter("Deleting gauge ").isEmpty());
}

// CESSNA is always among the used gauges, so 9 more make exactly the ten that are listed, without
// an "and more" line. 11 more make twelve: ten are listed and "and 2 more" follows.
void CleanCommandTest::warnsBeforeDeletingGaugesPanelsUse_data() {
    QTest::addColumn<int>("used"); // used gauges besides Cessna, checked
    QTest::addColumn<platform::ui::Answer>("answer");
    using platform::ui::Answer;
    QTest::newRow("Delete Them Too") << 0 << Answer::Choice1;
    QTest::newRow("Keep Them") << 0 << Answer::Choice2;
    QTest::newRow("Cancel") << 0 << Answer::Choice3;
    QTest::newRow("ten listed") << 9 << Answer::Choice1;
    QTest::newRow("more than ten, kept") << 11 << Answer::Choice2;
}

// Builds the expected warning line by line, then checks what each answer leaves on disk. Choice1
// to Choice3 stand for the entries of the choices list in order.
void CleanCommandTest::warnsBeforeDeletingGaugesPanelsUse() {
    QFETCH(int, used);
    QFETCH(platform::ui::Answer, answer);
    SimFixture sim;
    makeInstallation(sim, false);
    // Names the gauge twice in one file. With the C172 panel the warning must say 2 panel files,
    // not 3, because files are counted and not mentions.
    sim.panel("Baron/panel/panel.cfg", {"Cessna", "Cessna!Needle"});
    QStringList more;
    // Names run U00, U01 and so on. The leading zero keeps their alphabetical order equal to their
    // numeric order, so the loops below can index them as the warning lists them.
    for (int i = 0; i < used; ++i)
        more << QStringLiteral("U%1").arg(i, 2, 10, QLatin1Char('0'));
    sim.panel("Shared/panel.cfg", more);
    for (const QString& name : more)
        sim.gauge(name + ".gau", 10);
    Seam seam;
    TestForm form;
    QVERIFY(scanAndUncheckKeep(form, sim));
    // The Scan leaves used gauges unchecked, so the warning appears only because they are checked
    // by hand here.
    QVERIFY(form.setChecked("CESSNA", true));
    for (const QString& name : more)
        QVERIFY(form.setChecked(name, true));
    const QStringList before = SimFixture::names(sim.gauges());
    seam.answers << answer;

    form.cmdClean->click();

    // The total covers only used gauges: CESSNA and the added ones, without OLD_RADIO and ZZ_NAV,
    // which are checked but unused.
    QStringList lines{
        QStringLiteral("%1 of the checked gauges are used by aircraft panels:").arg(used + 1),
        "CESSNA (used by 2 panel files)"};
    for (int i = 0; i < std::min(used, 9); ++i)
        lines << more[i] + " (used by 1 panel files)";
    if (used > 9)
        lines << QStringLiteral("and %1 more").arg(used - 9);
    lines << "Delete them too?";
    QVERIFY(!seam.messages.isEmpty());
    const platform::ui::Message& warning = seam.messages.first();
    QCOMPARE(warning.text, lines.join('\n'));
    QCOMPARE(warning.title, "Brimstow");
    QCOMPARE(warning.icon, platform::ui::Icon::Warning);
    QCOMPARE(warning.buttons, platform::ui::Buttons::Choices);
    QCOMPARE(warning.choices, QStringList({"&Delete Them Too", "&Keep Them", "Cancel"}));
    // The indexes count from 0, so Enter means Keep Them and Escape means Cancel. Neither key
    // alone deletes a gauge that a panel uses.
    QCOMPARE(warning.defaultChoice, 1);
    QCOMPARE(warning.escapeChoice, 2);

    if (answer == platform::ui::Answer::Choice3) {
        QCOMPARE(seam.messages.size(), 1);
        QCOMPARE(SimFixture::names(sim.gauges()), before);
        QCOMPARE(SimFixture::names(sim.backup()), QStringList());
        // Cancel unchecks nothing: the added gauges plus CESSNA, OLD_RADIO and ZZ_NAV are still
        // checked. Keep Them, by contrast, unchecks the used ones and goes on with the rest.
        QCOMPARE(form.checkedItems().size(), used + 3);
        QVERIFY(form.cmdClean->isEnabled());
    } else if (answer == platform::ui::Answer::Choice2) {
        // The used gauges stay, and the others go.
        QCOMPARE(seam.texts().mid(1), QStringList({"Are you sure?", "Operation complete"}));
        QStringList left{"Cessna.gau", "Keep.gau"};
        for (const QString& name : more)
            left << name + ".gau";
        QCOMPARE(SimFixture::names(sim.gauges()), left);
        QCOMPARE(SimFixture::names(sim.backup()),
                 QStringList({copyName("Old_Radio.gau"), copyName("zz_nav.GAU")}));
    } else {
        // The usual question still follows the warning, so Delete Them Too does not start the
        // deletion by itself. KEEP survives because it was unchecked.
        QCOMPARE(seam.texts().mid(1), QStringList({"Are you sure?", "Operation complete"}));
        QCOMPARE(SimFixture::names(sim.gauges()), QStringList{"Keep.gau"});
    }
}

#ifndef _WIN32
// A panel's "Twin" matches both files, as case does not count there, so each is reported as used.
// The file name is added only where two items share a name: SOLO gets none.
void CleanCommandTest::warningNamesEachTwinsOwnFile() {
    SimFixture sim;
    sim.panel("C172/panel/panel.cfg", {"Twin", "Solo"});
    sim.gauge("Twin.gau", 10);
    sim.gauge("TWIN.GAU", 2000);
    sim.gauge("Solo.gau", 30);
    sim.gauge("Spare.gau", 40);
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.cmdScan->click();
    QCOMPARE(form.items(), QStringList({"SOLO", "SPARE", "TWIN", "TWIN"}));
    // Checked by index because the name TWIN stands for two items.
    for (int i = 0; i < 4; ++i)
        form.GauList->setChecked(i, true);
    // Cancel ends the Clean at the warning, so the four files must all still be there afterwards.
    seam.answers << platform::ui::Answer::Choice3;

    form.cmdClean->click();

    QCOMPARE(seam.texts(), QStringList{"3 of the checked gauges are used by aircraft panels:\n"
                                       "SOLO (used by 1 panel files)\n"
                                       "TWIN (TWIN.GAU, used by 1 panel files)\n"
                                       "TWIN (Twin.gau, used by 1 panel files)\n"
                                       "Delete them too?"});
    QCOMPARE(SimFixture::names(sim.gauges()),
             QStringList({"Solo.gau", "Spare.gau", "TWIN.GAU", "Twin.gau"}));
}
#endif

// Creates a QApplication, which the widgets of the main window require, and then runs the slots.
QTEST_MAIN(CleanCommandTest)
#include "tst_CleanCommand.moc"
