#include "tests/support/Recorder.h"
#include "tests/support/TestFiles.h"

#include "engine/EngineState.h"
#include "engine/GauModule.h"
#include "engine/GaugeLine.h"
#include "engine/PanelWalk.h"
#include "platform/core/Error.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/core/ReadAhead.h"
#include "platform/core/TestHooks.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace GauModule;
using platform::kSep;
using platform::fs::ReadAhead;

namespace {

QByteArray gaugeLines(const QStringList& refs) {
    QByteArray out = "[Window00]\r\nsize_mm=640,480\r\n";
    for (int i = 0; i < refs.size(); ++i)
        out += QStringLiteral("gauge%1=%2, 0,0,10,10\r\n")
                   .arg(i, 2, 10, QLatin1Char('0'))
                   .arg(refs[i])
                   .toUtf8();
    return out;
}

// `relative` ("/" between its parts) as the scanner records it below the
// folder it walks: native separators, and each name found on disk as the
// program uses it, in capitals on Windows.
QString found(const QString& relative) {
    return testsupport::native(testsupport::shown(relative));
}

// The progress of a panel folder: Windows shows the folder in lower case.
QString status(const QString& folderWithSep) {
    QString folder = folderWithSep.chopped(1);
#ifdef _WIN32
    folder = folder.toLower();
#endif
    return QStringLiteral("msg:Searching for panels...") + QChar(13) + folder;
}

// Copies a folder tree.
void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo& entry :
         source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            copyTree(entry.filePath(), to + QLatin1Char('/') + entry.fileName());
        else if (!QFile::copy(entry.filePath(), to + QLatin1Char('/') + entry.fileName()))
            qFatal("cannot copy %s", qPrintable(entry.filePath()));
    }
}

} // namespace

// The panel scanner over small trees, and Scan's steps end to end.
class TestScanner : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString sim;      // simulator folder with its trailing separator, native
    QString aircraft; // the aircraft folder as the commands find it
    QString disk;     // the same in its spelling on disk, where the files are written
    void freshSimulator();
    // A file or folder below the aircraft folder as the scanner records it.
    QString under(const QString& relative) const { return aircraft + found(relative); }
    [[nodiscard]] bool panel(const QString& relative, const QStringList& refs) {
        return testsupport::writeFile(disk + relative, gaugeLines(refs));
    }
    // The tree of mixed-case folders and files, passed over and entered.
    [[nodiscard]] bool mixedTree();

private Q_SLOTS:
    void init();

    void entersSubfoldersFirstAndPassesOverTheRightOnes();
    void everyPanelNamingANameIsKeptOnce_data();
    void everyPanelNamingANameIsKeptOnce();
    void onlyPanelCfgWhenAllPanelsIsUnchecked();
    void allPanelsIsReadAtEachFile();
    void findModeRecordsTheGaugeFileOnly();
    void excludedNamesAreNeverRecorded();
    void aLineOfManyPartsRecordsOnlyNamesAFileCanHave();
    void findReportsANameItKeptCut();
#ifndef _WIN32 // symbolic links; QFile::link makes a shortcut on Windows
    void aFolderReachedThroughALinkIsScannedOnce();
#endif
    void startingFolderThatCannotBeListed();
    void emptyFolderShowsItsStatus();
#ifndef _WIN32 // a dangling link; names made of bytes, which Windows names are not
    void unreadablePanelFileIsAnError();
    void subfolderNamedInOtherBytesIsScanned();
#endif
    void stopsWhenTheWindowCloses();
    void realPanelFilesYieldTheirGauges();
    void scanEndToEnd();
    void findEndToEnd();
    void aWindowWithoutProgressGetsTheSameAnswers();
    void workersChangeNothing_data();
    void workersChangeNothing();
    void workersEndWithTheScan_data();
    void workersEndWithTheScan();
#ifndef _WIN32 // a folder spelt in other capitals is another path on Linux alone
    void workersReadBelowAFolderSpeltInOtherCapitals();
#endif
    void cleanup();
};

void TestScanner::init() {
    QVERIFY(tmp.isValid());
    freshSimulator();
    ResetForScan();
}

void TestScanner::freshSimulator() {
    static int n = 0;
    sim = testsupport::native(tmp.path()) + kSep + QStringLiteral("Fs%1").arg(++n) + kSep;
    disk = sim + QStringLiteral("Aircraft") + kSep;
    aircraft = sim + found(QStringLiteral("Aircraft")) + kSep;
    QDir().mkpath(disk);
}

bool TestScanner::mixedTree() {
    return panel(QStringLiteral("panel.cfg"), {"Top", "Shared"}) &&
           panel(QStringLiteral("Baron/Panel/panel.cfg"), {"Shared!Inner", "Baron"}) &&
           panel(QStringLiteral("Cessna/panel/Panel.CFG"), {"Cessna!Airspeed"}) &&
           panel(QStringLiteral("Cessna/extra.CFG"), {"Extra"}) &&
           panel(QStringLiteral("Cessna/aircraft.cfg"), {"FromAircraftCfg"}) &&
           panel(QStringLiteral("Cessna/Model.cfg"), {"FromModelCfg"}) &&
           panel(QStringLiteral("Cessna/SOUND.cfg"), {"FromSoundCfg"}) &&
           panel(QStringLiteral("Cessna/.secret.cfg"), {"FromHiddenFile"}) &&
           panel(QStringLiteral("Cessna/readme.txt"), {"FromTxt"}) &&
           panel(QStringLiteral("Cessna/SOUND/panel.cfg"), {"InSound"}) &&
           panel(QStringLiteral("Cessna/Model/panel.cfg"), {"InModel"}) &&
           panel(QStringLiteral("Cessna/Texture/panel.cfg"), {"InTexture"}) &&
           panel(QStringLiteral("Cessna/texture.bak/panel.cfg"), {"InTextureBak"}) &&
           panel(QStringLiteral("Cessna/Textures/panel.cfg"), {"InTextures"}) &&
           panel(QStringLiteral("Cessna/.hidden/panel.cfg"), {"InHidden"}) &&
           panel(QStringLiteral("Cessna/Sounds/panel.cfg"), {"InSounds"}) &&
           panel(QStringLiteral("Cessna/MODELS/panel.cfg"), {"InModels"}) &&
           testsupport::hide(disk + QStringLiteral("Cessna/.secret.cfg")) &&
           testsupport::hide(disk + QStringLiteral("Cessna/.hidden"));
}

void TestScanner::entersSubfoldersFirstAndPassesOverTheRightOnes() {
    QVERIFY(mixedTree());
    Recorder window;
    ScanPanelFolder(window, aircraft, false);

    QCOMPARE(colGauUsed, (QStringList{"SHARED", "SHARED.INNER", "BARON", "INMODELS", "CESSNA",
                                      "CESSNA.AIRSPEED", "INSOUNDS", "EXTRA", "TOP"}));
    // Each folder and file as it is on disk (in capitals on Windows).
    const QString baron = under("Baron/Panel/panel.cfg");
    const QString panel = under("Cessna/panel/Panel.CFG");
    QCOMPARE(colGauPanel, (QStringList{baron, baron, baron, under("Cessna/MODELS/panel.cfg"), panel,
                                       panel, under("Cessna/Sounds/panel.cfg"),
                                       under("Cessna/extra.CFG"), under("panel.cfg")}));

    QCOMPARE(window.with("msg:"),
             (QStringList{status(aircraft), status(under("Baron/")), status(under("Baron/Panel/")),
                          status(under("Cessna/")), status(under("Cessna/MODELS/")),
                          status(under("Cessna/panel/")), status(under("Cessna/Sounds/"))})
                 .replaceInStrings(QStringLiteral("msg:"), QString()));
    // One yield per listed panel file: the skipped cfg files are listed too.
    QCOMPARE(window.yields, 9);
    QCOMPARE(window.log.last(), QStringLiteral("flush"));
}

void TestScanner::everyPanelNamingANameIsKeptOnce_data() {
    QTest::addColumn<bool>("findMode");
    QTest::newRow("scan") << false;
    QTest::newRow("find") << true;
}

// Each panel file is kept once, by position; a name lists each panel that
// names it once, however many of its lines do, in the order read.
void TestScanner::everyPanelNamingANameIsKeptOnce() {
    QFETCH(bool, findMode);
    QVERIFY(panel(QStringLiteral("A/panel.cfg"), {"Shared", "Shared!Needle", "Shared", "OnlyA"}));
    QVERIFY(panel(QStringLiteral("B/panel.cfg"), {"Other"}));
    QVERIFY(panel(QStringLiteral("C/panel.cfg"), {"shared!Needle"}));
    Recorder window;
    ScanPanelFolder(window, aircraft, findMode);

    const QString a = under("A/panel.cfg"), b = under("B/panel.cfg"), c = under("C/panel.cfg");
    QCOMPARE(colPanelFiles, (QStringList{a, b, c}));
    using Panels = QList<QList<int>>;
    if (findMode) {
        QCOMPARE(colGauUsed, (QStringList{"SHARED", "ONLYA", "OTHER"}));
        QCOMPARE(colGauPanels, (Panels{{0, 2}, {0}, {1}}));
        QCOMPARE(colGauPanel, (QStringList{a, a, b}));
    } else {
        QCOMPARE(colGauUsed, (QStringList{"SHARED", "SHARED.NEEDLE", "ONLYA", "OTHER"}));
        QCOMPARE(colGauPanels, (Panels{{0, 2}, {0, 2}, {0}, {1}}));
        QCOMPARE(colGauPanel, (QStringList{a, a, a, b}));
    }
}

void TestScanner::onlyPanelCfgWhenAllPanelsIsUnchecked() {
    QVERIFY(mixedTree());
    QVERIFY(panel(QStringLiteral("Cessna/PANEL.CFG"), {"CessnaMain"}));
    Recorder window;
    window.allPanels = false;
    ScanPanelFolder(window, aircraft, false);
    QCOMPARE(colGauUsed, (QStringList{"SHARED", "SHARED.INNER", "BARON", "INMODELS", "CESSNA",
                                      "CESSNA.AIRSPEED", "INSOUNDS", "CESSNAMAIN", "TOP"}));
    QCOMPARE(window.yields, 6);
}

// The box is read before each folder's panel files and after each file, so
// a change during a yield takes effect at once.
void TestScanner::allPanelsIsReadAtEachFile() {
    QVERIFY(panel(QStringLiteral("A/a.cfg"), {"A1"}));
    QVERIFY(panel(QStringLiteral("A/b.cfg"), {"B1"}));
    QVERIFY(panel(QStringLiteral("A/panel.cfg"), {"P1"}));
    QVERIFY(panel(QStringLiteral("B/b.cfg"), {"B2"}));
    QVERIFY(panel(QStringLiteral("B/panel.cfg"), {"P2"}));
    Recorder window;
    window.onYield = [&](int) { window.allPanels = false; };
    ScanPanelFolder(window, aircraft, false);
    QCOMPARE(colGauUsed, (QStringList{"A1", "P2"}));
}

void TestScanner::findModeRecordsTheGaugeFileOnly() {
    QVERIFY(mixedTree());
    Recorder window;
    ScanPanelFolder(window, aircraft, true);
    QCOMPARE(colGauUsed,
             (QStringList{"SHARED", "BARON", "INMODELS", "CESSNA", "INSOUNDS", "EXTRA", "TOP"}));
}

void TestScanner::aLineOfManyPartsRecordsOnlyNamesAFileCanHave() {
    // 40,000 parts: every name of the chain would be recorded, the longest
    // 80,000 characters, and the scan would take gigabytes.
    QStringList parts(40000, QStringLiteral("A"));
    QVERIFY(testsupport::writeFile(disk + QStringLiteral("panel.cfg"),
                                   "[Window00]\r\ngauge00=" + parts.join(u'!').toLatin1() +
                                       ", 1,1\r\n"));
    Recorder window;
    const qint64 before = detail::lookedUpCharacters;
    ScanPanelFolder(window, aircraft, false);
    // Looking up every name of the chain costs 40,000^2 characters; the
    // names a file can have and the whole text, a few times the line.
    const qint64 looked = detail::lookedUpCharacters - before;
    QVERIFY2(looked < 1'000'000, qPrintable(QString::number(looked)));
    // A, A.A, ... up to 251 characters, then the whole text.
    QCOMPARE(colGauUsed.size(), 127);
    QCOMPARE(colGauUsed.first(), QStringLiteral("A"));
    QCOMPARE(colGauUsed.at(125).size(), 251);
    QCOMPARE(colGauUsed.last(), parts.join(u'.'));

    ResetForFind();
    ScanPanelFolder(window, aircraft, true);
    QCOMPARE(colGauUsed, QStringList{QStringLiteral("A")});
}

// A name longer than the scanner keeps is recorded cut, and Find says so.
void TestScanner::findReportsANameItKeptCut() {
    const QByteArray name(3 << 20, 'n');
    QVERIFY(testsupport::writeFile(disk + QStringLiteral("panel.cfg"),
                                   "gauge00=" + name + ", 1,1\r\ngauge01=Two, 1\r\n"));
    ResetForFind();
    Recorder window;
    ScanPanelFolder(window, aircraft, true);
    LoadInstalledGauges(window, sim);
    QCOMPARE(FindMissingGauges(window), 2);
    const QString kept(GaugeLineParser::kKept, QLatin1Char('N'));
    const QString panelFile = under(QStringLiteral("panel.cfg"));
    QCOMPARE(colGauMissing,
             (QStringList{kept + QStringLiteral(" (cut after 1048576 characters) [") + panelFile +
                              QStringLiteral("]"),
                          QStringLiteral("TWO [") + panelFile + QStringLiteral("]")}));
}

void TestScanner::excludedNamesAreNeverRecorded() {
    QVERIFY(panel(QStringLiteral("A/panel.cfg"), {"Cessna!Airspeed", "Bendix", ""}));
    cSysGau = QStringList{"", "", "BENDIX", "CESSNA"};
    nSysGau = 3;
    Recorder window;
    ScanPanelFolder(window, aircraft, false);
    QCOMPARE(colGauUsed, QStringList{"CESSNA.AIRSPEED"});

    ResetForScan();
    Recorder other;
    ScanPanelFolder(other, aircraft, false);
    QCOMPARE(colGauUsed, (QStringList{"CESSNA", "CESSNA.AIRSPEED", "BENDIX", ""}));
}

#ifndef _WIN32
void TestScanner::aFolderReachedThroughALinkIsScannedOnce() {
    QVERIFY(panel(QStringLiteral("Baron/panel.cfg"), {"Baron"}));
    QVERIFY(panel(QStringLiteral("Loop/panel.cfg"), {"Loop"}));
    // A link back to the aircraft folder, and a second way into Baron.
    QVERIFY(QFile::link(disk.chopped(1), disk + QStringLiteral("Loop/Back")));
    QVERIFY(QFile::link(disk + QStringLiteral("Baron"), disk + QStringLiteral("Twin")));

    Recorder window;
    ScanPanelFolder(window, aircraft, false);
    QCOMPARE(colGauUsed, (QStringList{"BARON", "LOOP"}));
    QCOMPARE(window.yields, 2);
    QCOMPARE(window.with("msg:").size(), 3);

    // Each top-level scan starts afresh.
    Recorder again;
    ScanPanelFolder(again, aircraft + "Twin/", false);
    QCOMPARE(again.with("msg:"), QStringList{status(aircraft + "Twin/").mid(4)});
}
#endif

void TestScanner::startingFolderThatCannotBeListed() {
    Recorder window;
    ScanPanelFolder(window, sim + QStringLiteral("NOWHERE") + kSep, false);
    QCOMPARE(window.log, (QStringList{"all?", "flush"}));
    QVERIFY(colGauUsed.isEmpty());
}

void TestScanner::emptyFolderShowsItsStatus() {
    Recorder window;
    ScanPanelFolder(window, aircraft, false);
    // The scanner asks once at the start, for the panels read ahead.
    QCOMPARE(window.log, (QStringList{"all?", status(aircraft), "all?", "flush"}));
}

#ifndef _WIN32
void TestScanner::unreadablePanelFileIsAnError() {
    // A panel file that is listed but cannot be opened: a dangling link.
    QVERIFY(QFile::link(disk + QStringLiteral("gone.cfg"), disk + QStringLiteral("panel.cfg")));
    Recorder window;
    QVERIFY_THROWS_EXCEPTION(platform::Error, ScanPanelFolder(window, aircraft, false));
}

// A folder whose name is not UTF-8 (an archive unpacked from Windows-1252) is
// entered like any other, and its panel's gauges count.
void TestScanner::subfolderNamedInOtherBytesIsScanned() {
    const QByteArray folder = platform::fs::toNative(disk) + "R\xe9gulateur";
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    const QByteArray file = folder + "/panel.cfg";
    FILE* f = std::fopen(file.constData(), "wb");
    QVERIFY(f);
    std::fputs("gauge00=Inside!Dial, 1,2,3\r\n", f);
    std::fclose(f);
    Recorder window;
    ScanPanelFolder(window, aircraft, false);
    QCOMPARE(colGauUsed, (QStringList{"INSIDE", "INSIDE.DIAL"}));
    // The temporary folder's own clean-up cannot spell these names.
    QCOMPARE(::unlink(file.constData()), 0);
    QCOMPARE(::rmdir(folder.constData()), 0);
}
#endif

void TestScanner::stopsWhenTheWindowCloses() {
    QVERIFY(panel(QStringLiteral("A/panel.cfg"), {"A"}));
    QVERIFY(panel(QStringLiteral("B/panel.cfg"), {"B"}));
    Recorder window;
    window.stopAtYield = 2;
    QVERIFY_THROWS_EXCEPTION(Stopped, ScanPanelFolder(window, aircraft, false));
    QCOMPARE(colGauUsed, QStringList{"A"});
    QCOMPARE(window.log.last(), QStringLiteral("yield"));
}

void TestScanner::realPanelFilesYieldTheirGauges() {
    copyTree(QStringLiteral(BRIMSTOW_FIXTURES "/panels/real"), disk);
    QFile::remove(disk + QStringLiteral(".gitattributes"));
    QFile::remove(disk + QStringLiteral("PROVENANCE.md"));

    Recorder window;
    ScanPanelFolder(window, aircraft, true);
    QCOMPARE(colGauUsed,
             (QStringList{"F-35_HUD_VC", "BENDIX_KING_RADIO", "FS9GPS", "TACTICAL", "F-35_MFD",
                          "RCB-GAUGES/SSWVTOL", "RCB-GAUGES", "CONFIG", "SOUND/DSD_FSX_XML_SOUND",
                          "FCS", "DSD_FSX_FUEL_DUMP", "MASTER", "S360_SW", "SHORTS360"}));
    QCOMPARE(colGauPanel.first(), under("sfs-f35b/panel.cfg"));
    QCOMPARE(colGauPanel.last(), under("shorts360/PANEL.CFG"));
    // Both aircraft.cfg files are listed, and passed over.
    QCOMPARE(window.yields, 4);

    ResetForScan();
    Recorder scan;
    ScanPanelFolder(scan, aircraft, false);
    QCOMPARE(colGauUsed.size(), 75);
    for (const char* name :
         {"BENDIX_KING_RADIO.BENDIX-KING RADIO NAV-COMM 1", "SHORTS360.FLIGHTMAP",
          "SHORTS360.VOLTMETER", "SOUND/DSD_FSX_XML_SOUND.SOUND", "FCS.FCS_MAIN",
          "CONFIG.KEYSTROKES", "F-35_HUD_VC.F-35_HUD_VC", "MASTER.THROTTLE QUADRANT"})
        QVERIFY2(colGauUsed.contains(QLatin1String(name)), name);
    // Lines put out of use with "//".
    for (const char* name : {"TACTICAL.VARWATCHER", "P3DRADAR", "DSD_FS9_FUEL_DUMP",
                             "RCB-GAUGES/RCB_VTOL", "RCB-GAUGES.SPOILERCONTROL"})
        QVERIFY2(!colGauUsed.contains(QLatin1String(name)), name);
}

// The worked example of a Scan: the engine's steps in the command's order,
// every label text in order.
void TestScanner::scanEndToEnd() {
    const QString program = testsupport::native(tmp.path()) + kSep + QStringLiteral("prog");
    QVERIFY(
        testsupport::writeFile(program + QStringLiteral("/sysgau.txt"), "sim_icons\r\nBendix\r\n"));
    platform::setProgramFolderForTesting(program);
    QVERIFY(panel(QStringLiteral("C172/Panel/panel.cfg"), {"Cessna", "Bendix"}));
    const QString gauges = sim + QStringLiteral("gauges") + kSep;
    QVERIFY(testsupport::writeFile(gauges + QStringLiteral("Cessna.gau"), QByteArray(1234, 'c')));
    QVERIFY(testsupport::writeFile(gauges + QStringLiteral("bendix.GAU"), "b"));
    QVERIFY(testsupport::writeFile(gauges + QStringLiteral("sim_icons.gau"), "s"));
    QVERIFY(
        testsupport::writeFile(gauges + QStringLiteral("Old_Radio.gau"), QByteArray(50000, 'o')));
    QVERIFY(testsupport::writeFile(gauges + QStringLiteral("readme.txt"), "r"));

    Recorder window;
    ResetForScan();
    LoadExclusionList();
    QCOMPARE(cSysGau.mid(1, nSysGau), (QStringList{"BENDIX", "SIM_ICONS"}));
    window.setSpace(QString());
    ScanPanelFolder(window, aircraft, false);
    QCOMPARE(colGauUsed, QStringList{"CESSNA"});
    window.setMsg(QStringLiteral("Retrieving .GAU files information..."));
    LoadInstalledGauges(window, sim);
    QCOMPARE(cGau.mid(0, nGau + 1), (QStringList{"", "CESSNA", "OLD_RADIO"}));
    QCOMPARE(MarkUnusedGauges(window, sim), 1);
    ListGauges();
    FillGaugeList(window);

    QStringList labels;
    for (const QString& entry : window.log)
        if (entry.startsWith(QLatin1String("msg:")) || entry.startsWith(QLatin1String("bottom:")) ||
            entry.startsWith(QLatin1String("space:")))
            labels << entry;
    QCOMPARE(labels,
             (QStringList{"space:", status(aircraft), status(under("C172/")),
                          status(under("C172/Panel/")), "msg:Retrieving .GAU files information...",
                          "msg:Found bendix.GAU", "msg:Found Cessna.gau", "msg:Found Old_Radio.gau",
                          "msg:Found sim_icons.gau", "msg:Checking CESSNA", "bottom: 1 of  2 [50%]",
                          "msg:Checking OLD_RADIO", "bottom: 2 of  2 [100%]",
                          "space:Deleting unused gauges, you will free up to 48 Kb",
                          "msg:", "bottom:", "msg:Refreshing gauge list... please wait",
                          "msg:", "bottom:"}));
    QCOMPARE(window.items, (QStringList{"CESSNA", "OLD_RADIO"}));
    QCOMPARE(window.checked, (QList<bool>{false, true}));
    QCOMPARE(window.count(QStringLiteral("clean:1")), 1);
    QCOMPARE(bFillingList, false);

    // The same results as values: a row per item, each file measured. The
    // folder as the inventory finds it, the name as it is on disk.
    const QString listed = sim + found(QStringLiteral("gauges")) + kSep;
    QCOMPARE(listedGauges.size(), 2);
    const ListedGauge& used = listedGauges[0];
    QCOMPARE(used.name, QStringLiteral("CESSNA"));
    QCOMPARE(used.file, listed + QStringLiteral("Cessna.gau"));
    QCOMPARE(used.bytes, 1234);
    QCOMPARE(used.unused, false);
    QCOMPARE(PanelFiles(used.panels), QStringList{under("C172/Panel/panel.cfg")});
    const ListedGauge& unused = listedGauges[1];
    QCOMPARE(unused.name, QStringLiteral("OLD_RADIO"));
    QCOMPARE(unused.file, listed + QStringLiteral("Old_Radio.gau"));
    QCOMPARE(unused.bytes, 50000);
    QCOMPARE(unused.unused, true);
    QVERIFY(unused.panels.isEmpty());
    QCOMPARE(unusedBytes, 50000);
}

// Find after that Scan: the exclusion list of the Scan stays in force, a
// gauge installed as a cabinet is not missing.
void TestScanner::findEndToEnd() {
    QVERIFY(panel(QStringLiteral("B747/panel/panel.cfg"),
                  {"Cessna!Needle", "B747!Attitude", "Bendix!Radio", "Lost!Gauge"}));
    QVERIFY(panel(QStringLiteral("Baron/panel/panel.cfg"), {"Lost!Other", "Gone"}));
    const QString gauges = sim + QStringLiteral("GAUGES/");
    QVERIFY(testsupport::writeFile(gauges + QStringLiteral("cessna.gau"), "c"));
    QVERIFY(testsupport::writeFile(gauges + QStringLiteral("b747.cab"), "x"));
    cSysGau = QStringList{"", "BENDIX"};
    nSysGau = 1;

    Recorder window;
    ResetForFind();
    ScanPanelFolder(window, aircraft, true);
    LoadInstalledGauges(window, sim);
    QCOMPARE(FindMissingGauges(window), 2);
    // B747 lists before BARON: LOST is met there first.
    const QString b747 = under("B747/panel/panel.cfg"), baron = under("Baron/panel/panel.cfg");
    QCOMPARE(colGauMissing, (QStringList{"LOST [" + b747 + "]", "GONE [" + baron + "]"}));
    // The report keeps the first panel; the values keep every one.
    QCOMPARE(missingGauges.size(), 2);
    QCOMPARE(missingGauges[0].name, QStringLiteral("LOST"));
    QCOMPARE(PanelFiles(missingGauges[0].panels), (QStringList{b747, baron}));
    QCOMPARE(missingGauges[1].name, QStringLiteral("GONE"));
    QCOMPARE(PanelFiles(missingGauges[1].panels), QStringList{baron});
}

// A window that shows no progress (the command line in a pipe) is given
// none of the texts of each folder and gauge, and the same answers, with
// every other call in the same order.
void TestScanner::aWindowWithoutProgressGetsTheSameAnswers() {
    QVERIFY(mixedTree());
    const QString gauges = sim + QStringLiteral("Gauges/");
    for (const char* name : {"Top.gau", "SHARED.GAU", "Unused.gau", "Lost.CAB"})
        QVERIFY(testsupport::writeFile(gauges + QLatin1String(name), QByteArray(700, 'g')));
    const auto run = [&](bool progress, bool findMode) {
        findMode ? ResetForFind() : ResetForScan();
        Recorder window;
        window.progress = progress;
        ScanAircraftFolders(window, sim, findMode);
        LoadInstalledGauges(window, sim);
        if (findMode) {
            FindMissingGauges(window);
        } else {
            MarkUnusedGauges(window, sim);
            ListGauges();
            FillGaugeList(window);
        }
        return QList<QStringList>{colGauUsed, colPanelFiles, cGau.mid(0, nGau + 1), colGauMissing,
                                  window.log};
    };
    for (const bool findMode : {false, true}) {
        QList<QStringList> shown = run(true, findMode);
        const QList<QStringList> quiet = run(false, findMode);
        QStringList& log = shown.last();
        const qsizetype all = log.size();
        log.removeIf([](const QString& entry) {
            return entry.startsWith(QLatin1String("msg:Searching for panels...")) ||
                   entry.startsWith(QLatin1String("msg:Found ")) ||
                   entry.startsWith(QLatin1String("msg:Checking ")) ||
                   (entry.startsWith(QLatin1String("bottom:")) && entry.size() > 7);
        });
        QVERIFY(log.size() < all);
        QCOMPARE(quiet, shown);
    }
}

void TestScanner::cleanup() {
    detail::scanWorkers = -1;
    ReadAhead::setEnabled(true);
    ReadAhead::injectFailuresForTesting(0);
    ReadAhead::setDefaultLimitsForTesting({});
    QCOMPARE(ReadAhead::liveWorkersForTesting(), 0);
}

void TestScanner::workersChangeNothing_data() {
    QTest::addColumn<bool>("findMode");
    QTest::addColumn<int>("uncheckAt"); // the "all?" that first answers no
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<int>("failEvery");     // of the gauge folders' read-ahead
    QTest::addColumn<QString>("stopAfter"); // closed at the yield after such a text
    QTest::newRow("scan") << false << -1 << false << 0 << QString();
    QTest::newRow("find") << true << -1 << false << 0 << QString();
    QTest::newRow("scan, all panels unchecked during it") << false << 4 << false << 0 << QString();
    QTest::newRow("scan, all panels unchecked from the start")
        << false << 1 << false << 0 << QString();
#ifndef _WIN32 // made unreadable by dangling links
    QTest::newRow("scan, unreadable panel files") << false << -1 << true << 0 << QString();
    QTest::newRow("find, unreadable panel files") << true << -1 << true << 0 << QString();
#endif
    QTest::newRow("scan, every read-ahead operation fails")
        << false << -1 << false << 1 << QString();
    QTest::newRow("scan, closed while the gauges are listed")
        << false << -1 << false << 0 << QStringLiteral("msg:Found ");
    QTest::newRow("scan, closed while the gauges are checked")
        << false << -1 << false << 0 << QStringLiteral("msg:Checking ");
}

// The same tables, the same calls of the window in the same order and the
// same first error, with workers reading far ahead of the scanner (it waits
// at every yield) as with the scanner reading every file itself.
void TestScanner::workersChangeNothing() {
    QFETCH(bool, findMode);
    QFETCH(int, uncheckAt);
    QFETCH(bool, unreadable);
    QFETCH(int, failEvery);
    QFETCH(QString, stopAfter);
    QVERIFY(mixedTree());
    copyTree(QStringLiteral(BRIMSTOW_FIXTURES "/panels/real"), disk + QStringLiteral("Real"));
#ifndef _WIN32 // a loop and a second way into a folder, by symbolic links
    QVERIFY(QFile::link(disk.chopped(1), disk + QStringLiteral("Baron/Back")));
    QVERIFY(QFile::link(disk + QStringLiteral("Cessna"), disk + QStringLiteral("Alias")));
#endif
    for (int i = 0; i < 30; ++i)
        QVERIFY(panel(QStringLiteral("Fleet/A%1/panel/panel.cfg").arg(i, 2, 10, QLatin1Char('0')),
                      {QStringLiteral("Shared!G%1").arg(i), QStringLiteral("Own%1").arg(i)}));
#ifndef _WIN32
    if (unreadable) {
        // The walk meets the deepest one first: every subfolder comes
        // before the files beside it.
        const QString gone = disk + QStringLiteral("gone.cfg");
        QVERIFY(QDir().mkpath(disk + QStringLiteral("Zulu/Deep")));
        QVERIFY(QFile::link(gone, disk + QStringLiteral("Zulu/Deep/panel.cfg")));
        QVERIFY(QFile::link(gone, disk + QStringLiteral("a.cfg")));
        QVERIFY(QFile::link(gone, disk + QStringLiteral("Fleet/a.cfg")));
        QVERIFY(QFile::link(gone, disk + QStringLiteral("Fleet/A20/panel/panel2.cfg")));
    }
#endif
    const QString gauges = sim + QStringLiteral("Gauges/");
    // OWN7.CAB: a gauge installed as a cabinet, which Find counts as there.
    for (const char* name :
         {"Top.gau", "SHARED.GAU", "Unused.gau", "fs9gps.gau", "notes.txt", "OWN7.CAB"})
        QVERIFY(testsupport::writeFile(gauges + QLatin1String(name), QByteArray(700, 'g')));

    const auto run = [&](int workers, bool paced) {
        detail::scanWorkers = workers;
        findMode ? ResetForFind() : ResetForScan();
        Recorder window;
        int asked = 0;
        window.allPanelsSource = [&] { return uncheckAt < 0 || ++asked < uncheckAt; };
        window.onYield = [&](int n) {
            if (paced)
                QThread::msleep(2);
            // What the window was told since the yield before this one.
            for (qsizetype i = window.log.size() - 2; i >= 0 && window.log[i] != u"yield"; --i)
                if (!stopAfter.isEmpty() && window.stopAtYield < 0 &&
                    window.log[i].startsWith(stopAfter))
                    window.stopAtYield = n + 1;
        };
        QString error;
        try {
            ScanAircraftFolders(window, sim, findMode);
            LoadInstalledGauges(window, sim);
            if (findMode)
                FindMissingGauges(window);
            else
                MarkUnusedGauges(window, sim);
        } catch (const platform::Error& e) {
            error = QString::number(e.number()) + u' ' + e.description();
        } catch (const Stopped&) {
            error = QStringLiteral("stopped");
        }
        QStringList panels; // which panels name each used name
        for (const QList<int>& named : colGauPanels) {
            QStringList numbers;
            for (int k : named)
                numbers << QString::number(k);
            panels << numbers.join(u',');
        }
        return QList<QStringList>{colGauUsed,
                                  colGauPanel,
                                  colPanelFiles,
                                  panels,
                                  QStringList(detail::cutNames.values()),
                                  cGau.mid(0, nGau + 1),
                                  cGauFile.mid(0, nGau + 1),
                                  colGauMissing,
                                  window.log,
                                  {error}};
    };
    const QList<QStringList> alone = run(0, false);
    QCOMPARE(alone.last().first().isEmpty(), !unreadable && stopAfter.isEmpty());
    if (!stopAfter.isEmpty())
        QCOMPARE(alone.last().first(), QStringLiteral("stopped"));
    if (unreadable)
        QVERIFY2(alone.last().first().contains(QStringLiteral("Fleet/A20/panel/panel2.cfg")),
                 qPrintable(alone.last().first()));
    ReadAhead::injectFailuresForTesting(failEvery);
    const QList<QStringList> ahead = run(4, true);
    QCOMPARE(ahead, alone);
    // A worker for every processor but the scanner's, and the scanner close
    // behind them: it works queued nodes itself while it waits for one.
    const QList<QStringList> close = run(std::max(1, QThread::idealThreadCount() - 1), false);
    QCOMPARE(close, alone);
}

// However the scan ends, it ends with its workers: none is left reading.
void TestScanner::workersEndWithTheScan_data() {
    QTest::addColumn<int>("stopAtYield");
    QTest::addColumn<bool>("unreadablePanel");
    QTest::newRow("scan ends") << -1 << false;
    QTest::newRow("window closes") << 1 << false;
#ifndef _WIN32 // made unreadable by a dangling link
    QTest::newRow("panel file cannot be read") << -1 << true;
#endif
}

void TestScanner::workersEndWithTheScan() {
    QFETCH(int, stopAtYield);
    QFETCH(bool, unreadablePanel);
    for (int i = 0; i < 20; ++i)
        QVERIFY(
            panel(QStringLiteral("A%1/panel/panel.cfg").arg(i), {QStringLiteral("G%1").arg(i)}));
#ifndef _WIN32
    if (unreadablePanel)
        QVERIFY(QFile::link(disk + QStringLiteral("gone.cfg"), disk + QStringLiteral("A0/x.cfg")));
#endif
    detail::scanWorkers = 3;
    const int before = detail::PanelWalk::liveWorkersForTesting();
    Recorder window;
    window.stopAtYield = stopAtYield;
    int during = -1;
    window.onYield = [&](int) {
        // Threads take a moment to start.
        QDeadlineTimer deadline(5000);
        while (detail::PanelWalk::liveWorkersForTesting() < before + 3 && !deadline.hasExpired())
            QThread::msleep(1);
        during = detail::PanelWalk::liveWorkersForTesting();
    };
    try {
        ScanPanelFolder(window, aircraft, false);
        QVERIFY(stopAtYield < 0 && !unreadablePanel);
    } catch (const Stopped&) {
        QVERIFY(stopAtYield > 0);
    } catch (const platform::Error&) {
        QVERIFY(unreadablePanel);
    }
    QCOMPARE(during, before + 3);
    QCOMPARE(detail::PanelWalk::liveWorkersForTesting(), before);
    QCOMPARE(ReadAhead::liveWorkersForTesting(), 0);
}

#ifndef _WIN32
// The simulator folder as the user typed it, in other capitals than on
// disk: the workers open each file by its spelling on disk, which is then
// not the path the tables record.
void TestScanner::workersReadBelowAFolderSpeltInOtherCapitals() {
    QVERIFY(mixedTree());
    for (int i = 0; i < 12; ++i)
        QVERIFY(panel(QStringLiteral("Fleet/A%1/panel/panel.cfg").arg(i),
                      {QStringLiteral("G%1").arg(i)}));
    const QString asked = sim.chopped(1).toUpper() + kSep;
    QVERIFY(asked != sim);
    const auto run = [&](int workers) {
        detail::scanWorkers = workers;
        ResetForScan();
        Recorder window;
        ScanAircraftFolders(window, asked, false);
        return QList<QStringList>{colGauUsed, colGauPanel, colPanelFiles, window.log};
    };
    const QList<QStringList> alone = run(0);
    QVERIFY(alone[0].contains(QStringLiteral("G11")));
    QVERIFY(alone[2].first().startsWith(asked));
    QCOMPARE(run(4), alone);
}
#endif

QTEST_GUILESS_MAIN(TestScanner)
#include "tst_Scanner.moc"
