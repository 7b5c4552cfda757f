/*
 * Runs the Scan command inside the application's own window and checks what it leaves behind. A
 * test builds a small simulator tree with SimFixture, opens it in a TestForm and starts Scan by
 * button, menu or access key. The results are then read from three places: the static fields of
 * GauModule, the form's list and labels, and the messages that Seam has collected. As the
 * GauModule fields are shared by the whole process, a Scan has to reset what an earlier one left
 * there. openFolder() has to succeed before a command is started.
 */
#include "CommandFixture.h"

#include "app/GaugeList.h"
#include "engine/GauModule.h"
#include "platform/core/Paths.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Whether `expected` occurs in `actual` in order, other entries between.
bool inOrder(const QStringList& actual, const QStringList& expected) {
    // Index of the next expected text still to be found; it moves one step per match, so a single
    // pass over `actual` is enough. With actual {a, x, b} and expected {a, b} it goes 0, 1, 1, 2
    // and the answer is true; with expected {b, a} it stops at 1. An empty `expected` is met by
    // anything.
    qsizetype at = 0;
    for (const QString& text : actual)
        if (at < expected.size() && text == expected[at])
            ++at;
    return at == expected.size();
}

// Whether the Scan ran to its end.
[[nodiscard]] bool runScan(TestForm& form, const QString& how) {
    // For the button and the menu the command has finished when click() or trigger() returns, so
    // there is nothing to wait for.
    if (how == "button") {
        form.cmdScan->click();
    } else if (how == "menu") {
        form.mnuScan->trigger();
    } else {
        // Qt delivers an access key only in the active window, so this way alone has to show the
        // form and wait for its activation.
        form.show();
        form.activateWindow();
        if (!QTest::qWaitForWindowActive(&form))
            return false;
        // Alt+S returns before Scan has begun. The wait for a path in cPathFS2002 sees the start;
        // commandRunning() by itself would already be false before it, and the checks would run
        // too early.
        QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
        // An access key presses its button after a short animation.
        return QTest::qWaitFor([&form] { return !form.cPathFS2002.isEmpty(); }) &&
               QTest::qWaitFor([&form] { return !form.commandRunning(); });
    }
    return true;
}

} // namespace

// Qt Test calls the private slots one after another and runs a slot once for each row of the slot
// of the same name ending in _data.
class ScanCommandTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpTestEnvironment(); }
    void workedExampleEndsWithUnusedGaugeCheckedAndFocused_data();
    void workedExampleEndsWithUnusedGaugeCheckedAndFocused();
    void withoutUnusedGaugeTellsSoAndLeavesListAlone();
    void itemsTellWhichPanelsUseThem_data();
    void itemsTellWhichPanelsUseThem();
#ifndef _WIN32 // a disk that ignores case holds no twins
    void twinsTellTheirOwnFiles();
#endif
    void folderWithoutWhatTheCommandReadsSaysSo_data();
    void folderWithoutWhatTheCommandReadsSaysSo();
};

// The row's text picks the branch in runScan(); "access key" is the one that falls through to its
// last branch.
void ScanCommandTest::workedExampleEndsWithUnusedGaugeCheckedAndFocused_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("button") << "button";
    QTest::newRow("menu") << "menu";
    QTest::newRow("access key") << "access key";
}

// Of four gauges two are excluded, one is used and one is unused, so exactly OLD_RADIO must end up
// checked, whichever way Scan is started.
void ScanCommandTest::workedExampleEndsWithUnusedGaugeCheckedAndFocused() {
    QFETCH(QString, how);
    SimFixture sim;
    sim.exclusions({"sim_icons", "Bendix"});
    // Bendix is both named by a panel and excluded. The exclusion wins: it appears neither in
    // colGauUsed nor in the list.
    sim.panel("C172/panel/panel.cfg", {"Cessna", "Bendix"});
    sim.gauge("Cessna.gau", 1200);
    sim.gauge("bendix.GAU", 700);
    sim.gauge("sim_icons.gau", 300);
    sim.gauge("Old_Radio.gau", 50000);
    QVERIFY(SimFixture::writeFile(sim.gauges() + "/readme.txt", "not a gauge"));
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    QVERIFY(form.cmdScan->isEnabled());
    // Clean is off until a Scan has found something to delete.
    QVERIFY(!form.cmdClean->isEnabled());

    QVERIFY(runScan(form, how));

    QVERIFY2(seam.messages.isEmpty(), qPrintable(seam.texts().join(" | ")));
    QCOMPARE(form.cPathFS2002, sim.fs2002() + platform::kSep);
    // Entries count from 1, so mid(1, n) skips slot 0. The names come out in capitals and sorted,
    // though the exclusions were written as sim_icons, Bendix.
    QCOMPARE(GauModule::cSysGau.mid(1, GauModule::nSysGau), QStringList({"BENDIX", "SIM_ICONS"}));
    QCOMPARE(GauModule::colGauUsed, QStringList{"CESSNA"});
    // A leading asterisk marks an unused gauge; nGauToClean counts these, here one. The list shows
    // the names without it.
    QCOMPARE(GauModule::cGau.mid(1, GauModule::nGau), QStringList({"CESSNA", "*OLD_RADIO"}));
    QCOMPARE(form.nGauToClean, 1);

#ifdef _WIN32
    // Windows ignores case, and the search shows its folders lower-cased.
    const QString searching =
        QStringLiteral("Searching for panels...") + QChar(13) + sim.aircraft().toLower();
#else
    // The folder as it is on disk: a lower-cased path names nothing here.
    const QString searching =
        QStringLiteral("Searching for panels...") + QChar(13) + sim.aircraft();
#endif
    // All four gauge files are reported as found, but the two excluded ones get no "Checking" line
    // here, and the total below is 2 rather than 4.
    QVERIFY2(inOrder(form.msgs, {searching, "Retrieving .GAU files information...",
                                 "Found bendix.GAU", "Found Cessna.gau", "Found Old_Radio.gau",
                                 "Found sim_icons.gau", "Checking CESSNA", "Checking OLD_RADIO",
                                 "Refreshing gauge list... please wait"}),
             qPrintable(form.msgs.join(" | ")));
    // inOrder() lets other entries pass, so the absence of the text file needs a check of its own.
    QVERIFY(!form.msgs.contains("Found readme.txt"));
    QVERIFY2(inOrder(form.msgBottoms, {" 1 of  2 [50%]", " 2 of  2 [100%]"}),
             qPrintable(form.msgBottoms.join(" | ")));
    // The space label is emptied first, so no figure from before stands there while Scan works.
    QCOMPARE(form.spaces.first(), QString());

    QCOMPARE(form.items(), QStringList({"CESSNA", "OLD_RADIO"}));
    QCOMPARE(form.checkedItems(), QStringList{"OLD_RADIO"});
    // After a Scan that found unused gauges the flag is down again, unlike in
    // withoutUnusedGaugeTellsSoAndLeavesListAlone.
    QVERIFY(!GauModule::bFillingList);
    QVERIFY(form.cmdClean->isEnabled());
    QVERIFY(form.mnuClean->isEnabled());
    // 50000 / 1024 is 48.8, and the fraction is dropped.
    QCOMPARE(form.lblSpace->text(), "Deleting unused gauges, you will free up to 48 Kb");
    QCOMPARE(form.lblMsg->text(), QString());
    QCOMPARE(form.lblMsgBottom->text(), QString());
    QCOMPARE(form.GauList->currentRow(), 0);
    // A window that was never shown cannot hold the focus, so this applies to the access key row.
    // Focus may arrive a little later, hence the retrying check.
    if (form.isVisible())
        QTRY_VERIFY(form.GauList->hasFocus());

    // A second Scan rebuilds the same list from scratch.
    form.mnuScan->trigger();
    QCOMPARE(form.items(), QStringList({"CESSNA", "OLD_RADIO"}));
    QCOMPARE(form.checkedItems(), QStringList{"OLD_RADIO"});
    // Had the second Scan added to the first one's total, this would read 97 Kb (100000 / 1024).
    QCOMPARE(form.lblSpace->text(), "Deleting unused gauges, you will free up to 48 Kb");
    QVERIFY(seam.messages.isEmpty());
}

// Both gauges are used, so Scan fills the list with nothing checked, says so in one box and moves
// neither the current row nor the focus.
void ScanCommandTest::withoutUnusedGaugeTellsSoAndLeavesListAlone() {
    SimFixture sim; // no sysgau.txt
    sim.panel("C172/panel.cfg", {"Cessna", "Old_Radio"});
    sim.gauge("Cessna.gau", 1200);
    sim.gauge("Old_Radio.gau", 50000);
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The focus is parked on another control, so that a Scan that moved it to the list would be
    // noticed.
    form.cmdFind->setFocus();
    QTRY_VERIFY(form.cmdFind->hasFocus());

    form.cmdScan->click();

    QCOMPARE(seam.messages.size(), 1);
    const platform::ui::Message& box = seam.messages.first();
    QCOMPARE(box.text, QStringLiteral("There aren't gauges to remove...\rAnyway, if you want to "
                                      "recover some disk space, you can delete me. :-)"));
    QCOMPARE(box.title, "Brimstow");
    QCOMPARE(box.icon, platform::ui::Icon::Information);
    QCOMPARE(box.buttons, platform::ui::Buttons::Ok);
    QCOMPARE(form.nGauToClean, 0);
    QCOMPARE(form.items(), QStringList({"CESSNA", "OLD_RADIO"}));
    QCOMPARE(form.checkedItems(), QStringList());
    QCOMPARE(form.lblSpace->text(), QString());
    QCOMPARE(form.GauList->currentRow(), -1);
    QVERIFY(form.cmdFind->hasFocus());
    QVERIFY(!form.cmdClean->isEnabled());

    // The fill left bFillingList set: checks by hand change nothing else.
    QVERIFY(GauModule::bFillingList);
    QVERIFY(form.setChecked("OLD_RADIO", true));
    QVERIFY(!form.cmdClean->isEnabled());
    QVERIFY(!form.mnuClean->isEnabled());
    QCOMPARE(form.lblSpace->text(), QString());
}

// The tip lists at most ten paths: ten panels just fit with no closing line, and thirteen give ten
// paths and "and 3 more".
void ScanCommandTest::itemsTellWhichPanelsUseThem_data() {
    QTest::addColumn<int>("aircraft"); // panels naming SHARED, one per aircraft
    QTest::addColumn<int>("listed");   // panel paths the tip lists
    QTest::newRow("worked example") << 0 << 0;
    QTest::newRow("one panel") << 1 << 1;
    QTest::newRow("ten panels") << 10 << 10;
    QTest::newRow("panel-heavy") << 13 << 10;
}

void ScanCommandTest::itemsTellWhichPanelsUseThem() {
    QFETCH(int, aircraft);
    QFETCH(int, listed);
    SimFixture sim;
    sim.exclusions({"sim_icons", "Bendix"});
    // The part before "!" names the gauge file, so this panel names Cessna twice, yet its tip must
    // count one panel file.
    sim.panel("C172/panel/panel.cfg", {"Cessna", "Bendix", "Cessna!Airspeed"});
    // Two digits with a leading zero (A00 to A12) make the order by name the order by number,
    // which the expected tips rely on.
    for (int i = 0; i < aircraft; ++i)
        sim.panel(QStringLiteral("A%1/panel/panel.cfg").arg(i, 2, 10, QLatin1Char('0')),
                  {"Shared", "Shared!Needle"});
    sim.gauge("Cessna.gau", 1200);
    sim.gauge("bendix.GAU", 700);
    sim.gauge("Old_Radio.gau", 50000);
    sim.gauge("shared.GAU", 300);
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.cmdScan->click();
    QCOMPARE(form.items(), QStringList({"CESSNA", "OLD_RADIO", "SHARED"}));

    const QString panels = form.cPathFS2002 + "AIRCRAFT" + platform::kSep;
    // The folder is already in capitals; shown() gives the other two parts in the letter case the
    // platform displays.
    const auto panelOf = [&](const QString& folder) {
        return panels + folder + platform::kSep + testsupport::shown("panel") + platform::kSep +
               testsupport::shown("panel.cfg");
    };
    // The tip keeps the file's own spelling, while the item's text is in capitals.
    QStringList shared{"shared.GAU, 300 bytes"};
    if (aircraft == 0) {
        shared << "No panel uses this gauge";
    } else {
        shared << QStringLiteral("Used by %1 panel file(s):").arg(aircraft);
        for (int i = 0; i < listed; ++i)
            shared << panelOf(QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0')));
        if (aircraft > listed)
            shared << QStringLiteral("and %1 more").arg(aircraft - listed);
    }
    // One tip per row, in the order of items() checked above. The same text must serve as tooltip
    // and as accessible description.
    const QStringList expected{
        "Cessna.gau, 1200 bytes\nUsed by 1 panel file(s):\n" + panelOf("C172"),
        "Old_Radio.gau, 50000 bytes\nNo panel uses this gauge", shared.join('\n')};
    for (int i = 0; i < form.GauList->count(); ++i) {
        const QModelIndex item = form.GauList->model()->index(i, 0);
        QCOMPARE(item.data(Qt::ToolTipRole).toString(), expected[i]);
        QCOMPARE(item.data(Qt::AccessibleDescriptionRole).toString(), expected[i]);
    }
}

#ifndef _WIN32
// Names that differ only in case are two items, each telling its own file.
void ScanCommandTest::twinsTellTheirOwnFiles() {
    // One panel line, "Twin", counts as a use of both files, as gauge names are compared without
    // case. The sizes, 10 and 2000, tell which file a tip speaks of.
    SimFixture sim;
    sim.panel("C172/panel/panel.cfg", {"Twin"});
    sim.gauge("Twin.gau", 10);
    sim.gauge("TWIN.GAU", 2000);
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.cmdScan->click();
    QCOMPARE(form.items(), QStringList({"TWIN", "TWIN"}));

    const QString used =
        "\nUsed by 1 panel file(s):\n" + form.cPathFS2002 + "AIRCRAFT/C172/panel/panel.cfg";
    const QStringList expected{"TWIN.GAU, 2000 bytes" + used, "Twin.gau, 10 bytes" + used};
    for (int i = 0; i < 2; ++i) {
        const QModelIndex item = form.GauList->model()->index(i, 0);
        QCOMPARE(item.data(Qt::ToolTipRole).toString(), expected[i]);
        QCOMPARE(item.data(Qt::AccessibleDescriptionRole).toString(), expected[i]);
    }
}
#endif

// Find is tried without AIRCRAFT alone, while Scan must report the lack of either folder.
void ScanCommandTest::folderWithoutWhatTheCommandReadsSaysSo_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("folder"); // replaced by a file of that name
    QTest::newRow("Find without AIRCRAFT") << "find"
                                           << "AIRCRAFT";
    QTest::newRow("Scan without GAUGES") << "scan"
                                         << "GAUGES";
    QTest::newRow("Scan without AIRCRAFT") << "scan"
                                           << "AIRCRAFT";
}

// Nothing was looked at: the answer is that, not "nothing to remove" or
// "nothing missing", and the list of an earlier Scan is gone.
void ScanCommandTest::folderWithoutWhatTheCommandReadsSaysSo() {
    QFETCH(QString, command);
    QFETCH(QString, folder);
    SimFixture sim;
    sim.panel("C172/panel.cfg", {"Cessna"});
    sim.gauge("Cessna.gau", 1200);
    // An unused gauge makes the first Scan enable Clean and fill the list, so that their clearing
    // later can be seen.
    sim.gauge("Spare.gau", 10);
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.cmdScan->click();
    QVERIFY(form.cmdClean->isEnabled());
    // A file of the name passes the folder check, so Scan stays enabled.
    QVERIFY(QDir(sim.fs2002() + "/" + folder).removeRecursively());
    QVERIFY(SimFixture::writeFile(sim.fs2002() + "/" + folder, "not a folder"));
    QVERIFY(form.openFolder(sim.fs2002()));
    // Drops what came before, so that the single message compared below is the command's own.
    seam.messages.clear();

    (command == "find" ? form.cmdFind : form.cmdScan)->click();

    QCOMPARE(seam.texts(), QStringList{"No " + folder + " folder in " + sim.fs2002() +
                                       ": choose the simulator's folder"});
    QCOMPARE(seam.messages[0].icon, platform::ui::Icon::Warning);
    // The warning does not end the program.
    QCOMPARE(seam.exits, 0);
    QCOMPARE(form.GauList->count(), 0);
    QVERIFY(!form.cmdClean->isEnabled() && !form.mnuClean->isEnabled());
    QCOMPARE(form.lblSpace->text(), QString());
}

// Supplies main() with an application object, which the widgets need. The .moc is included because
// the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(ScanCommandTest)
#include "tst_ScanCommand.moc"
