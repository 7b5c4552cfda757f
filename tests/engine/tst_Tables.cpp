/*
 * Puts the range sort and its comparison through fixed, random and very large lists, then checks
 * what each of the two table resets clears and what it leaves. The tables count from 1, so the
 * sorted lists carry an extra item in slot 0 that must stay put unless the whole list is asked
 * for. The expected order is either written out or taken from std::sort on a copy. The tables are
 * globals shared by the reset tests, so each of those first fills what it later checks and needs
 * no order of tests.
 */
#include "engine/EngineState.h"
#include "engine/GauModule.h"

#include <QRandomGenerator>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <cmath>

using namespace GauModule;

// The gauge tables with their resets, and the one sort of the program.
class TestTables : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sortsRanges_data();
    void sortsRanges();
    void sortsDescending();
    void compareIsStrictOrdinal_data();
    void compareIsStrictOrdinal();
    void randomListsMatchStandardSort();
    void largeRangesSortFastOnASmallStack_data();
    void largeRangesSortFastOnASmallStack();
    void scanResetKeepsMissingAndRebuildsExclusion();
    void findResetKeepsExclusionAndEmptiesMissing();
};

void TestTables::sortsRanges_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<QStringList>("expected");

    // Both bounds are inclusive indexes, so 1 to 0 is the empty range of a table without entries:
    // B and A must stay out of order.
    QTest::newRow("slots 1 to 0") << QStringList{"", "B", "A"} << 1 << 0
                                  << QStringList{"", "B", "A"};
    QTest::newRow("one item") << QStringList{"", "B", "A"} << 1 << 1 << QStringList{"", "B", "A"};
    QTest::newRow("two items, greater first")
        << QStringList{"", "B", "A"} << 1 << 2 << QStringList{"", "A", "B"};
    QTest::newRow("two items, in order")
        << QStringList{"", "A", "B"} << 1 << 2 << QStringList{"", "A", "B"};
    QTest::newRow("two equal items")
        << QStringList{"", "A", "A"} << 1 << 2 << QStringList{"", "A", "A"};
    QTest::newRow("empty text first")
        << QStringList{"", "A", "", "0"} << 1 << 3 << QStringList{"", "", "0", "A"};
    QTest::newRow("digits before letters")
        << QStringList{"", "B", "9", "A", "1"} << 1 << 4 << QStringList{"", "1", "9", "A", "B"};
    QTest::newRow("name before name with dot")
        << QStringList{"", "ABC.DEF", "ABC"} << 1 << 2 << QStringList{"", "ABC", "ABC.DEF"};
    // The order is that of the character codes: the dot (0x2E) comes before the digits (from
    // 0x30), and a text comes before a longer one that starts with it.
    QTest::newRow("dot before digit") << QStringList{"", "ABC1", "ABC.X", "ABC"} << 1 << 3
                                      << QStringList{"", "ABC", "ABC.X", "ABC1"};
    // The underscore (0x5F) lies after the capitals, which end at 0x5A, so A_ follows AB and _A
    // comes last.
    QTest::newRow("capitals before underscore") << QStringList{"", "_A", "Z", "A_", "AB"} << 1 << 4
                                                << QStringList{"", "AB", "A_", "Z", "_A"};
    QTest::newRow("lower case after upper case")
        << QStringList{"", "a", "B", "A"} << 1 << 3 << QStringList{"", "A", "B", "a"};
    QTest::newRow("ascending stays")
        << QStringList{"", "A", "B", "C", "D"} << 1 << 4 << QStringList{"", "A", "B", "C", "D"};
    QTest::newRow("descending turns")
        << QStringList{"", "D", "C", "B", "A"} << 1 << 4 << QStringList{"", "A", "B", "C", "D"};
    QTest::newRow("identical") << QStringList{"", "X", "X", "X", "X"} << 1 << 4
                               << QStringList{"", "X", "X", "X", "X"};
    QTest::newRow("duplicates among others") << QStringList{"", "B", "A", "B", "C", "A", "B"} << 1
                                             << 6 << QStringList{"", "A", "A", "B", "B", "B", "C"};
    // Z and 0 would both move if the sort reached one slot beyond either bound.
    QTest::newRow("inner range only")
        << QStringList{"Z", "C", "B", "A", "0"} << 1 << 3 << QStringList{"Z", "A", "B", "C", "0"};
    // A bound of -1 on both sides stands for the whole list, slot 0 included, so here Z leaves the
    // front.
    QTest::newRow("whole list by default")
        << QStringList{"Z", "C", "", "A"} << -1 << -1 << QStringList{"", "A", "C", "Z"};
}

void TestTables::sortsRanges() {
    QFETCH(QStringList, items);
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(QStringList, expected);
    // Each row several times: the pivots are drawn at random.
    for (int round = 0; round < 20; ++round) {
        // The sort works in place. Without a fresh copy, every round after the first would only
        // see a sorted list.
        QStringList copy = items;
        SortStrings(copy, false, low, high);
        QCOMPARE(copy, expected);
    }
}

void TestTables::sortsDescending() {
    QStringList items{"", "B", "D", "A", "C", "B"};
    // In descending order an empty text belongs at the end, so its staying in front shows that
    // slot 0 was not touched.
    SortStrings(items, true, 1, 5);
    QCOMPARE(items, (QStringList{"", "D", "C", "B", "B", "A"}));
}

void TestTables::compareIsStrictOrdinal_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<bool>("descending");
    QTest::newRow("less") << "A"
                          << "B" << true << false;
    QTest::newRow("greater") << "B"
                             << "A" << false << true;
    // Equal texts give false in both directions, as neither goes before the other; in the other
    // rows exactly one direction is true.
    QTest::newRow("equal") << "A"
                           << "A" << false << false;
    QTest::newRow("prefix") << "AB"
                            << "ABC" << true << false;
    QTest::newRow("case") << "a"
                          << "A" << false << true;
    QTest::newRow("empty") << ""
                           << "A" << true << false;
}

void TestTables::compareIsStrictOrdinal() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, ascending);
    QFETCH(bool, descending);
    QCOMPARE(CompareForSort(a, b, false), ascending);
    QCOMPARE(CompareForSort(a, b, true), descending);
}

void TestTables::randomListsMatchStandardSort() {
    // The fixed seed yields the same lists on each run, so a failing round can be repeated.
    QRandomGenerator random(4711);
    for (int round = 0; round < 200; ++round) {
        // The upper bound is excluded, which gives 1 to 59 items. With slot 0 in front, n is also
        // the index of the last item.
        const int n = int(random.bounded(1, 60));
        QStringList items{QStringLiteral("slot0")};
        for (int i = 0; i < n; ++i) {
            QString name;
            // Lengths run from 0 to 3 over six characters, so about a quarter of the names are
            // empty and duplicates are common.
            const int length = int(random.bounded(0, 4));
            for (int c = 0; c < length; ++c)
                name += QChar(u"AB._0a"[random.bounded(6)]);
            items << name;
        }
        QStringList expected = items;
        // QString's operator< compares code units, not by locale, so it can serve as the measure
        // for the ordinal sort. Slot 0 is left out here too.
        std::sort(expected.begin() + 1, expected.end());
        SortStrings(items, false, 1, n);
        QCOMPARE(items, expected);
    }
}

void TestTables::largeRangesSortFastOnASmallStack_data() {
    QTest::addColumn<QString>("kind");
    // These are the inputs that hurt a careless quicksort: equal items that all fall on one side
    // of the pivot, and sorted or reversed lists when the pivot is taken from an end.
    QTest::newRow("100000 identical lines") << "identical";
    QTest::newRow("64000 random names") << "random";
    QTest::newRow("64000 names already sorted") << "sorted";
    QTest::newRow("64000 names in reverse") << "reverse";
    QTest::newRow("64000 names of three kinds") << "few";
}

void TestTables::largeRangesSortFastOnASmallStack() {
    QFETCH(QString, kind);
    QStringList items{QString()};
    QRandomGenerator random(99);
    const int n = kind == QLatin1String("identical") ? 100000 : 64000;
    for (int i = 0; i < n; ++i) {
        // Numbers are padded with zeros so that text order equals number order: 000009 comes
        // before 000010. For "reverse", n - i runs from 64000 down to 1.
        if (kind == QLatin1String("identical"))
            items << QStringLiteral("SAME_GAUGE");
        else if (kind == QLatin1String("few"))
            items << QStringLiteral("G%1").arg(random.bounded(3));
        else if (kind == QLatin1String("random"))
            items << QStringLiteral("GAUGE_%1").arg(random.generate(), 8, 16, QLatin1Char('0'));
        else
            items << QStringLiteral("GAUGE_%1")
                         .arg(kind == QLatin1String("sorted") ? i : n - i, 6, 10, QLatin1Char('0'));
    }
    QStringList expected = items;
    std::sort(expected.begin() + 1, expected.end());

    // 256 KB of stack: one level of recursion per item would overflow it.
    const qint64 before = detail::sortComparisons;
    QThread* thread = QThread::create([&] { SortStrings(items, false, 1, n); });
    // The stack size only takes effect when set before start(). The list is read again after
    // wait() has seen the thread end.
    thread->setStackSize(256 * 1024);
    thread->start();
    QVERIFY(thread->wait(60000));
    delete thread;

    QCOMPARE(items, expected);
    // A sort that grows with the square of the items makes some 10^9
    // comparisons here; n log n is some 10^6.
    const qint64 comparisons = detail::sortComparisons - before;
    // For 64000 items log2 is rounded up to 16, so the bound is 10 * 64000 * 16 = 10240000
    // comparisons; for 100000 items it is 17000000.
    const qint64 bound = 10 * qint64(n) * qint64(std::ceil(std::log2(n)));
    QVERIFY2(comparisons <= bound, qPrintable(QStringLiteral("%1 comparisons").arg(comparisons)));
}

void TestTables::scanResetKeepsMissingAndRebuildsExclusion() {
    // Each table starts with a value that differs from its reset state, so that both a missed
    // reset and an unwanted one show up.
    cSysGau = QStringList{"", "A", "B"};
    nSysGau = 2;
    cGau = QStringList{"", "X"};
    nGau = 1;
    nGauMax = 40000;
    nGauUnused = 3;
    colGauUsed = QStringList{"U"};
    colGauPanel = QStringList{"P"};
    colGauMissing = QStringList{"M [P]"};
    bFillingList = true;

    ResetForScan();
    // The emptied list keeps slot 0 and one blank entry, although its count is 0.
    QCOMPARE(cSysGau, (QStringList{"", ""}));
    QCOMPARE(nSysGau, 0);
    QCOMPARE(nGau, 0);
    QCOMPARE(nGauMax, 30000);
    // 30000 entries plus slot 0. The size is checked first because all_of is also true for an
    // empty list.
    QCOMPARE(cGau.size(), 30001);
    QVERIFY(std::all_of(cGau.cbegin(), cGau.cend(), [](const QString& s) { return s.isEmpty(); }));
    QVERIFY(colGauUsed.isEmpty());
    QVERIFY(colGauPanel.isEmpty());
    QCOMPARE(colGauMissing, QStringList{"M [P]"});
    QCOMPARE(nGauUnused, 3);
    QCOMPARE(bFillingList, true);
}

// The counterpart of the scan reset: cSysGau and its count survive, while colGauMissing is
// emptied. The other tables checked here end up the same after both.
void TestTables::findResetKeepsExclusionAndEmptiesMissing() {
    cSysGau = QStringList{"", "A", "B"};
    nSysGau = 2;
    cGau = QStringList{"", "X"};
    nGau = 1;
    nGauMax = 40000;
    colGauUsed = QStringList{"U"};
    colGauPanel = QStringList{"P"};
    colGauMissing = QStringList{"M [P]"};

    ResetForFind();
    QCOMPARE(cSysGau, (QStringList{"", "A", "B"}));
    QCOMPARE(nSysGau, 2);
    QCOMPARE(nGau, 0);
    QCOMPARE(nGauMax, 30000);
    QCOMPARE(cGau.size(), 30001);
    QVERIFY(colGauUsed.isEmpty());
    QVERIFY(colGauPanel.isEmpty());
    QVERIFY(colGauMissing.isEmpty());
}

QTEST_GUILESS_MAIN(TestTables)
#include "tst_Tables.moc"
