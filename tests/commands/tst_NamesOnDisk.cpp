// An installation on a case-sensitive file system, with names that differ
// only in case at every level and names in Windows-1252 bytes, through Scan,
// the selection, Clean and Find: every file counts as itself.

#include "CommandFixture.h"

#include "app/GaugeList.h"
#include "commands/core/Runs.h"
#include "commands/gui/missingForm.h"
#include "engine/GauModule.h"
#include "platform/core/FileSystem.h"
#include "tests/robustness/TreeBuilder.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>

namespace {

namespace fs = platform::fs;

// Writes `bytes` at sim-relative `path` (bytes, not UTF-8), making its folders.
void put(const SimFixture& sim, const QByteArray& path, const QByteArray& bytes) {
    const QByteArray root = fs::toNative(sim.fs2002());
    for (qsizetype at = path.indexOf('/'); at >= 0; at = path.indexOf('/', at + 1))
        ::mkdir((root + '/' + path.left(at)).constData(), 0755);
    FILE* f = std::fopen((root + '/' + path).constData(), "wb");
    const bool written =
        f && std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) == size_t(bytes.size());
    testsupport::requireSetUp(f && std::fclose(f) == 0 && written, QString::fromUtf8(path));
}

QByteArray lines(const QList<QByteArray>& refs) {
    QByteArray text = "[Window00]\r\n// r\xe9glage\r\n";
    for (qsizetype i = 0; i < refs.size(); ++i)
        text += "gauge0" + QByteArray::number(i) + "=" + refs[i] + ", 10,10\r\n";
    return text;
}

// Sizes tell the files apart; the contents tell whose copy is whose.
void makeInstallation(const SimFixture& sim) {
    // AIRCRAFT (the fixture's) and its twin Aircraft; CESSNA and Cessna;
    // panel and Panel; panel.cfg and PANEL.CFG; a folder in other bytes.
    put(sim, "AIRCRAFT/Cessna/panel/panel.cfg", lines({"Used_A!Needle"}));
    put(sim, "AIRCRAFT/CESSNA/panel/panel.cfg", lines({"Used_B", "Missing_Two"}));
    put(sim, "Aircraft/Baron/panel/panel.cfg", lines({"Used_C"}));
    put(sim, "Aircraft/Baron/panel/PANEL.CFG", lines({"Used_E"}));
    put(sim, "Aircraft/Baron/Panel/panel.cfg", lines({"Used_D", "Cabbed"}));
    put(sim, "Aircraft/Vieux \xe9t\xe9/panel.cfg",
        lines({"R\xe9gulateur!Aiguille", "Absent", "Used_A"}));
    // GAUGES (the fixture's) and its twin Gauges; Twin.gau, TWIN.GAU and a
    // third Twin.gau in Gauges; a gauge in Windows-1252 bytes.
    put(sim, "GAUGES/Used_A.gau", QByteArray(100, 'a'));
    put(sim, "GAUGES/TWIN.GAU", QByteArray(2000, 'T'));
    put(sim, "GAUGES/Twin.gau", QByteArray(10, 't'));
    put(sim, "GAUGES/R\xe9gulateur.gau", QByteArray(300, 'r'));
    put(sim, "GAUGES/Unused1.gau", QByteArray(5000, 'u'));
    put(sim, "Gauges/used_b.GAU", QByteArray(150, 'b'));
    put(sim, "Gauges/Used_C.gau", QByteArray(160, 'c'));
    put(sim, "Gauges/Used_D.gau", QByteArray(170, 'd'));
    put(sim, "Gauges/Used_E.gau", QByteArray(180, 'e'));
    put(sim, "Gauges/Twin.gau", QByteArray(4000, 'w'));
    put(sim, "Gauges/Cabbed.CAB", "a cabinet");
}

// The temporary folder's own clean-up cannot spell names in other bytes.
struct RemovedAtEnd {
    QString root;
    ~RemovedAtEnd() { tree::removeTree(root); }
};

const QStringList kItems{"R\u00c9GULATEUR", "TWIN",   "TWIN",   "TWIN",   "UNUSED1",
                         "USED_A",          "USED_B", "USED_C", "USED_D", "USED_E"};

} // namespace

class NamesOnDiskTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpTestEnvironment(); }
    void scanSelectionAndClean_data();
    void scanSelectionAndClean();
    void findReportsPathsAsOnDisk();
    void twinFolderThatIsALinkCountsOnce_data();
    void twinFolderThatIsALinkCountsOnce();
};

void NamesOnDiskTest::scanSelectionAndClean_data() {
    QTest::addColumn<bool>("backup");
    QTest::addColumn<bool>("respelled"); // Unused1.gau becomes UNUSED1.GAU after the Scan
    QTest::newRow("backup on") << true << false;
    QTest::newRow("backup off") << false << false;
    QTest::newRow("a file respelled after the Scan") << true << true;
}

void NamesOnDiskTest::scanSelectionAndClean() {
    QFETCH(bool, backup);
    QFETCH(bool, respelled);
    SimFixture sim;
    const RemovedAtEnd removed{sim.root()};
    makeInstallation(sim);
    Seam seam;
    TestForm form;
    if (!backup)
        form.chkBackup->click();
    // Only panel.cfg: each of its twins is still read.
    form.chkAllPanels->setChecked(false);
    QVERIFY(form.openFolder(sim.fs2002()));
    form.cmdScan->click();

    // Twins are items of their own, by exact name, then by their GAUGES
    // folder; used or not by name, so they share their check mark.
    QCOMPARE(form.items(), kItems);
    QCOMPARE(form.checkedItems(), QStringList({"TWIN", "TWIN", "TWIN", "UNUSED1"}));
    const QString gauges = sim.fs2002() + "/GAUGES/", second = sim.fs2002() + "/Gauges/";
    QCOMPARE(form.listItemFile(0), fs::fromNative(fs::toNative(gauges) + "R\xe9gulateur.gau"));
    QCOMPARE(form.listItemFile(1), gauges + "TWIN.GAU");
    QCOMPARE(form.listItemFile(2), gauges + "Twin.gau");
    QCOMPARE(form.listItemFile(3), second + "Twin.gau");
    // 2000 + 10 + 4000 + 5000 bytes, each twin its own file.
    QCOMPARE(form.lblSpace->text(), "Deleting unused gauges, you will free up to 10 Kb");
    QVERIFY(form.msgs.contains("Searching for panels...\r" + sim.fs2002() +
                               "/Aircraft/Vieux \u00e9t\u00e9"));

    // Unchecking the twin in Gauges takes its own 4000 bytes away.
    form.GauList->setChecked(3, false);
    QCOMPARE(form.lblSpace->text(), "Deleting unused gauges, you will free up to 6 Kb");

    if (respelled) {
        QVERIFY(QFile::rename(gauges + "Unused1.gau", gauges + "UNUSED1.GAU"));
        form.cmdClean->click();
        QVERIFY2(seam.fatalShown(), qPrintable(seam.texts().join(" | ")));
        QVERIFY2(seam.texts().last().contains(gauges + "Unused1.gau"),
                 qPrintable(seam.texts().last()));
        // Nothing is deleted, and no copy is made of the other spelling.
        for (const char* name : {"TWIN.GAU", "Twin.gau", "Used_A.gau"})
            QVERIFY2(SimFixture::exists(gauges + name), name);
        QCOMPARE(tree::readFile(gauges + "UNUSED1.GAU"), QByteArray(5000, 'u'));
        QCOMPARE(SimFixture::names(sim.backup()), QStringList());
        return;
    }

    form.cmdClean->click();

    QCOMPARE(seam.texts().size(), 2);
    QCOMPARE(seam.texts().last(), "Operation complete");
    QVERIFY(SimFixture::exists(gauges + "Used_A.gau"));
    QVERIFY(!SimFixture::exists(gauges + "TWIN.GAU") && !SimFixture::exists(gauges + "Twin.gau"));
    QVERIFY(!SimFixture::exists(gauges + "Unused1.gau"));
    QCOMPARE(tree::readFile(second + "Twin.gau"), QByteArray(4000, 'w'));
    if (backup) {
        // Each copy keeps its file's name.
        QCOMPARE(SimFixture::names(sim.backup()),
                 QStringList({"TWIN.GAU", "Twin.gau", "Unused1.gau"}));
        QCOMPARE(tree::readFile(sim.backup() + "/TWIN.GAU"), QByteArray(2000, 'T'));
        QCOMPARE(tree::readFile(sim.backup() + "/Twin.gau"), QByteArray(10, 't'));
        QCOMPARE(tree::readFile(sim.backup() + "/Unused1.gau"), QByteArray(5000, 'u'));
    } else {
        QCOMPARE(SimFixture::names(sim.backup()), QStringList());
    }
}

// Find sees the gauges of both GAUGES folders and names each panel file as it
// is on disk, in the window as it reads and in the report by its bytes.
void NamesOnDiskTest::findReportsPathsAsOnDisk() {
    SimFixture sim;
    const RemovedAtEnd removed{sim.root()};
    makeInstallation(sim);
    Seam seam;
    TestForm form;
    const QString oldPanel =
        fs::fromNative(fs::toNative(sim.fs2002()) + "/Aircraft/Vieux \xe9t\xe9/panel.cfg");
    const QStringList report{"MISSING_TWO [" + sim.fs2002() + "/AIRCRAFT/CESSNA/panel/panel.cfg]",
                             "ABSENT [" + oldPanel + "]"};
    QStringList shown;
    seam.dialog = [&](QDialog* dialog) {
        auto* window = qobject_cast<missingForm*>(dialog);
        if (!window)
            return 0;
        for (int i = 0; i < window->lstMissing->count(); ++i)
            shown << window->lstMissing->item(i)->text();
        window->cmdWrite->click();
        window->cmdOK->click();
        return window->result();
    };
    QVERIFY(form.openFolder(sim.fs2002()));
    form.cmdFind->click();

    QCOMPARE(seam.dialogs, 1);
    QCOMPARE(GauModule::colGauMissing, report);
    QCOMPARE(shown, QStringList({report[0], "ABSENT [" + sim.fs2002() +
                                                "/Aircraft/Vieux \u00e9t\u00e9/panel.cfg]"}));
    QCOMPARE(tree::readFile(commands::missingReportPath()),
             report[0].toUtf8() + "\r\nABSENT [" + fs::toNative(oldPanel) + "]\r\n");
}

void NamesOnDiskTest::twinFolderThatIsALinkCountsOnce_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("listedIn"); // the first in listing order
    QTest::newRow("Gauges -> GAUGES") << "Gauges"
                                      << "GAUGES";
    QTest::newRow("gauges -> GAUGES, both spellings linked")
        << "gauges"
        << "GAUGES"; // with Gauges -> GAUGES beside it
    QTest::newRow("GAUGES is the link, Gauges the folder") << "GAUGES"
                                                           << "GAUGES";
}

// A link that gives the gauge folder a second spelling (made so that both
// work) is one folder: every gauge one item, counted once, deleted once.
void NamesOnDiskTest::twinFolderThatIsALinkCountsOnce() {
    QFETCH(QString, link);
    QFETCH(QString, listedIn);
    SimFixture sim;
    sim.gauge("Used_A.gau", 100);
    sim.gauge("Unused1.gau", 5000);
    sim.gauge("Unused2.gau", 6000);
    sim.panel("Cessna/panel/panel.cfg", {"Used_A"});
    const QString root = sim.fs2002() + "/";
    if (link == QLatin1String("GAUGES")) {
        QVERIFY(QFile::rename(root + "GAUGES", root + "Gauges"));
        QVERIFY(QFile::link("Gauges", root + "GAUGES"));
    } else {
        QVERIFY(QFile::link("GAUGES", root + link));
        if (link == QLatin1String("gauges"))
            QVERIFY(QFile::link("GAUGES", root + "Gauges"));
    }
    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.cmdScan->click();

    QCOMPARE(form.items(), QStringList({"UNUSED1", "UNUSED2", "USED_A"}));
    QCOMPARE(form.listItemFile(0), root + listedIn + "/Unused1.gau");
    QCOMPARE(form.lblSpace->text(), "Deleting unused gauges, you will free up to 10 Kb");

    form.cmdClean->click();

    QCOMPARE(seam.texts(), QStringList({"Are you sure?", "Operation complete"}));
    QCOMPARE(SimFixture::names(root + listedIn), QStringList({"Used_A.gau"}));
    QCOMPARE(SimFixture::names(sim.backup()), QStringList({"Unused1.gau", "Unused2.gau"}));
}

QTEST_MAIN(NamesOnDiskTest)
#include "tst_NamesOnDisk.moc"
