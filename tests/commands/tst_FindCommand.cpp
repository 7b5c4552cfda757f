/*
 * Runs the Find command from the main window against panels and gauges on disk and checks the list
 * of missing gauges, the window that shows it and the report written from it. Three tests put a
 * callback in seam.dialog: it receives the dialog while the click on Find is still running, acts
 * as the user and returns the result. What the command leaves behind is checked after that click
 * returns. The last test skips Find and fills GauModule's static list by hand.
 */
#include "CommandFixture.h"

#include "app/GaugeList.h"
#include "commands/core/Runs.h"
#include "commands/gui/missingForm.h"
#include "engine/GauModule.h"
#include "platform/core/Paths.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {

// B737 is listed before C172, so it is where shared names are met first.
// Cabbed is installed as a cabinet only, which counts as installed.
void makeInstallation(SimFixture& sim) {
    // Written in lower case while the panel says Excluded_Gone, so the exclusion has to match
    // without regard to case.
    sim.exclusions({"excluded_gone"});
    sim.panel("B737/panel.cfg", {"Cessna", "Missing_One", "Excluded_Gone"});
    sim.panel("C172/panel/panel.cfg", {"Missing_One", "Cabbed", "Absent_Two"});
    sim.gauge("Cessna.gau", 1200);
    sim.gauge("Spare.gau", 10);
    testsupport::requireSetUp(
        SimFixture::writeFile(sim.gauges() + "/Cabbed.CAB", "a cabinet, not a gauge"),
        "Cabbed.CAB");
}

// A panel under AIRCRAFT as the list shows it.
QString b737(const SimFixture& sim) {
    return sim.aircraft() + testsupport::native(testsupport::shown("/B737/panel.cfg"));
}
QString c172(const SimFixture& sim) {
    return sim.aircraft() + testsupport::native(testsupport::shown("/C172/panel/panel.cfg"));
}

QStringList listed(const missingForm* window) {
    QStringList lines;
    for (int i = 0; i < window->lstMissing->count(); ++i)
        lines << window->lstMissing->item(i)->text();
    return lines;
}

} // namespace

class FindCommandTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpTestEnvironment(); }
    void nothingMissingTellsSoAndEmptiesTheList();
    void missingGaugesBeforeAndAfterScanWithExclusions();
    void reportWrittenByButtonEnterAndEsc_data();
    void reportWrittenByButtonEnterAndEsc();
    void closeRequestActsAsOk();
    void listScrollsToTheEndOfTheLongestLine();
};

// The Scan comes first to give Find something to clear: no panel uses SPARE, so it is offered for
// deletion and fills the space text. Without that, the checks for an empty list and text would
// pass even if Find did nothing.
void FindCommandTest::nothingMissingTellsSoAndEmptiesTheList() {
    SimFixture sim;
    sim.panel("C172/panel.cfg", {"Cessna"});
    sim.gauge("Cessna.gau", 1200);
    sim.gauge("Spare.gau", 10);
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.cmdScan->click();
    QCOMPARE(form.items(), QStringList({"CESSNA", "SPARE"}));
    QVERIFY(!form.lblSpace->text().isEmpty());

    form.mnuFind->trigger();

    QCOMPARE(seam.dialogs, 0);
    QCOMPARE(seam.texts(), QStringList{"There aren't missing gauges"});
    QCOMPARE(seam.messages[0].title, "Brimstow");
    QCOMPARE(seam.messages[0].icon, platform::ui::Icon::Information);
    QCOMPARE(seam.messages[0].buttons, platform::ui::Buttons::Ok);
    QCOMPARE(form.GauList->count(), 0);
    QCOMPARE(form.lblSpace->text(), QString());
    QVERIFY(!form.cmdClean->isEnabled());
    QVERIFY(!form.mnuClean->isEnabled());
    QVERIFY(!SimFixture::exists(sim.program() + "/MISSINGGAUGES.TXT"));
}

// Find runs twice on the same files. The exclusion list takes effect with the Scan in between, so
// EXCLUDED_GONE is in the first result and gone from the second.
void FindCommandTest::missingGaugesBeforeAndAfterScanWithExclusions() {
    SimFixture sim;
    makeInstallation(sim);
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    QStringList lines;
    QString caption;
    seam.dialog = [&](QDialog* dialog) {
        // Another kind of dialog gives null here; lines is then not updated and the comparison
        // after the click fails.
        auto* window = qobject_cast<missingForm*>(dialog);
        if (!window)
            return 0;
        caption = window->windowTitle();
        lines = listed(window);
        window->cmdOK->click();
        return window->result();
    };

    form.cmdFind->click(); // no Scan yet: nothing is excluded
    QCOMPARE(seam.dialogs, 1);
    QCOMPARE(caption, "Brimstow - Missing Gauges");
    // Rows follow the panels and, within a panel, its gauge order. C172 adds just ABSENT_TWO, as
    // its MISSING_ONE was already met in B737 and Cabbed has its cabinet.
    QCOMPARE(lines,
             QStringList({"MISSING_ONE [" + b737(sim) + "]", "EXCLUDED_GONE [" + b737(sim) + "]",
                          "ABSENT_TWO [" + c172(sim) + "]"}));
    QCOMPARE(form.cPathFS2002, sim.fs2002() + platform::kSep);

    form.cmdScan->click();
    QVERIFY(form.GauList->count() > 0);
    form.cmdFind->click();
    QCOMPARE(seam.dialogs, 2);
    QCOMPARE(lines,
             QStringList({"MISSING_ONE [" + b737(sim) + "]", "ABSENT_TWO [" + c172(sim) + "]"}));
    QCOMPARE(form.GauList->count(), 0);
    QCOMPARE(form.lblSpace->text(), QString());
    QVERIFY(!form.cmdClean->isEnabled());
    QVERIFY(seam.messages.isEmpty());
    QVERIFY(!SimFixture::exists(commands::missingReportPath()));
}

void FindCommandTest::reportWrittenByButtonEnterAndEsc_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Write button") << "button";
    QTest::newRow("access key") << "alt+w";
    QTest::newRow("Enter in the list") << "enter";
    QTest::newRow("Enter on the OK button") << "enter on ok";
    QTest::newRow("Esc") << "esc";
}

// QVERIFY cannot be used inside the callback, as it returns without a value where an int is due.
// Failures there return 0 early instead, which leaves openAfterWrites false and fails the check
// after the click.
void FindCommandTest::reportWrittenByButtonEnterAndEsc() {
    QFETCH(QString, how);
    SimFixture sim;
    makeInstallation(sim);
    // A report is already there, so the byte comparison at the end also shows that it is replaced
    // and not added to.
    QVERIFY(SimFixture::writeFile(commands::missingReportPath(),
                                  "an older, longer report\r\n\r\n\r\n\r\n"));
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    bool openAfterWrites = false;
    seam.dialog = [&](QDialog* dialog) {
        auto* window = qobject_cast<missingForm*>(dialog);
        if (!window)
            return 0;
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return 0;
        QWidget* target = window->lstMissing;
        if (how == "enter on ok")
            target = window->cmdOK;
        target->setFocus();
        for (int press = 0; press < 2; ++press) { // writing twice rewrites the file
            if (how == "button")
                window->cmdWrite->click();
            else if (how == "alt+w") // pressed after a short animation
                QTest::keyClick(target, Qt::Key_W, Qt::AltModifier);
            else if (how == "esc")
                QTest::keyClick(target, Qt::Key_Escape);
            else
                QTest::keyClick(target, Qt::Key_Return);
            // Waits for this press's confirmation before the next one: press 0 waits for 1
            // message, press 1 for 2. Alt+W needs this, since its click comes later than the key
            // event.
            if (!QTest::qWaitFor([&] { return seam.messages.size() == press + 1; }))
                return 0;
        }
        // Read before OK closes the window: Enter and Esc, which usually end a dialog, must have
        // written the report and left it open.
        openAfterWrites = window->isVisible();
        window->cmdOK->click();
        return window->result();
    };

    form.cmdFind->click();

    QCOMPARE(seam.dialogs, 1);
    QVERIFY(openAfterWrites);
    const QString confirmation =
        "WRITTEN FILE " + testsupport::shown(sim.program() + platform::kSep + "MISSINGGAUGES.TXT");
    QCOMPARE(seam.texts(), QStringList({confirmation, confirmation}));
    QCOMPARE(seam.messages[0].title, QString());
    QCOMPARE(seam.messages[0].icon, platform::ui::Icon::None);
    QCOMPARE(seam.messages[0].buttons, platform::ui::Buttons::Ok);
    const QString expected = "MISSING_ONE [" + b737(sim) + "]\r\n" + "EXCLUDED_GONE [" + b737(sim) +
                             "]\r\n" + "ABSENT_TWO [" + c172(sim) + "]\r\n";
    // Two writes still give three CRLF-ended lines and not six.
    QCOMPARE(SimFixture::readFile(sim.program() + "/MISSINGGAUGES.TXT"), expected.toUtf8());
}

void FindCommandTest::closeRequestActsAsOk() {
    SimFixture sim;
    makeInstallation(sim);
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    bool closed = false;
    // Neither Accepted (1) nor Rejected (0), so a callback that never ran cannot pass.
    int result = -1;
    seam.dialog = [&](QDialog* dialog) {
        dialog->show();
        // QDialog treats a close request as Rejected by default; this window must end as Accepted,
        // just as with OK.
        closed = dialog->close();
        result = dialog->result();
        return result;
    };

    form.cmdFind->click();

    QCOMPARE(seam.dialogs, 1);
    QVERIFY(closed);
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(seam.messages.isEmpty());
    QVERIFY(!SimFixture::exists(commands::missingReportPath()));
}

// The window keeps its fixed size; a panel path deep in an aircraft folder
// is reached by scrolling and read whole in the item's tool tip.
void FindCommandTest::listScrollsToTheEndOfTheLongestLine() {
    const QString deep = "VERY_LONG_GAUGE_NAME.GAU [C:\\Program Files\\Microsoft Games\\FS2002\\"
                         "Aircraft\\Some Add-on Aircraft With A Long Name\\panel.widescreen\\"
                         "panel.cfg]";
    GauModule::colGauMissing = QStringList{"SHORT [x]", deep};
    missingForm window;
    const QSize fixed = window.size();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), fixed);

    QListWidget* list = window.lstMissing;
    for (int i = 0; i < list->count(); ++i)
        QCOMPARE(list->item(i)->toolTip(), GauModule::colGauMissing.at(i));
    QScrollBar* bar = list->horizontalScrollBar();
    QVERIFY(bar->isVisible());
    bar->setValue(bar->maximum());
    // visualItemRect is in viewport coordinates, so its left edge turns negative after scrolling.
    // With left at -300 and a text 500 wide, for example, the text ends at 200, which must not lie
    // beyond the viewport's width.
    const QRect longest = list->visualItemRect(list->item(1));
    const int textEnd = longest.left() + list->fontMetrics().horizontalAdvance(deep);
    QVERIFY2(textEnd <= list->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(textEnd).arg(list->viewport()->width())));
    // The list is static and outlives this test, so the made-up lines are removed.
    GauModule::colGauMissing.clear();
}

QTEST_MAIN(FindCommandTest)
#include "tst_FindCommand.moc"
