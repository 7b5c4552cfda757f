#include "platform/core/FileSystem.h"
#include "platform/core/ReadAhead.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace fs = platform::fs;
using Limits = fs::ReadAhead::Limits;

namespace {

// The rules of a panel walk: SOUND is passed over, *.CFG files are read
// except AIRCRAFT.CFG.
fs::TreeRules panelRules() {
    return {[](const QString& upper) { return upper != QLatin1String("SOUND"); },
            [](const QString& upper) {
                return upper.endsWith(QLatin1String(".CFG")) &&
                       upper != QLatin1String("AIRCRAFT.CFG");
            }};
}

} // namespace

// The read-ahead pool on its own: what it lists and warms, how far it runs
// ahead of the walker, and that it ends and fails quietly.
class TestReadAhead : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString top;  // holds Aircraft/, Gauges/ and the walker's own file
    QString root; // the tree as a caller names it, in other letter case
    // What a walker does between two looks: one listing, one 64-byte file.
    void walkerStep();

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void warmsWhatTheWalkerListsAndReads();
    void staysALimitAheadOfTheWalker_data();
    void staysALimitAheadOfTheWalker();
    void failuresAreCountedNeverThrown_data();
    void failuresAreCountedNeverThrown();
    void stopEndsEveryWorker();
    void stopsOverATreeInMemory();
    void switchedOffStartsNoWorker();
};

// Entered: Aircraft, A, A/panel, B (B/Back leads back to Aircraft). Read:
// A/panel/panel.cfg (10 bytes) and B/extra.CFG (30 bytes).
void TestReadAhead::initTestCase() {
    QVERIFY(tmp.isValid());
    top = tmp.path() + QLatin1Char('/');
    root = top + QStringLiteral("AIRCRAFT/");
    const QString disk = top + QStringLiteral("Aircraft/");
    QVERIFY(
        testsupport::writeFile(disk + QStringLiteral("A/panel/panel.cfg"), QByteArray(10, 'p')));
    QVERIFY(testsupport::writeFile(disk + QStringLiteral("A/aircraft.cfg"), QByteArray(1000, 'a')));
    QVERIFY(
        testsupport::writeFile(disk + QStringLiteral("A/SOUND/sound.cfg"), QByteArray(1000, 's')));
    QVERIFY(testsupport::writeFile(disk + QStringLiteral("B/extra.CFG"), QByteArray(30, 'e')));
    QVERIFY(testsupport::writeFile(disk + QStringLiteral("B/readme.txt"), QByteArray(1000, 'r')));
    QVERIFY(
        testsupport::writeFile(disk + QStringLiteral(".hidden/panel.cfg"), QByteArray(1000, 'h')));
    QVERIFY(QFile::link(disk.chopped(1), disk + QStringLiteral("B/Back")));
#ifndef Q_OS_WIN
    QCOMPARE(::mkfifo(QFile::encodeName(disk + QStringLiteral("B/pipe.cfg")).constData(), 0600), 0);
#endif
    QVERIFY(testsupport::writeFile(top + QStringLiteral("Gauges/a.gau"), "a"));
    QVERIFY(testsupport::writeFile(top + QStringLiteral("Gauges/B.GAU"), "b"));
    QVERIFY(testsupport::writeFile(top + QStringLiteral("Gauges/notes.txt"), "n"));
    QVERIFY(testsupport::writeFile(top + QStringLiteral("walker.txt"), QByteArray(64, 'w')));
}

void TestReadAhead::cleanup() {
    fs::ReadAhead::injectFailuresForTesting(0);
    fs::ReadAhead::setEnabled(true);
    QCOMPARE(fs::ReadAhead::liveWorkersForTesting(), 0);
}

void TestReadAhead::walkerStep() {
    const fs::Listing listing(root, fs::maskFilesAndFolders);
    QVERIFY(!listing.names().isEmpty());
    fs::TextReader reader(top + QStringLiteral("walker.txt"));
    QString line;
    while (reader.readLine(line)) {
    }
}

void TestReadAhead::warmsWhatTheWalkerListsAndReads() {
    fs::ReadAhead ahead(Limits{.workers = 4});
    ahead.warmTree(root, panelRules());
    ahead.warmFolders(top, QStringLiteral("gauges"), QStringLiteral(".gau"));
    fs::ReadAhead::waitUntilIdleForTesting();
    const fs::ReadAhead::Counts c = ahead.counts();
    QCOMPARE(c.folders, 4 + 1); // the tree's, and Gauges
    QCOMPARE(c.files, 2);
    QCOMPARE(c.bytes, 10 + 30);
    QCOMPARE(c.entries, 2);
    QCOMPARE(c.failures, 0);
}

// One worker, so that the order of its work is the walker's order.
void TestReadAhead::staysALimitAheadOfTheWalker_data() {
    QTest::addColumn<qint64>("folders");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QList<qint64>>("before"); // folders, files
    QTest::addColumn<QList<qint64>>("after");  // after one step of the walker
    const qint64 lots = qint64(1) << 40;
    // Aircraft and A; then A/panel, whose panel.cfg comes before B.
    QTest::newRow("folders") << qint64(2) << lots << QList<qint64>{2, 0} << QList<qint64>{3, 1};
    // panel.cfg's 10 bytes pass the limit of 1; 64 more read make room for extra.CFG.
    QTest::newRow("bytes") << lots << qint64(1) << QList<qint64>{4, 1} << QList<qint64>{4, 2};
}

void TestReadAhead::staysALimitAheadOfTheWalker() {
    QFETCH(qint64, folders);
    QFETCH(qint64, bytes);
    QFETCH(QList<qint64>, before);
    QFETCH(QList<qint64>, after);
    fs::ReadAhead ahead(Limits{.workers = 1, .folders = folders, .bytes = bytes});
    ahead.warmTree(root, panelRules());
    fs::ReadAhead::waitUntilIdleForTesting();
    QCOMPARE((QList<qint64>{ahead.counts().folders, ahead.counts().files}), before);
    walkerStep();
    fs::ReadAhead::waitUntilIdleForTesting();
    QCOMPARE((QList<qint64>{ahead.counts().folders, ahead.counts().files}), after);
}

void TestReadAhead::failuresAreCountedNeverThrown_data() {
    QTest::addColumn<int>("every");
    QTest::addColumn<QString>("tree");
    QTest::newRow("every operation") << 1 << QStringLiteral("AIRCRAFT/");
    QTest::newRow("every other operation") << 2 << QStringLiteral("AIRCRAFT/");
    QTest::newRow("a tree that is not there") << 0 << QStringLiteral("NOWHERE/");
}

void TestReadAhead::failuresAreCountedNeverThrown() {
    QFETCH(int, every);
    QFETCH(QString, tree);
    fs::ReadAhead::injectFailuresForTesting(every);
    fs::ReadAhead ahead(Limits{.workers = 3});
    ahead.warmTree(top + tree, panelRules());
    ahead.warmFolders(top, QStringLiteral("GAUGES"), QStringLiteral(".GAU"));
    fs::ReadAhead::waitUntilIdleForTesting();
    const fs::ReadAhead::Counts c = ahead.counts();
    QVERIFY(c.failures > 0);
    QVERIFY(c.folders < 5);
    ahead.stop();
    QCOMPARE(fs::ReadAhead::lastCountsForTesting().failures, c.failures);
}

// Held back with work left, the workers still end when the walk does.
void TestReadAhead::stopEndsEveryWorker() {
    fs::ReadAhead ahead(Limits{.workers = 3, .folders = 1});
    ahead.warmTree(root, panelRules());
    fs::ReadAhead::waitUntilIdleForTesting();
    QVERIFY(fs::ReadAhead::liveWorkersForTesting() > 0);
    QCOMPARE(ahead.counts().folders, 1);
    ahead.stop();
    QCOMPARE(fs::ReadAhead::liveWorkersForTesting(), 0);
    walkerStep(); // room again, but nobody to use it
    QCOMPARE(ahead.counts().folders, 1);
    QCOMPARE(fs::ReadAhead::lastCountsForTesting().folders, 1);
}

// The tree was just written, so it is in memory: the workers would only take
// the processors from the walker, and soon leave the rest of it alone.
void TestReadAhead::stopsOverATreeInMemory() {
    const QString wide = top + QStringLiteral("Wide/");
    for (int i = 0; i < 600; ++i)
        QVERIFY(QDir().mkpath(wide + QString::number(i)));
    fs::ReadAhead ahead(Limits{.workers = 4});
    ahead.warmTree(wide, panelRules());
    fs::ReadAhead::waitUntilIdleForTesting();
    QVERIFY2(ahead.counts().folders < 300, qPrintable(QString::number(ahead.counts().folders)));
}

void TestReadAhead::switchedOffStartsNoWorker() {
    fs::ReadAhead::setEnabled(false);
    fs::ReadAhead ahead(Limits{.workers = 3});
    ahead.warmTree(root, panelRules());
    QCOMPARE(fs::ReadAhead::liveWorkersForTesting(), 0);
    fs::ReadAhead::waitUntilIdleForTesting();
    QCOMPARE(ahead.counts().folders, 0);
}

QTEST_GUILESS_MAIN(TestReadAhead)
#include "tst_readahead.moc"
