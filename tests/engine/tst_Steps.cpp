/*
 * Exercises the engine steps one at a time on small gauge folders made in a temporary directory.
 * The steps share global tables (cGau, cSysGau, colGauUsed and their counts), and most tests fill
 * these by hand in place of running the earlier steps. Slot 0 of cGau and cSysGau is an empty
 * string and the names start at slot 1. Results are read from those tables and from a Recorder
 * that stands in for the window and logs its calls in order. Since the tables outlive a test,
 * init() has to reset them before the next one starts.
 */
#include "tests/support/Recorder.h"
#include "tests/support/TestFiles.h"

#include "engine/GauModule.h"
#include "platform/core/Error.h"
#include "platform/core/Paths.h"
#include "platform/core/TestHooks.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace GauModule;

// The exclusion list, the inventory, the marking, the list fill and the
// missing-gauge check, each on its own.
class TestSteps : public QObject {
    Q_OBJECT

private:
    // One directory serves the whole run, so files of earlier tests are still in it;
    // freshSimulator() keeps them apart by numbered subfolders.
    QTemporaryDir tmp;
    QString program; // program folder, holds sysgau.txt
    QString sim;     // simulator folder with its trailing separator
    QString gauges;  // its GAUGES folder
    void freshSimulator();
    [[nodiscard]] bool gauge(const QString& fileName, qint64 size = 0);

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so rows don't
    // see one another's tables or simulator folder.
    void init();

    void exclusionFileRules_data();
    void exclusionFileRules();
    void exclusionFileMissingOrNoPlainFile();
    void exclusionFileBesideTheExecutableCountsToo();

    void inventoryListsSortsAndShowsGaugeFiles();
    void inventoryShowsExcludedGaugesButLeavesThemOut();
    void inventoryExclusionMatchesTheSortedWalk();
    void inventoryEmptyOrMissingGaugesFolder();
    void inventoryGrowsPastTheStartingCapacity();
    void inventoryStopsWhenTheWindowCloses();

    void markingProgressText_data();
    void markingProgressText();
    void spaceEstimateText_data();
    void spaceEstimateText();
    void markingFindsKnownNamesAndSumsUnusedFiles();
    void markingWithoutGauges();
    void stepsBeforeAnyExclusionListExists();
    void markingSumsBeyondTwoGigabytes();
    void markingReportsAVanishedFile();

    void fillChecksUnusedGaugesAndEnablesClean();
    void fillWithoutUnusedGaugesKeepsFlagRaised();
    void fillOfAnEmptyTable();

    void simulatorFolderMarks_data();
    void simulatorFolderMarks();

    void missingReportLinesAndCabinets();
    void missingWithNothingReferenced();
};

void TestSteps::init() {
    QVERIFY(tmp.isValid());
    program = tmp.path() + QStringLiteral("/prog");
    QDir().mkpath(program);
    // The program folder keeps its path from test to test, so a list written by an earlier row
    // would otherwise be loaded by a test that expects none.
    QFile::remove(program + QStringLiteral("/sysgau.txt"));
    platform::setProgramFolderForTesting(program);
    freshSimulator();
    ResetForScan();
    nGauUnused = 0;
    bFillingList = false;
}

void TestSteps::freshSimulator() {
    // The counter survives the call and is never set back, so each call gives a new empty folder:
    // Sim1, Sim2 and so on. Tests may call it again in a loop to drop the gauges made so far.
    static int n = 0;
    sim = tmp.path() + QStringLiteral("/Sim%1/").arg(++n);
    gauges = sim + QStringLiteral("Gauges/");
    QDir().mkpath(gauges);
}

// Writes size bytes of filler. The size is narrowed to int, so a file beyond 2 GB can't be made
// here; markingSumsBeyondTwoGigabytes() resizes a file instead. The name may hold a subfolder, as
// in "Sub/Deep.gau".
bool TestSteps::gauge(const QString& fileName, qint64 size) {
    return testsupport::writeFile(gauges + fileName, QByteArray(int(size), 'g'));
}

// --- exclusion list --------------------------------------------------------

void TestSteps::exclusionFileRules_data() {
    // The first column holds the raw bytes of the file, the second the names expected from slot 1
    // on, in table order.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("only comments") << QByteArray(";a\r\n;b\r\n") << QStringList{};
    QTest::newRow("upper case and sorted")
        << QByteArray("sim_icons\r\nBendix\r\n") << QStringList{"BENDIX", "SIM_ICONS"};
    QTest::newRow("no final line end") << QByteArray("b\r\na") << QStringList{"A", "B"};
    QTest::newRow("LF only") << QByteArray("b\na\n") << QStringList{"A", "B"};
    // A semicolon makes a comment only as the first character of the line. " ;x" starts with a
    // space, so it is kept and put in upper case, while ";y" is dropped.
    QTest::newRow("space before semicolon is a name")
        << QByteArray(" ;x\r\n;y\r\n") << QStringList{" ;X"};
    // Blanks aren't trimmed, and they take part in the sort: a space orders before letters, which
    // puts "  NAV" ahead of "RADIO ".
    QTest::newRow("spaces stay") << QByteArray("radio \r\n  nav\r\n")
                                 << QStringList{"  NAV", "RADIO "};
    // The blank line counts as a name and sorts first. The table then holds "" twice, in slot 0 as
    // usual and in slot 1 as an entry, and the count is 3.
    QTest::newRow("empty line is an empty name")
        << QByteArray("b\r\n\r\na\r\n") << QStringList{"", "A", "B"};
    // "a" and "A" become equal only after the change to upper case, and both stay, so the count is
    // 3 and not 2.
    QTest::newRow("duplicates stay") << QByteArray("a\r\nB\r\nA\r\n") << QStringList{"A", "A", "B"};
    // A name written with its extension names the gauge of that file.
    QTest::newRow("extension dropped")
        << QByteArray("old.gau\r\nRadio.GAU \r\n.gau\r\nnav.gau.gau\r\n")
        << QStringList{".GAU", "NAV.GAU", "OLD", "RADIO.GAU "};
    // The literal is split after \xBF because a hex escape takes in as many hex digits as follow,
    // and the "f" of "first" would be read as one more.
    QTest::newRow("byte-order mark is no part of a name") << QByteArray("\xEF\xBB\xBF"
                                                                        "first\r\n")
                                                          << QStringList{"FIRST"};
    // A lone E9 byte is not valid UTF-8. The row expects it to be read as a single-byte character,
    // é, and then put in upper case.
    QTest::newRow("ANSI bytes") << QByteArray("caf\xE9\r\n")
                                << QStringList{QString::fromUtf8("CAFÉ")};
    // The order is by character code, so ÉLAN comes after ZULU: É is U+00C9 and Z is U+005A. The ß
    // stays a single character in upper case and does not turn into SS.
    QTest::newRow("UTF-8 names beyond ASCII")
        << QByteArray("générique\r\nÉlan\r\nstraße\r\n;ünused\r\nzulu\r\n")
        << QStringList{QString::fromUtf8("GÉNÉRIQUE"), QString::fromUtf8("STRAßE"),
                       QStringLiteral("ZULU"), QString::fromUtf8("ÉLAN")};
}

void TestSteps::exclusionFileRules() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QVERIFY(testsupport::writeFile(program + QStringLiteral("/sysgau.txt"), file));
    LoadExclusionList();
    QCOMPARE(nSysGau, int(names.size()));
    // The table size tells two cases apart that both have a count of 0. A file of no bytes leaves
    // two empty slots, while a file with only comments leaves slot 0 alone, giving size 0 + 1.
    QCOMPARE(cSysGau.size(), file.isEmpty() ? 2 : names.size() + 1);
    QCOMPARE(cSysGau.first(), QString());
    QCOMPARE(cSysGau.mid(1, nSysGau), names);
}

// With the program's files in the per-user data folder, the list beside
// the executable protects its gauges as well.
void TestSteps::exclusionFileBesideTheExecutableCountsToo() {
    const QString beside = tmp.path() + QStringLiteral("/unpacked");
    QVERIFY(testsupport::writeFile(beside + QStringLiteral("/SYSGAU.TXT"),
                                   "; shipped\r\nbendix\r\nAlpha.gau\r\n"));
    // The two lists hold different names, so the result shows whether both were read and whether
    // the sort runs over the merged names and not over each list by itself.
    QVERIFY(testsupport::writeFile(program + QStringLiteral("/sysgau.txt"), "sim_icons\r\n"));
    platform::setBesideExecutableFolder(beside);
    LoadExclusionList();
    // The folder is put back before the first comparison, because a failing QCOMPARE leaves the
    // function at once and the setting would then reach the tests that follow.
    platform::setBesideExecutableFolder(QString());
    QCOMPARE(cSysGau.mid(1, nSysGau), (QStringList{"ALPHA", "BENDIX", "SIM_ICONS"}));
    QCOMPARE(cSysGau.size(), nSysGau + 1);

    // Without a program folder of its own the executable's list is the one.
    ResetForScan();
    LoadExclusionList();
    QCOMPARE(cSysGau.mid(1, nSysGau), QStringList{"SIM_ICONS"});
}

void TestSteps::exclusionFileMissingOrNoPlainFile() {
    LoadExclusionList();
    QCOMPARE(nSysGau, 0);
    // Without a file the table still gets two empty slots, as for an empty file. Slot 1 is no name
    // here; nSysGau decides how many slots count.
    QCOMPARE(cSysGau, (QStringList{"", ""}));

    // A folder of that name is no list.
    QDir().mkpath(program + QStringLiteral("/sysgau.txt"));
    LoadExclusionList();
    QCOMPARE(nSysGau, 0);
    // init() calls QFile::remove, which doesn't delete a folder, so this one must go here. On a
    // file system that ignores case it would also block the file written next.
    QDir(program + QStringLiteral("/sysgau.txt")).removeRecursively();

    // The file is found in any letter case.
    QVERIFY(testsupport::writeFile(program + QStringLiteral("/SysGau.TXT"), "x\r\n"));
    LoadExclusionList();
    QCOMPARE(nSysGau, 1);
    QCOMPARE(cSysGau.at(1), QStringLiteral("X"));
    // init() deletes only the lower-case spelling. Where case matters this file would stay, and
    // later tests that expect no list would find it.
    QFile::remove(program + QStringLiteral("/SysGau.TXT"));
}

// --- inventory -------------------------------------------------------------

void TestSteps::inventoryListsSortsAndShowsGaugeFiles() {
    QVERIFY(gauge(QStringLiteral("RADIO.GAU")));
    QVERIFY(gauge(QStringLiteral("Cessna.gau")));
    QVERIFY(gauge(QStringLiteral("Nav.Gau")));
    QVERIFY(gauge(QStringLiteral("old.gaux")));
    QVERIFY(gauge(QStringLiteral("readme.txt")));
    QVERIFY(gauge(QStringLiteral(".hidden.gau")));
    // A folder passes by its name alone, so this checks that only plain files are taken. Of the
    // six files above, three qualify: the rest have another extension or are hidden.
    QDir().mkpath(gauges + QStringLiteral("Folder.gau"));

    Recorder window;
    LoadInstalledGauges(window, sim);
    QCOMPARE(nGau, 3);
    // Names lose their extension and are put in upper case. The table has more slots than gauges,
    // so only slots 0 to 3 are compared.
    QCOMPARE(cGau.mid(0, 4), (QStringList{"", "CESSNA", "NAV", "RADIO"}));
    // The messages keep the spelling on disk. A yield comes before each file, which gives the
    // window its chance to stop the walk, and one flush ends the step.
    QCOMPARE(window.log, (QStringList{"yield", "msg:Found Cessna.gau", "yield", "msg:Found Nav.Gau",
                                      "yield", "msg:Found RADIO.GAU", "flush"}));
}

void TestSteps::inventoryShowsExcludedGaugesButLeavesThemOut() {
    QVERIFY(gauge(QStringLiteral("sim_icons.gau")));
    QVERIFY(gauge(QStringLiteral("ANNUNC.gau")));
    QVERIFY(gauge(QStringLiteral("Cessna.gau")));
    cSysGau = QStringList{"", "BENDIX", "SIM_ICONS"};
    nSysGau = 2;

    Recorder window;
    LoadInstalledGauges(window, sim);
    QCOMPARE(cGau.mid(0, 3), (QStringList{"", "ANNUNC", "CESSNA"}));
    QCOMPARE(nGau, 2);
    // The excluded gauge is announced like the others but gets no slot, so there are three
    // messages for two table entries.
    QCOMPARE(window.with("msg:"),
             (QStringList{"Found ANNUNC.gau", "Found Cessna.gau", "Found sim_icons.gau"}));
}

// A set gives the same answer as the walk that stops at the first greater
// name, whenever the list is sorted: random sorted lists with duplicates and
// the empty name against a walk written out here.
void TestSteps::inventoryExclusionMatchesTheSortedWalk() {
    // The fixed seed makes the 40 rounds the same on each run, so a failing round can be repeated.
    QRandomGenerator random(2002);
    const auto randomName = [&] {
        QString name;
        // The upper bound is exclusive, so names have 0 to 2 characters. With four letters to draw
        // from, duplicates and empty names turn up often in the lists.
        const int length = int(random.bounded(0, 3));
        for (int i = 0; i < length; ++i)
            name += QChar(u"AB_1"[random.bounded(4)]);
        return name;
    };
    for (int round = 0; round < 40; ++round) {
        freshSimulator();
        ResetForScan();
        QStringList exclusion{QString()};
        const int n = int(random.bounded(0, 8));
        for (int i = 0; i < n; ++i)
            exclusion << randomName();
        // Sorts slots 1 to n and leaves the empty slot 0 in place. The walk below is right only on
        // a sorted list.
        SortStrings(exclusion, false, 1, n);
        cSysGau = exclusion;
        nSysGau = n;

        QStringList files;
        for (int i = 0; i < 6; ++i) {
            // The suffixes X0 to X5 keep the six names distinct and not empty. No list entry
            // contains an X, so these files are never excluded; exact matches come from the loop
            // below.
            const QString name = randomName() + QStringLiteral("X%1").arg(i);
            files << name;
            QVERIFY(gauge(name + QStringLiteral(".gau")));
        }
        // Also names that stand in the list exactly.
        for (int i = 1; i <= n && i <= 2; ++i) {
            // An empty name would make the hidden file ".gau". A duplicate entry would be added
            // twice to the expected names although there is just one file for it.
            if (exclusion[i].isEmpty() || files.contains(exclusion[i]))
                continue;
            files << exclusion[i];
            QVERIFY(gauge(exclusion[i] + QStringLiteral(".gau")));
        }

        QStringList expected{QString()};
        for (const QString& name : files) {
            bool excluded = false;
            for (int i = 1; i <= n; ++i) {
                // In a sorted list nothing after the first greater name can match. With "A" and
                // "B" in the list, "AX0" passes "A", stops at "B" and is kept.
                if (name < exclusion[i])
                    break;
                if (name == exclusion[i]) {
                    excluded = true;
                    break;
                }
            }
            if (!excluded)
                expected << name;
        }
        std::sort(expected.begin() + 1, expected.end());

        Recorder window;
        LoadInstalledGauges(window, sim);
        QCOMPARE(cGau.mid(0, nGau + 1), expected);
    }
}

void TestSteps::inventoryEmptyOrMissingGaugesFolder() {
    Recorder window;
    LoadInstalledGauges(window, sim);
    QCOMPARE(nGau, 0);
    // With nothing found there is neither a yield nor a message, but the flush still comes. A
    // missing folder below gives the same result and raises no error.
    QCOMPARE(window.log, QStringList{"flush"});

    Recorder other;
    LoadInstalledGauges(other, tmp.path() + QStringLiteral("/NoSuchSim/"));
    QCOMPARE(nGau, 0);
    QCOMPARE(other.log, QStringList{"flush"});
}

void TestSteps::inventoryGrowsPastTheStartingCapacity() {
    // Fills the starting table to its last slot. The numbers are padded to five digits so that the
    // order of the text is the order of the numbers.
    for (int i = 1; i <= 30000; ++i)
        cGau[i] = QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0'));
    nGau = 30000;
    QVERIFY(gauge(QStringLiteral("zz.gau")));
    Recorder window;
    // The step adds to the gauges already counted in nGau and doesn't start over, so the one file
    // here becomes gauge 30001 and forces the table to grow.
    LoadInstalledGauges(window, sim);
    QCOMPARE(nGau, 30001);
    // Capacity rises by 10000 for the single extra gauge. The size is one more than the capacity
    // because of slot 0.
    QCOMPARE(nGauMax, 40000);
    QCOMPARE(cGau.size(), 40001);
    QCOMPARE(cGau.at(1), QStringLiteral("G00001"));
    QCOMPARE(cGau.at(30000), QStringLiteral("G30000"));
    QCOMPARE(cGau.at(30001), QStringLiteral("ZZ"));
}

void TestSteps::inventoryStopsWhenTheWindowCloses() {
    QVERIFY(gauge(QStringLiteral("a.gau")));
    QVERIFY(gauge(QStringLiteral("b.gau")));
    QVERIFY(gauge(QStringLiteral("c.gau")));
    Recorder window;
    // The second yield throws Stopped. The yield comes before a file is recorded, so a.gau is in
    // the table, b.gau and c.gau are not, and the closing flush is never reached.
    window.stopAtYield = 2;
    QVERIFY_THROWS_EXCEPTION(Stopped, LoadInstalledGauges(window, sim));
    QCOMPARE(nGau, 1);
    QCOMPARE(window.log, (QStringList{"yield", "msg:Found a.gau", "yield"}));
}

// --- marking ---------------------------------------------------------------

void TestSteps::markingProgressText_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("shown"); // "" where the label is left alone

    QTest::newRow("3: 1") << 3 << 1 << " 1 of  3 [33%]";
    QTest::newRow("3: 2") << 3 << 2 << " 2 of  3 [66%]";
    QTest::newRow("3: 3") << 3 << 3 << " 3 of  3 [100%]";
    QTest::newRow("250: 1") << 250 << 1 << " 1 of  250 [0%]";
    // The label changes only when the whole percentage does. 1 of 250 and 2 of 250 are both 0%, so
    // the second is left alone; 3 of 250 is 1.2%, cut to 1%, and shows.
    QTest::newRow("250: 2") << 250 << 2 << "";
    QTest::newRow("250: 3") << 250 << 3 << " 3 of  250 [1%]";
    QTest::newRow("250: 250") << 250 << 250 << " 250 of  250 [100%]";
    QTest::newRow("100: 28") << 100 << 28 << " 28 of  100 [28%]";
    // The percentage is cut, not rounded, and carries the error of floating point: 29 / 100 * 100
    // comes out just below 29 and is cut to 28, the value already shown, so nothing is written.
    QTest::newRow("100: 29") << 100 << 29 << "";
    QTest::newRow("100: 30") << 100 << 30 << " 30 of  100 [30%]";
    QTest::newRow("100: 56") << 100 << 56 << " 56 of  100 [56%]";
    QTest::newRow("100: 57") << 100 << 57 << "";
    // The same effect with a visible result: 58 / 100 * 100 falls just below 58 and shows as 57%.
    // The row for 57 stays at 56% and leaves the label alone. Exact integer arithmetic would
    // change these rows.
    QTest::newRow("100: 58") << 100 << 58 << " 58 of  100 [57%]";
    QTest::newRow("50: 28") << 50 << 28 << " 28 of  50 [56%]";
    QTest::newRow("50: 29") << 50 << 29 << " 29 of  50 [57%]";
    QTest::newRow("50: 30") << 50 << 30 << " 30 of  50 [60%]";
}

void TestSteps::markingProgressText() {
    QFETCH(int, count);
    QFETCH(int, position);
    QFETCH(QString, shown);
    // Every gauge is used, so no file is measured.
    for (int i = 1; i <= count; ++i) {
        cGau[i] = QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'));
        colGauUsed << cGau[i];
    }
    nGau = count;
    Recorder window;
    QCOMPARE(MarkUnusedGauges(window, sim), 0);

    // What the bottom label got while gauge `position` was checked.
    int current = 0;
    QString got;
    for (const QString& entry : window.log) {
        // After the estimate the step clears the bottom label. Reading on would take that empty
        // "bottom:" for the text of the last gauge and overwrite, for example, " 3 of  3 [100%]".
        if (entry.startsWith(QLatin1String("space:")))
            break;
        // The label for a gauge follows its "Checking" message, so counting these messages tells
        // which gauge a "bottom:" entry belongs to.
        if (entry.startsWith(QLatin1String("msg:Checking ")))
            ++current;
        else if (current == position && entry.startsWith(QLatin1String("bottom:")))
            got = entry.mid(7);
    }
    QCOMPARE(got, shown);
    // The yield comes for each gauge, also where the percentage stood still and no label was
    // written.
    QCOMPARE(window.count(QStringLiteral("yield")), count);
}

void TestSteps::spaceEstimateText_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    const QString p = QStringLiteral("Deleting unused gauges, you will free up to ");
    QTest::newRow("nothing") << qint64(0) << QString();
    QTest::newRow("below nothing") << qint64(-5) << QString();
    // Amounts are cut to whole units, so a single byte reads as 0 Kb; the text is empty only for
    // zero and below.
    QTest::newRow("one byte") << qint64(1) << p + "0 Kb";
    QTest::newRow("50000") << qint64(50000) << p + "48 Kb";
    QTest::newRow("1024000") << qint64(1024000) << p + "1000 Kb";
    // Exactly 1000 Kb is still shown in Kb, and one byte more switches to Mb. A Mb here is 1000 Kb
    // of 1024 bytes, so 1024001 / 1024000 gives 1, and 5000000 / 1024000 gives 4.
    QTest::newRow("1024001") << qint64(1024001) << p + "1 Mb";
    QTest::newRow("5000000") << qint64(5000000) << p + "4 Mb";
    QTest::newRow("beyond 32 bits") << qint64(10'240'000'000) << p + "10000 Mb";
}

void TestSteps::spaceEstimateText() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(FormatSpaceEstimate(bytes), text);
}

void TestSteps::markingFindsKnownNamesAndSumsUnusedFiles() {
    // The file names differ in case from the table entries, so the sizes are found only if the
    // lookup ignores case.
    QVERIFY(gauge(QStringLiteral("annunc.GAU"), 1000));
    QVERIFY(gauge(QStringLiteral("Old_Radio.gau"), 50000));
    QVERIFY(gauge(QStringLiteral("CESSNA.GAU"), 7));
    cSysGau = QStringList{"", "BENDIX", "SIM_ICONS"};
    nSysGau = 2;
    colGauUsed = QStringList{"CESSNA"};
    cGau[1] = QStringLiteral("ANNUNC");
    cGau[2] = QStringLiteral("CESSNA");
    cGau[3] = QStringLiteral("OLD_RADIO");
    nGau = 3;

    Recorder window;
    QCOMPARE(MarkUnusedGauges(window, sim), 2);
    QCOMPARE(nGauUnused, 2);
    // An unused gauge is marked by a star in front of its name, in its old slot. CESSNA is in
    // colGauUsed and keeps its plain name.
    QCOMPARE(cGau.mid(0, 4), (QStringList{"", "*ANNUNC", "CESSNA", "*OLD_RADIO"}));
    // The estimate covers the two marked files: 1000 + 50000 = 51000 bytes, and 51000 / 1024 is
    // cut to 49 Kb.
    QCOMPARE(window.log, (QStringList{"yield", "msg:Checking ANNUNC", "bottom: 1 of  3 [33%]",
                                      "yield", "msg:Checking CESSNA", "bottom: 2 of  3 [66%]",
                                      "yield", "msg:Checking OLD_RADIO", "bottom: 3 of  3 [100%]",
                                      "space:Deleting unused gauges, you will free up to 49 Kb",
                                      "msg:", "bottom:", "flush"}));
}

void TestSteps::markingWithoutGauges() {
    Recorder window;
    QCOMPARE(MarkUnusedGauges(window, sim), 0);
    QCOMPARE(window.log, (QStringList{"space:", "msg:", "bottom:", "flush"}));

    // Unused gauges of no length leave the estimate empty.
    QVERIFY(gauge(QStringLiteral("empty.gau"), 0));
    cGau[1] = QStringLiteral("EMPTY");
    nGau = 1;
    Recorder other;
    // The return value counts gauges and not bytes, so it is 1 although the estimate stays empty.
    QCOMPARE(MarkUnusedGauges(other, sim), 1);
    QCOMPARE(other.with("space:"), QStringList{""});
}

// At start-up the exclusion list has no slots at all, not even slot 0.
void TestSteps::stepsBeforeAnyExclusionListExists() {
    cSysGau.clear();
    nSysGau = 0;
    QVERIFY(gauge(QStringLiteral("a.gau")));
    QVERIFY(gauge(QStringLiteral("b.gau"), 10));
    colGauUsed = QStringList{"A"};
    Recorder window;
    LoadInstalledGauges(window, sim);
    QCOMPARE(nGau, 2);
    QCOMPARE(MarkUnusedGauges(window, sim), 1);
    QCOMPARE(cGau.mid(1, 2), (QStringList{"A", "*B"}));
}

void TestSteps::markingSumsBeyondTwoGigabytes() {
    QFile big(gauges + QStringLiteral("BIG.GAU"));
    // Setting the size writes no data, so a file system with sparse files needs hardly any room.
    // Where the size can't be set, the test is skipped and doesn't fail.
    if (!big.open(QIODevice::WriteOnly) || !big.resize(3'000'000'000))
        QSKIP("no room for a sparse file of 3 GB here");
    big.close();
    cGau[1] = QStringLiteral("BIG");
    nGau = 1;
    Recorder window;
    QCOMPARE(MarkUnusedGauges(window, sim), 1);
    // 3000000000 / 1024000 is cut to 2929. The sum is above 2147483647, so a signed 32-bit total
    // would overflow.
    QCOMPARE(window.with("space:"),
             QStringList{"Deleting unused gauges, you will free up to 2929 Mb"});
}

void TestSteps::markingReportsAVanishedFile() {
    cGau[1] = QStringLiteral("GONE");
    nGau = 1;
    Recorder window;
    // A gauge in the table without its file raises an error when it is measured; it isn't counted
    // as 0 bytes.
    QVERIFY_THROWS_EXCEPTION(platform::Error, MarkUnusedGauges(window, sim));
}

// --- list fill -------------------------------------------------------------

void TestSteps::fillChecksUnusedGaugesAndEnablesClean() {
    // The table is set up as the marking leaves it: unused names carry a star, and nGauUnused
    // holds their number.
    cGau[1] = QStringLiteral("CESSNA");
    cGau[2] = QStringLiteral("*OLD_RADIO");
    cGau[3] = QStringLiteral("*ZZ");
    nGau = 3;
    nGauUnused = 2;
    Recorder window;
    QList<bool> flagAtCheck;
    // Notes the flag at the moment a box is checked, since its value after the fill doesn't tell
    // what it was in between.
    window.onCheck = [&](int) { flagAtCheck << bFillingList; };
    ListGauges();
    FillGaugeList(window);

    // Rows count from 0 and table slots from 1, so "*OLD_RADIO" in slot 2 becomes row 1. The star
    // is left out of the shown text. The list is hidden while it fills, and Clean is enabled once
    // the last row is in.
    QCOMPARE(window.log, (QStringList{"msg:Refreshing gauge list... please wait", "hide", "clear",
                                      "add:CESSNA", "add:OLD_RADIO", "check:1:1", "add:ZZ",
                                      "check:2:1", "clean:1", "show", "msg:", "bottom:", "flush"}));
    QCOMPARE(window.checked, (QList<bool>{false, true, true}));
    QCOMPARE(flagAtCheck, (QList<bool>{true, true}));
    QCOMPARE(bFillingList, false);
    // The table keeps its marks.
    QCOMPARE(cGau.at(2), QStringLiteral("*OLD_RADIO"));
}

void TestSteps::fillWithoutUnusedGaugesKeepsFlagRaised() {
    cGau[1] = QStringLiteral("CESSNA");
    cGau[2] = QStringLiteral("OLD_RADIO");
    nGau = 2;
    Recorder window;
    ListGauges();
    FillGaugeList(window);
    QCOMPARE(window.items, (QStringList{"CESSNA", "OLD_RADIO"}));
    QCOMPARE(window.checked, (QList<bool>{false, false}));
    QCOMPARE(window.count(QStringLiteral("clean:1")), 0);
    // The flag is lowered only by a fill that has unused gauges to check, so it is still up after
    // this one.
    QCOMPARE(bFillingList, true);

    // It stays raised until a fill with unused gauges.
    Recorder again;
    ListGauges();
    FillGaugeList(again);
    QCOMPARE(bFillingList, true);
    // The star and the count are changed together, as the marking would leave them, and the next
    // fill lowers the flag.
    cGau[2] = QStringLiteral("*OLD_RADIO");
    nGauUnused = 1;
    ListGauges();
    FillGaugeList(again);
    QCOMPARE(bFillingList, false);
}

void TestSteps::fillOfAnEmptyTable() {
    Recorder window;
    // An old row makes the clear visible: with no gauges to add, the list is empty afterwards only
    // if the fill removed it.
    window.items << QStringLiteral("left over");
    window.checked << true;
    ListGauges();
    FillGaugeList(window);
    QVERIFY(window.items.isEmpty());
    QCOMPARE(window.log, (QStringList{"msg:Refreshing gauge list... please wait", "hide", "clear",
                                      "show", "msg:", "bottom:", "flush"}));
    QCOMPARE(bFillingList, true);
}

// --- simulator folder ----------------------------------------------------

void TestSteps::simulatorFolderMarks_data() {
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("trailingSep");
    QTest::addColumn<bool>("valid");
    QTest::newRow("lower case") << QStringList{"aircraft", "gauges"} << QStringList{"fs2002.exe"}
                                << false << true;
    QTest::newRow("capitals") << QStringList{"AIRCRAFT", "GAUGES"} << QStringList{"FS2002.EXE"}
                              << false << true;
    QTest::newRow("mixed case, trailing separator")
        << QStringList{"Aircraft", "Gauges"} << QStringList{"Fs2002.Exe"} << true << true;
    // The folders alone don't make a simulator folder; the program file has to be there too, and
    // the next row shows the same for the gauges folder.
    QTest::newRow("no program") << QStringList{"aircraft", "gauges"} << QStringList{} << false
                                << false;
    QTest::newRow("no gauges") << QStringList{"aircraft"} << QStringList{"fs2002.exe"} << false
                               << false;
    // The aircraft entry only has to exist, so a plain file will do. The program is checked more
    // strictly: the next row has a folder of that name and is refused.
    QTest::newRow("a file named aircraft")
        << QStringList{"gauges"} << QStringList{"aircraft", "fs2002.exe"} << false << true;
    QTest::newRow("a folder named fs2002.exe")
        << QStringList{"aircraft", "gauges", "fs2002.exe"} << QStringList{} << false << false;
}

void TestSteps::simulatorFolderMarks() {
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(bool, trailingSep);
    QFETCH(bool, valid);
    // Each row starts with a new sim folder, so entries of earlier rows can't make this one valid.
    const QString folder = sim + QStringLiteral("FS2002");
    QDir().mkpath(folder);
    for (const QString& name : folders)
        QDir().mkpath(folder + QLatin1Char('/') + name);
    for (const QString& name : files)
        QVERIFY(testsupport::writeFile(folder + QLatin1Char('/') + name, "x"));
    QCOMPARE(IsSimulatorFolder(trailingSep ? folder + QLatin1Char('/') : folder), valid);
}

// --- missing gauges --------------------------------------------------------

void TestSteps::missingReportLinesAndCabinets() {
    QVERIFY(gauge(QStringLiteral("Cessna.gau")));
    QVERIFY(gauge(QStringLiteral("RADIO.GAU")));
    QVERIFY(gauge(QStringLiteral("xmlgps.Cab"))); // the simulator's XML gauges come packed
    QVERIFY(gauge(QStringLiteral("B747.CAB")));
    // Files in subfolders don't count, neither cabinets nor gauges, so the two names below that
    // point into Sub are reported as missing. The hidden cabinet is ignored as well.
    QVERIFY(gauge(QStringLiteral("Sub/Inner.cab")));
    QVERIFY(gauge(QStringLiteral("Sub/Deep.gau")));
    QVERIFY(gauge(QStringLiteral(".hidden.cab")));
    ResetForFind();
    // Entry i of this list belongs to entry i of colGauPanel, and the panel path in a report line
    // comes from there. RADIO.GAU and XMLGPS.CAB are missing although RADIO and XMLGPS are found:
    // a name has to match without its extension.
    colGauUsed = QStringList{"CESSNA",     "  SPACED ", "RADIO.GAU", "XMLGPS",  "B747",
                             "SUB\\INNER", "SUB/DEEP",  "RADIO",     ".HIDDEN", "XMLGPS.CAB"};
    for (int i = 0; i < colGauUsed.size(); ++i)
        colGauPanel << QStringLiteral("/sim/AIRCRAFT/A%1/PANEL.CFG").arg(i);
    // A line from before the search has to survive it. New lines go after it, and the returned 6
    // counts only those, while the list holds 7.
    colGauMissing = QStringList{"kept [x]"};

    Recorder inventory;
    // The search is given no folder and relies on what the inventory has gathered, so this call
    // must come first. The cabinets don't enter nGau, which stays at 2.
    LoadInstalledGauges(inventory, sim);
    QCOMPARE(nGau, 2);

    Recorder window;
    QCOMPARE(FindMissingGauges(window), 6);
    QCOMPARE(colGauMissing, (QStringList{"kept [x]", "SPACED [/sim/AIRCRAFT/A1/PANEL.CFG]",
                                         "RADIO.GAU [/sim/AIRCRAFT/A2/PANEL.CFG]",
                                         "SUB\\INNER [/sim/AIRCRAFT/A5/PANEL.CFG]",
                                         "SUB/DEEP [/sim/AIRCRAFT/A6/PANEL.CFG]",
                                         ".HIDDEN [/sim/AIRCRAFT/A8/PANEL.CFG]",
                                         "XMLGPS.CAB [/sim/AIRCRAFT/A9/PANEL.CFG]"}));
    QStringList labels;
    // The messages show the name as it was referenced, with the blanks around "  SPACED ", while
    // the report line has it trimmed.
    for (const QString& name : colGauUsed)
        labels << QStringLiteral("msg:Checking ") + name;
    labels << "space:"
           << "clean:0"
           << "msg:"
           << "bottom:"
           << "flush";
    QCOMPARE(window.log, labels);
}

void TestSteps::missingWithNothingReferenced() {
    ResetForFind();
    Recorder window;
    QCOMPARE(FindMissingGauges(window), 0);
    QVERIFY(colGauMissing.isEmpty());
    // The closing calls come even when nothing was checked, so the estimate is emptied and Clean
    // is disabled either way.
    QCOMPARE(window.log, (QStringList{"space:", "clean:0", "msg:", "bottom:", "flush"}));
}

// The main function made here sets up no GUI application, so the tests run without a display. The
// moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestSteps)
#include "tst_Steps.moc"
