/*
 * Operates the main window through its buttons and menu actions on a made-up installation on disk,
 * and checks what happens when a command is disturbed or its file cannot be opened. The first two
 * tests act from inside a running Scan or Find through the form's atYield callback and look at the
 * outcome once the outer click has returned. The last two trigger the Edit action, first with a
 * replaced editor launcher, then without it. Some results are read from GauModule's static
 * members, which outlive a single test.
 */
#include "CommandFixture.h"

#include "app/GaugeList.h"
#include "commands/gui/Commands.h"
#include "engine/GauModule.h"
#include "platform/core/Paths.h"
#include "platform/core/TestHooks.h"
#include "platform/gui/Editor.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// One gauge is used and present, one is used but absent, and two are present but unused. A Scan
// therefore lists CESSNA unchecked with OLD_RADIO and SPARE checked, while a Find has one missing
// gauge, MISSING_ONE, to report.
void makeInstallation(SimFixture& sim) {
    sim.panel("C172/panel.cfg", {"Cessna", "Missing_One"});
    sim.gauge("Cessna.gau", 1200);
    sim.gauge("Old_Radio.gau", 50000);
    sim.gauge("Spare.gau", 3000);
}

} // namespace

class CommandRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpTestEnvironment(); }
    void commandsDuringAYieldDoNothing_data();
    void commandsDuringAYieldDoNothing();
    void closingDuringACommandStopsIt_data();
    void closingDuringACommandStopsIt();
    void editExclusionFileOpensItCreatingItWhenMissing_data();
    void editExclusionFileOpensItCreatingItWhenMissing();
    void editExclusionFileSaysWhatWentWrongAndGoesOn_data();
    void editExclusionFileSaysWhatWentWrongAndGoesOn();
};

void CommandRulesTest::commandsDuringAYieldDoNothing_data() {
    QTest::addColumn<QString>("running");
    QTest::newRow("during Scan") << "scan";
    QTest::newRow("during Find") << "find";
}

// The clicks arrive while the outer command is still on the call stack, and the outcome has to
// equal that of the outer command running alone.
void CommandRulesTest::commandsDuringAYieldDoNothing() {
    QFETCH(QString, running);
    SimFixture sim;
    makeInstallation(sim);
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    seam.dialog = [](QDialog*) { return 0; };

    bool busy = false;
    // Starts at -1 so that a command that never yields fails the comparison below. The callback
    // stores the count before it clicks, so a nested command that yielded would leave 2 instead of
    // 1.
    int yieldsSeen = -1;
    form.atYield = [&] {
        busy = form.commandRunning();
        yieldsSeen = form.yields;
        form.cmdScan->click();
        form.mnuScan->trigger();
        form.mnuClean->trigger(); // would ask "Are you sure?"
        form.cmdFind->click();    // would report or open the window
        form.mnuFind->trigger();
    };
    if (running == "scan")
        form.cmdScan->click();
    else
        form.cmdFind->click();

    QVERIFY(busy);
    QCOMPARE(yieldsSeen, 1);
    QVERIFY(!seam.fatalShown());
    if (running == "scan") {
        QCOMPARE(seam.messages.size(), 0);
        QCOMPARE(seam.dialogs, 0);
        QCOMPARE(form.items(), QStringList({"CESSNA", "OLD_RADIO", "SPARE"}));
        QCOMPARE(form.checkedItems(), QStringList({"OLD_RADIO", "SPARE"}));
        QCOMPARE(GauModule::colGauUsed, QStringList({"CESSNA", "MISSING_ONE"}));
    } else {
        QCOMPARE(seam.messages.size(), 0);
        QCOMPARE(seam.dialogs, 1);
        QCOMPARE(GauModule::colGauMissing.size(), 1);
        QCOMPARE(form.GauList->count(), 0);
    }
}

void CommandRulesTest::closingDuringACommandStopsIt_data() {
    QTest::addColumn<QString>("running");
    QTest::newRow("Scan") << "scan";
    QTest::newRow("Find") << "find";
}

void CommandRulesTest::closingDuringACommandStopsIt() {
    QFETCH(QString, running);
    SimFixture sim;
    makeInstallation(sim);
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    seam.dialog = [](QDialog*) { return 0; };
    // The close request arrives in the middle of the command, which must notice it after the yield
    // and unwind instead of finishing its work.
    form.atYield = [&] { form.close(); };

    if (running == "scan")
        form.cmdScan->click();
    else
        form.cmdFind->click();

    QCOMPARE(form.yields, 1); // no step went on after the stop
    QVERIFY(!form.commandRunning());
    // A stopped command leaves no result: neither a window nor a message claiming there is nothing
    // to find, since the search was cut short.
    QCOMPARE(seam.dialogs, 0);
    QVERIFY(!seam.texts().contains("There aren't missing gauges"));
    QVERIFY(seam.texts().filter("There aren't gauges").isEmpty());
    QCOMPARE(form.GauList->count(), 0);
    // The window may be hidden only after the command has returned, so this keeps processing
    // events until it is.
    QTRY_VERIFY(!form.isVisible());
    QCOMPARE(SimFixture::names(sim.gauges()),
             QStringList({"Cessna.gau", "Old_Radio.gau", "Spare.gau"}));
    QVERIFY(!SimFixture::exists(sim.program() + "/MISSINGGAUGES.TXT"));
}

void CommandRulesTest::editExclusionFileOpensItCreatingItWhenMissing_data() {
    QTest::addColumn<QByteArray>("contents"); // null: no file
    QTest::newRow("missing file is created with its comments") << QByteArray();
    QTest::newRow("existing file is left as it is") << QByteArray("; mine\r\nsim_icons\r\n");
}

void CommandRulesTest::editExclusionFileOpensItCreatingItWhenMissing() {
    QFETCH(QByteArray, contents);
    SimFixture sim;
    const QString path = sim.program() + platform::kSep + "sysgau.txt";
    if (!contents.isNull())
        QVERIFY(SimFixture::writeFile(path, contents));
    Seam seam;
    TestForm form;
    QStringList opened;
    platform::ui::setEditorLauncherForTesting([&](const QString& p) { opened << p; });

    form.mnuEdit->trigger();
    // The launcher refers to the local list opened, so it is taken out before the checks, which
    // return from the test when they fail.
    platform::ui::setEditorLauncherForTesting(nullptr);

    QCOMPARE(opened, QStringList{path});
    QVERIFY(SimFixture::exists(path));
    if (!contents.isNull()) {
        QCOMPARE(SimFixture::readFile(path), contents);
    } else {
        // Comments the list's own rules read as comments: a new list
        // excludes nothing.
        const QByteArray made = SimFixture::readFile(path);
        QVERIFY2(made.startsWith("; Gauges that Brimstow never offers for deletion"), made);
        QCOMPARE(made, commands::exclusionFileHeader().join("\r\n").toUtf8() + "\r\n");
        // GauModule keeps its state between tests, so it is reset before the new file is loaded
        // and the count then belongs to that file.
        GauModule::ResetForScan();
        GauModule::LoadExclusionList();
        QCOMPARE(GauModule::nSysGau, 0);
    }
    QVERIFY(seam.messages.isEmpty());
}

void CommandRulesTest::editExclusionFileSaysWhatWentWrongAndGoesOn_data() {
    QTest::addColumn<bool>("programFolderIsAFile"); // sysgau.txt cannot be made
    QTest::addColumn<QString>("reason");
#ifdef _WIN32 // the system's own words, which differ between Windows and Wine
    QTest::newRow("sysgau.txt cannot be created") << true << "";
#else
    QTest::newRow("sysgau.txt cannot be created") << true << "Not a directory";
#endif
#ifndef _WIN32 // Windows has its Notepad
    QTest::newRow("xdg-open is not installed")
        << false << "xdg-open is not installed (Debian's package xdg-utils brings it)";
#endif
}

// Both failures are shown in a box, and the window, its list and the files
// stay as they were.
void CommandRulesTest::editExclusionFileSaysWhatWentWrongAndGoesOn() {
    QFETCH(bool, programFolderIsAFile);
    QFETCH(QString, reason);
    SimFixture sim;
    makeInstallation(sim);
    QString programFolder = sim.program();
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.cmdScan->click();
    const QStringList items = form.items();
    // With an empty list the comparison of items at the end would prove nothing.
    QVERIFY(!items.isEmpty());
    // Made a file only now: the Scan before it read its program folder.
    if (programFolderIsAFile) {
        programFolder = sim.root() + platform::kSep + "program.exe";
        QVERIFY(SimFixture::writeFile(programFolder, "MZ"));
        platform::setProgramFolderForTesting(programFolder);
    }
    // Built after the switch above, so in the first row it points inside a plain file, as
    // program.exe/sysgau.txt, where nothing can be created.
    const QString path = programFolder + platform::kSep + "sysgau.txt";
    const int messagesBefore = int(seam.messages.size());

    // A PATH without xdg-open.
    struct RestorePath {
        QByteArray saved = qgetenv("PATH");
        // A failed check returns from the test early; the destructor still runs then and puts PATH
        // back for what follows.
        ~RestorePath() { qputenv("PATH", saved); }
    } restorePath;
    qputenv("PATH", QFile::encodeName(sim.root() + "/no-bin"));
    form.mnuEdit->trigger();
    // Put back before the first check, because a failed one would return and leave the override in
    // force.
    platform::setProgramFolderForTesting(sim.program());

    QCOMPARE(seam.exits, 0); // the box is no fatal error's: the program goes on
    QCOMPARE(seam.messages.size(), messagesBefore + 1);
    const platform::ui::Message& shown = seam.messages.last();
    QCOMPARE(shown.icon, platform::ui::Icon::Critical);
    QCOMPARE(shown.title, QStringLiteral("Brimstow"));
    // What failed, the path on its own line, the reason last.
    const QStringList lines = shown.text.split('\n');
    QVERIFY2(lines.size() == 3 && lines[1] == QDir::toNativeSeparators(path) &&
                 lines[2].startsWith(reason),
             qPrintable(shown.text));
    QCOMPARE(form.items(), items);
    QCOMPARE(SimFixture::readFile(programFolder),
             programFolderIsAFile ? QByteArray("MZ") : SimFixture::readFile(programFolder));
    if (!programFolderIsAFile)
        QVERIFY(SimFixture::readFile(path).startsWith(";")); // made before the editor
}

QTEST_MAIN(CommandRulesTest)
#include "tst_CommandRules.moc"
