// Clean's copies and deletes on the files themselves: what a backup copy is
// named, and that a gauge is deleted only while it is what its copy holds.
#include "tests/support/SimFixture.h"

#include "commands/core/CleanPlan.h"
#include "platform/core/Error.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/core/TestHooks.h"
#include "tests/support/Recorder.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <utime.h>

using commands::CleanItem;

namespace {

// An old modification time, so that a rewrite right after the copy is seen
// even where the clock moves in coarse steps.
void makeOld(const QString& path) {
    utimbuf times{1000000000, 1000000000};
    testsupport::requireSetUp(::utime(QFile::encodeName(path).constData(), &times) == 0, path);
}

QString simulator(const SimFixture& sim) {
    return sim.fs2002() + platform::kSep;
}

// Plans and runs a Clean of the gauges `names` (each the name's file in
// GAUGES); "" when it went through, else the error.
QString clean(const SimFixture& sim, const QStringList& names, bool backup,
              const std::function<void()>& beforeDeletes = {}) {
    Recorder window;
    QList<commands::CheckedGauge> checked;
    for (const QString& name : names)
        checked.append({name, QString()});
    try {
        const QString backupFolder = backup ? sim.backup() : QString();
        commands::runClean(window, commands::planClean(checked, simulator(sim), backupFolder),
                           simulator(sim), backupFolder, beforeDeletes);
    } catch (const platform::Error& error) {
        return QStringLiteral("%1: %2").arg(error.number()).arg(error.description());
    }
    return {};
}

} // namespace

class CleanPlanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpTestEnvironment(); }
    void aGaugeChangedAfterItsCopyStays_data();
    void aGaugeChangedAfterItsCopyStays();
    void olderCopiesAreNeverReplacedByOtherBytes_data();
    void olderCopiesAreNeverReplacedByOtherBytes();
#ifdef Q_OS_UNIX // names that differ only in case are one file on Windows
    void twinsInOneClean_data();
    void twinsInOneClean();
#endif
};

void CleanPlanTest::aGaugeChangedAfterItsCopyStays_data() {
    QTest::addColumn<QString>("change"); // what happens to B.GAU between copy and delete
    QTest::addColumn<bool>("backup");
    QTest::addColumn<bool>("stays"); // B and C stay, and the Clean fails
    QTest::newRow("untouched") << "" << true << false;
    QTest::newRow("other bytes, same length") << "rewrite" << true << true;
    QTest::newRow("grown") << "append" << true << true;
    QTest::newRow("replaced by another file") << "replace" << true << true;
    QTest::newRow("backup off: nothing to compare") << "rewrite" << false << false;
}

// Copies are made first, then the deletes: a gauge written to in between is
// not deleted, and neither is any gauge after it, while its copy holds the
// older bytes.
void CleanPlanTest::aGaugeChangedAfterItsCopyStays() {
    QFETCH(QString, change);
    QFETCH(bool, backup);
    QFETCH(bool, stays);
    SimFixture sim;
    for (const char* name : {"A.GAU", "B.GAU", "C.GAU"}) {
        QVERIFY(
            SimFixture::writeFile(sim.gauges() + platform::kSep + name, QByteArray(name) + " v1"));
        makeOld(sim.gauges() + platform::kSep + name);
    }
    const QString b = sim.gauges() + platform::kSep + "B.GAU";
    const QString error = clean(sim, {"A", "B", "C"}, backup, [&] {
        if (change == "rewrite") {
            QVERIFY(SimFixture::writeFile(b, "B.GAU v2"));
        } else if (change == "append") {
            QFile file(b);
            QVERIFY(file.open(QIODevice::Append));
            file.write(" and more");
        } else if (change == "replace") {
            QVERIFY(SimFixture::writeFile(b + ".new", "B.GAU v1"));
            std::error_code failed;
            std::filesystem::rename((b + ".new").toStdU16String(), b.toStdU16String(), failed);
            QVERIFY2(!failed, failed.message().c_str());
        }
    });
    QVERIFY(!SimFixture::exists(sim.gauges() + platform::kSep + "A.GAU"));
    if (stays) {
        QVERIFY2(error.startsWith(QString::number(platform::errors::kChanged) + ": Cannot delete " +
                                  b + ": The file changed after its backup copy was made"),
                 qPrintable(error));
        QVERIFY(SimFixture::exists(b));
        QCOMPARE(SimFixture::readFile(sim.gauges() + platform::kSep + "C.GAU"),
                 QByteArray("C.GAU v1"));
        QCOMPARE(SimFixture::readFile(sim.backup() + platform::kSep + "B.GAU"),
                 QByteArray("B.GAU v1"));
    } else {
        QCOMPARE(error, QString());
        QCOMPARE(SimFixture::names(sim.gauges()), QStringList());
    }
    QCOMPARE(SimFixture::names(sim.backup()).filter(".GAU"),
             backup ? QStringList({"A.GAU", "B.GAU", "C.GAU"}) : QStringList());
}

void CleanPlanTest::olderCopiesAreNeverReplacedByOtherBytes_data() {
    QTest::addColumn<QStringList>("older");  // "NAME=bytes" in the backup folder
    QTest::addColumn<QStringList>("gauges"); // "NAME=bytes" in GAUGES, all cleaned
    QTest::addColumn<QStringList>("after");  // "NAME=bytes" in the backup folder after
    QTest::addColumn<QString>("error");      // how the Clean fails; "" when it does not
    const QString longName(251, QLatin1Char('L'));
    QTest::newRow("no older copy")
        << QStringList() << QStringList{"A.GAU=new"} << QStringList{"A.GAU=new"} << "";
    QTest::newRow("same bytes: replaced") << QStringList{"A.GAU=same"} << QStringList{"A.GAU=same"}
                                          << QStringList{"A.GAU=same"} << "";
    QTest::newRow("other bytes: a second copy")
        << QStringList{"A.GAU=old"} << QStringList{"A.GAU=new"}
        << QStringList{"A (2).GAU=new", "A.GAU=old"} << "";
    QTest::newRow("other bytes in another case: another file")
        << QStringList{"a.gau=old"} << QStringList{"A.GAU=new"}
#ifdef Q_OS_WIN // where an older copy of another case holds the name
        << QStringList{"A (2).GAU=new", "a.gau=old"} << "";
#else
        << QStringList{"A.GAU=new", "a.gau=old"} << "";
#endif
    QTest::newRow("the second copy taken too, in another case")
        << QStringList{"A.GAU=old", "a (2).gau=older"} << QStringList{"A.GAU=new"}
        << QStringList{"A (3).GAU=new", "A.GAU=old", "a (2).gau=older"} << "";
    QTest::newRow("the second copy holds the same bytes")
        << QStringList{"A.GAU=old", "A (2).GAU=new"} << QStringList{"A.GAU=new"}
        << QStringList{"A (2).GAU=new", "A.GAU=old"} << "";
    QTest::newRow("the longest name over the same bytes")
        << QStringList{longName + ".GAU=same"} << QStringList{longName + ".GAU=same"}
        << QStringList{longName + ".GAU=same"} << "";
    QTest::newRow("a second copy's name would be too long")
        << QStringList{longName + ".GAU=old"} << QStringList{"B.GAU=b", longName + ".GAU=new"}
        << QStringList{longName + ".GAU=old"}
#ifdef Q_OS_WIN
        << "File name is too long";
#else
        << "File name too long";
#endif
}

// A copy never replaces one of other bytes, so every copy an earlier Clean
// made stays where it was recorded.
void CleanPlanTest::olderCopiesAreNeverReplacedByOtherBytes() {
    QFETCH(QStringList, older);
    QFETCH(QStringList, gauges);
    QFETCH(QStringList, after);
    QFETCH(QString, error);
    SimFixture sim;
    auto write = [](const QString& folder, const QStringList& files) {
        for (const QString& file : files) {
            const qsizetype eq = file.indexOf(u'=');
            QVERIFY(SimFixture::writeFile(folder + platform::kSep + file.left(eq),
                                          file.mid(eq + 1).toUtf8()));
        }
    };
    write(sim.backup(), older);
    write(sim.gauges(), gauges);
    QStringList names;
    for (const QString& file : gauges)
        names << file.left(file.indexOf(u'=') - 4);

    const QString failed = clean(sim, names, true);
    QVERIFY2(error.isEmpty() ? failed.isEmpty() : failed.endsWith(error), qPrintable(failed));
    QStringList got;
    for (const QString& name : SimFixture::names(sim.backup()))
        if (name.endsWith(".GAU", Qt::CaseInsensitive))
            got << name + "=" +
                       QString::fromUtf8(
                           SimFixture::readFile(sim.backup() + platform::kSep + name));
    std::sort(got.begin(), got.end());
    QCOMPARE(got, after);
    // A Clean that fails does so before anything is deleted.
    QCOMPARE(SimFixture::names(sim.gauges()).size(), error.isEmpty() ? 0 : gauges.size());
}

#ifdef Q_OS_UNIX
void CleanPlanTest::twinsInOneClean_data() {
    QTest::addColumn<bool>("caseBlind");     // the backup folder ignores case, as a FAT disk
    QTest::addColumn<QStringList>("older");  // "NAME=bytes" in the backup folder
    QTest::addColumn<QStringList>("gauges"); // "PATH=bytes" in FS2002, copied in this order
    QTest::addColumn<QStringList>("after");  // "NAME=bytes" in the backup folder after
    const QStringList twins{"GAUGES/TWIN.GAU=large", "GAUGES/Twin.gau=small"};
    QTest::newRow("each under its own name")
        << false << QStringList() << twins << QStringList{"TWIN.GAU=large", "Twin.gau=small"};
    QTest::newRow("an older copy in another case stays another file")
        << false << QStringList{"twin.gau=old"} << twins
        << QStringList{"TWIN.GAU=large", "Twin.gau=small", "twin.gau=old"};
    QTest::newRow("one exact name in two GAUGES folders: the second is a version")
        << false << QStringList() << QStringList{"GAUGES/Twin.gau=large", "Gauges/Twin.gau=small"}
        << QStringList{"Twin (2).gau=small", "Twin.gau=large"};
    QTest::newRow("ignoring case: the second copy is a version")
        << true << QStringList() << twins << QStringList{"TWIN.GAU=large", "Twin (2).gau=small"};
    QTest::newRow("ignoring case: same bytes make one copy")
        << true << QStringList() << QStringList{"GAUGES/TWIN.GAU=same", "GAUGES/Twin.gau=same"}
        << QStringList{"TWIN.GAU=same"};
    QTest::newRow("ignoring case: an older copy in another case stays")
        << true << QStringList{"twin.gau=old"} << twins
        << QStringList{"TWIN (2).GAU=large", "Twin (3).gau=small", "twin.gau=old"};
}

// Each copy's name is decided when it is made, after the copies before it:
// on a backup folder that ignores case, the second twin's copy finds the
// first through the system's own lookup and never overwrites it. Every copy
// the log names holds the bytes of the gauge it names.
void CleanPlanTest::twinsInOneClean() {
    QFETCH(bool, caseBlind);
    QFETCH(QStringList, older);
    QFETCH(QStringList, gauges);
    QFETCH(QStringList, after);
    SimFixture sim;
    QVERIFY(QDir().mkpath(sim.backup()));
    for (const QString& file : older) {
        const qsizetype eq = file.indexOf(u'=');
        QVERIFY(SimFixture::writeFile(sim.backup() + platform::kSep + file.left(eq),
                                      file.mid(eq + 1).toUtf8()));
    }
    QList<commands::CheckedGauge> checked;
    QHash<QString, QByteArray> bytesOf;
    for (const QString& file : gauges) {
        const qsizetype eq = file.indexOf(u'=');
        const QString path = sim.fs2002() + platform::kSep + file.left(eq);
        QVERIFY(QDir().mkpath(path.left(path.lastIndexOf(u'/'))));
        QVERIFY(SimFixture::writeFile(path, file.mid(eq + 1).toUtf8()));
        checked.append({"TWIN", path});
        bytesOf.insert(path, file.mid(eq + 1).toUtf8());
    }
    struct CaseBlind {
        explicit CaseBlind(const QString& folder) {
            platform::fs::makeFolderCaseBlindForTesting(folder);
        }
        ~CaseBlind() { platform::fs::makeFolderCaseBlindForTesting(QString()); }
    };
    std::optional<CaseBlind> blind;
    if (caseBlind)
        blind.emplace(sim.backup());

    Recorder window;
    commands::runClean(window, commands::planClean(checked, simulator(sim), sim.backup()),
                       simulator(sim), sim.backup(), {});

    QStringList got;
    for (const QString& name : SimFixture::names(sim.backup()))
        if (name.endsWith(".GAU", Qt::CaseInsensitive))
            got << name + "=" +
                       QString::fromUtf8(
                           SimFixture::readFile(sim.backup() + platform::kSep + name));
    std::sort(got.begin(), got.end());
    QCOMPARE(got, after);
    for (const QString& path : bytesOf.keys())
        QVERIFY2(!SimFixture::exists(path), qPrintable(path));
    int logged = 0;
    const QString log =
        QString::fromUtf8(SimFixture::readFile(sim.program() + platform::kSep + "CLEANLOG.TXT"));
    for (const QString& line : log.split("\r\n")) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 5 || fields[1] != "deleted")
            continue;
        ++logged;
        QVERIFY2(bytesOf.contains(fields[2]), qPrintable(line));
        // Read as Restore finds it: through the folder's own lookup.
        QCOMPARE(platform::fs::readUtf8Lines(fields[4]),
                 QStringList{QString::fromUtf8(bytesOf.value(fields[2]))});
    }
    QCOMPARE(logged, 2);
}
#endif

QTEST_GUILESS_MAIN(CleanPlanTest)
#include "tst_CleanPlan.moc"
