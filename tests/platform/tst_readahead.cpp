#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/core/ReadAhead.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace fs = platform::fs;
using platform::kSep;
using testsupport::native;
using Limits = fs::ReadAhead::Limits;

// The read-ahead pool on its own: what it lists and looks at, and that it
// ends, fails quietly and leaves folders in memory alone.
class TestReadAhead : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp;
    QString sim; // holds Gauges/ and Many/; native, with its trailing separator

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void warmsTheGaugeFolders_data();
    void warmsTheGaugeFolders();
    void failuresAreCountedNeverThrown_data();
    void failuresAreCountedNeverThrown();
    void stopEndsEveryWorker();
#ifndef _WIN32 // a lookup in memory takes Wine longer than Windows' mark of a disk read
    void leavesFoldersInMemoryAlone();
#endif
    void switchedOffStartsNoWorker();
};

// Gauges holds two gauges among other entries; Many holds 600 gauges.
void TestReadAhead::initTestCase() {
    QVERIFY(tmp.isValid());
    sim = native(tmp.path()) + kSep + QStringLiteral("Sim") + kSep;
    const QString gauges = sim + QStringLiteral("Gauges") + kSep;
    QVERIFY(testsupport::writeFile(gauges + QStringLiteral("a.gau"), "a"));
    QVERIFY(testsupport::writeFile(gauges + QStringLiteral("B.GAU"), "b"));
    QVERIFY(testsupport::writeFile(gauges + QStringLiteral("notes.txt"), "n"));
    QVERIFY(testsupport::writeFile(gauges + QStringLiteral(".hidden.gau"), "h"));
    QVERIFY(testsupport::hide(gauges + QStringLiteral(".hidden.gau")));
    QVERIFY(QDir().mkpath(gauges + QStringLiteral("folder.gau")));
    for (int i = 0; i < 600; ++i)
        QVERIFY(testsupport::writeFile(sim + QStringLiteral("Many/%1.gau").arg(i), "g"));
}

void TestReadAhead::cleanup() {
    fs::ReadAhead::injectFailuresForTesting(0);
    fs::ReadAhead::setEnabled(true);
    QCOMPARE(fs::ReadAhead::liveWorkersForTesting(), 0);
}

void TestReadAhead::warmsTheGaugeFolders_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("as on disk") << QStringLiteral("Sim/") << QStringLiteral("Gauges")
                                << QStringLiteral(".gau");
    QTest::newRow("other letter case")
        << QStringLiteral("SIM") << QStringLiteral("GAUGES") << QStringLiteral(".GAU");
}

void TestReadAhead::warmsTheGaugeFolders() {
    QFETCH(QString, parent);
    QFETCH(QString, name);
    QFETCH(QString, suffix);
    fs::ReadAhead ahead(Limits{.workers = 4});
    ahead.warmFolders(native(tmp.path() + QLatin1Char('/') + parent), name, suffix);
    fs::ReadAhead::waitUntilIdleForTesting();
    const fs::ReadAhead::Counts c = ahead.counts();
    QCOMPARE(c.folders, 1);
    QCOMPARE(c.entries, 2); // not the hidden one, the folder or the text
    QCOMPARE(c.failures, 0);
}

void TestReadAhead::failuresAreCountedNeverThrown_data() {
    QTest::addColumn<int>("every");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("name");
    QTest::newRow("every operation") << 1 << sim << QStringLiteral("GAUGES");
    QTest::newRow("every other operation") << 2 << sim << QStringLiteral("GAUGES");
    QTest::newRow("no such parent")
        << 0 << native(tmp.path() + QStringLiteral("/Nowhere/")) << QStringLiteral("GAUGES");
    QTest::newRow("no such folder") << 0 << sim << QStringLiteral("PANELS");
    QTest::newRow("a file of that name")
        << 0 << sim + QStringLiteral("Gauges") + kSep << QStringLiteral("a.gau");
}

void TestReadAhead::failuresAreCountedNeverThrown() {
    QFETCH(int, every);
    QFETCH(QString, parent);
    QFETCH(QString, name);
    fs::ReadAhead::injectFailuresForTesting(every);
    fs::ReadAhead ahead(Limits{.workers = 3});
    ahead.warmFolders(parent, name, QStringLiteral(".GAU"));
    fs::ReadAhead::waitUntilIdleForTesting();
    const fs::ReadAhead::Counts c = ahead.counts();
    QVERIFY(c.failures > 0);
    QVERIFY(c.entries < 2);
    ahead.stop();
    QCOMPARE(fs::ReadAhead::lastCountsForTesting().failures, c.failures);
}

// With work queued, the workers still end when the scan does, and nothing
// asked of a stopped read-ahead starts again.
void TestReadAhead::stopEndsEveryWorker() {
    fs::ReadAhead ahead(Limits{.workers = 3, .entriesPerTask = 1});
    ahead.warmFolders(sim, QStringLiteral("MANY"), QStringLiteral(".GAU"));
    ahead.stop();
    QCOMPARE(fs::ReadAhead::liveWorkersForTesting(), 0);
    const qint64 entries = ahead.counts().entries;
    QCOMPARE(fs::ReadAhead::lastCountsForTesting().entries, entries);
    ahead.warmFolders(sim, QStringLiteral("GAUGES"), QStringLiteral(".GAU"));
    fs::ReadAhead::waitUntilIdleForTesting();
    QCOMPARE(fs::ReadAhead::liveWorkersForTesting(), 0);
    QCOMPARE(ahead.counts().entries, entries);
}

#ifndef _WIN32
// The gauges were just written, so they are in memory: the workers would only
// take the processors from the scan, and soon leave the rest of them alone.
void TestReadAhead::leavesFoldersInMemoryAlone() {
    fs::ReadAhead ahead(Limits{.workers = 4, .entriesPerTask = 1});
    ahead.warmFolders(sim, QStringLiteral("MANY"), QStringLiteral(".GAU"));
    fs::ReadAhead::waitUntilIdleForTesting();
    QVERIFY2(ahead.counts().entries < 300, qPrintable(QString::number(ahead.counts().entries)));
}
#endif

void TestReadAhead::switchedOffStartsNoWorker() {
    fs::ReadAhead::setEnabled(false);
    fs::ReadAhead ahead(Limits{.workers = 3});
    ahead.warmFolders(sim, QStringLiteral("GAUGES"), QStringLiteral(".GAU"));
    QCOMPARE(fs::ReadAhead::liveWorkersForTesting(), 0);
    fs::ReadAhead::waitUntilIdleForTesting();
    QCOMPARE(ahead.counts().folders, 0);
}

QTEST_GUILESS_MAIN(TestReadAhead)
#include "tst_readahead.moc"
