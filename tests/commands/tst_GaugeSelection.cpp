#include "CommandFixture.h"

#include "app/GaugeList.h"
#include "platform/core/FileSystem.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// No panel uses any gauge, so a Scan lists them all checked; each case then
// sets the checks one item at a time, as a user clicking down the list.
class GaugeSelectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpTestEnvironment(); }
    void estimateCoversCheckedFiles_data();
    void estimateCoversCheckedFiles();
    void spaceKeyTogglesThroughTheHandler();
    void checkOnThousandsOfGaugesListsGaugesOnce();
};

void GaugeSelectionTest::estimateCoversCheckedFiles_data() {
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QString>("space");
    QTest::addColumn<bool>("cleanEnabled");
    const QString prefix = "Deleting unused gauges, you will free up to ";
    QTest::newRow("nothing checked") << QStringList() << QString() << false;
    QTest::newRow("one short file") << QStringList{"TINY"} << prefix + "0 Kb" << true;
    QTest::newRow("exactly 1024000 bytes")
        << QStringList{"BIG", "SMALL"} << prefix + "1000 Kb" << true;
    QTest::newRow("one byte more") << QStringList{"BIG", "ONE", "SMALL"} << prefix + "1 Mb" << true;
    QTest::newRow("only an empty file") << QStringList{"EMPTY"} << QString() << true;
    QTest::newRow("one of several unchecked")
        << QStringList{"BIG", "ONE", "SMALL", "TINY"} << prefix + "1 Mb" << true;
}

void GaugeSelectionTest::estimateCoversCheckedFiles() {
    QFETCH(QStringList, checked);
    QFETCH(QString, space);
    QFETCH(bool, cleanEnabled);
    SimFixture sim;
    sim.gauge("big.gau", 1023000); // lower case on disk: found case-blind
    sim.gauge("EMPTY.GAU", 0);
    sim.gauge("One.gau", 1);
    sim.gauge("SMALL.GAU", 1000);
    sim.gauge("tiny.GAU", 500);
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.cmdScan->click();
    QCOMPARE(form.checkedItems(), QStringList({"BIG", "EMPTY", "ONE", "SMALL", "TINY"}));

    // Uncheck first, then check, so every row passes through both kinds of
    // change and ends with the last change the row needs.
    for (const QString& item : form.items())
        if (!checked.contains(item))
            QVERIFY(form.setChecked(item, false));
    for (const QString& item : checked)
        QVERIFY(form.setChecked(item, true));

    QCOMPARE(form.checkedItems(), checked);
    QCOMPARE(form.lblSpace->text(), space);
    QCOMPARE(form.cmdClean->isEnabled(), cleanEnabled);
    QCOMPARE(form.mnuClean->isEnabled(), cleanEnabled);
    QVERIFY(seam.messages.isEmpty());
}

void GaugeSelectionTest::spaceKeyTogglesThroughTheHandler() {
    SimFixture sim;
    sim.gauge("A.GAU", 2048);
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.cmdScan->click();
    QTRY_VERIFY(form.GauList->hasFocus());

    QTest::keyClick(form.GauList, Qt::Key_Space);
    QCOMPARE(form.checkedItems(), QStringList());
    QVERIFY(!form.cmdClean->isEnabled());
    QCOMPARE(form.lblSpace->text(), QString());

    QTest::keyClick(form.GauList, Qt::Key_Space);
    QCOMPARE(form.checkedItems(), QStringList{"A"});
    QVERIFY(form.cmdClean->isEnabled());
    QCOMPARE(form.lblSpace->text(), "Deleting unused gauges, you will free up to 2 Kb");
}

void GaugeSelectionTest::checkOnThousandsOfGaugesListsGaugesOnce() {
    constexpr int kGauges = 4000;
    SimFixture sim;
    for (int i = 0; i < kGauges; ++i) // lower case: every lookup is case-blind
        sim.gauge(QStringLiteral("g%1.gau").arg(i, 5, 10, QLatin1Char('0')), 10);
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.cmdScan->click();
    QCOMPARE(form.checkedItems().size(), kGauges);

    // The estimate measures every checked gauge: without the run cache each
    // case-blind lookup would list GAUGES again.
    const qint64 listed = platform::fs::folderListings();
    QVERIFY(form.setChecked("G00000", false));
    QCOMPARE(form.lblSpace->text(), "Deleting unused gauges, you will free up to 39 Kb");
    const qint64 listings = platform::fs::folderListings() - listed;
    QVERIFY2(listings <= 3, qPrintable(QString::number(listings)));
}

QTEST_MAIN(GaugeSelectionTest)
#include "tst_GaugeSelection.moc"
