// Scan and Find on installations no one should have, but someone will: link
// loops, very deep and very wide folders, huge panel files and lines, binary
// garbage, and file names full of awkward characters. Each case runs in a child
// process, so a crash or a hang is a failed case with its reason, and the
// child's peak memory belongs to that case alone.

#include "ChildRun.h"
#include "RecorderWindow.h"
#include "TreeBuilder.h"

#include "commands/core/Restore.h"
#include "engine/EngineState.h"
#include "engine/GauModule.h"
#include "engine/GaugeLine.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/core/Registry.h"
#include "platform/core/StopRequest.h"
#include "platform/core/TestHooks.h"

#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

using child::Outcome;

namespace {

// BRIMSTOW_BIG_TESTS=1 runs the big-file cases at full size (a 200 MB panel
// file, a 50 MB panel line, a 1 GB Clean log); by default they are small
// enough for every run.
bool bigTests() {
    return qEnvironmentVariableIntValue("BRIMSTOW_BIG_TESTS") != 0;
}

// Under the address sanitizer freed memory waits in its quarantine (256 MB)
// and every byte has a shadow: a peak then measures the sanitizer, so the
// flat-memory bounds are checked in the plain build only.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kPeaksMeasureBrimstow = false;
#else
constexpr bool kPeaksMeasureBrimstow = true;
#endif

QString used(const QStringList& names) {
    return names.join(QLatin1Char('|'));
}

QString expectEqual(const char* what, const QStringList& got, const QStringList& want) {
    if (got == want)
        return {};
    return QStringLiteral("%1: got [%2], want [%3]")
        .arg(QLatin1String(what), got.join(QLatin1Char('|')).left(400),
             want.join(QLatin1Char('|')).left(400));
}

// Whether this is Windows as Wine gives it, which differs in speed.
bool underWine() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

// Many empty files in one folder, fast.
bool touchMany(const QString& folder, const char* format, int count) {
    QDir().mkpath(folder);
#ifdef _WIN32
    const QString base = testsupport::native(folder) + u'\\';
    for (int i = 0; i < count; ++i) {
        const std::wstring path = (base + QString::asprintf(format, i)).toStdWString();
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE || !CloseHandle(file))
            return false;
    }
#else
    const QByteArray base = QFile::encodeName(folder) + '/';
    for (int i = 0; i < count; ++i) {
        const QByteArray path = base + QString::asprintf(format, i).toUtf8();
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::close(fd) != 0)
            return false;
    }
#endif
    return true;
}

} // namespace

class HostileTrees : public QObject {
    Q_OBJECT

    QScopedPointer<QTemporaryDir> tmp;
    QString root; // the case's folder
    QString sim;  // the simulator folder with its trailing separator
    QString aircraft, gauges;

    void gauge(const QString& name, int size = 100) {
        QVERIFY(tree::writeFile(gauges + name, tree::gaugeBytes(name, size)));
    }
    void panel(const QString& relativePath, const QByteArray& bytes) {
        QVERIFY(tree::writeFile(aircraft + relativePath, bytes));
    }
    // Runs the case and insists on a clean finish, printing what it cost.
    void expectDone(const std::function<QString()>& work, int timeout = 120) {
        const Outcome outcome = child::run(work, timeout);
        qInfo("%s", qPrintable(outcome.describe()));
        QVERIFY2(outcome.kind == Outcome::Done && outcome.text.isEmpty(),
                 qPrintable(outcome.describe()));
    }
    // A correct result or a clear error (a number and a description); never a
    // crash, a hang or a wrong result.
    void expectDoneOrClearError(const std::function<QString()>& work, int timeout = 120) {
        const Outcome outcome = child::run(work, timeout);
        qInfo("%s", qPrintable(outcome.describe()));
        if (outcome.kind == Outcome::Error) {
            QVERIFY2(outcome.errorNumber != 0 && !outcome.text.isEmpty(),
                     qPrintable(outcome.describe()));
            return;
        }
        QVERIFY2(outcome.kind == Outcome::Done && outcome.text.isEmpty(),
                 qPrintable(outcome.describe()));
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void cleanup() {
        // Names that are no valid UTF-8 defeat QDir's removal on POSIX
        // systems; remove by bytes.
        if (tmp)
            tree::removeTree(tmp->path());
    }

    void init() {
        root = child::inheritedFolder();
        if (root.isEmpty()) {
            tmp.reset(new QTemporaryDir);
            QVERIFY(tmp->isValid());
            root = tmp->path();
        }
        child::shareFolder(root);
        // Native, as the program gives its paths; "/" still joins what the
        // tests lay out.
        sim = testsupport::native(root + QStringLiteral("/FS2002/"));
        aircraft = sim + QStringLiteral("AIRCRAFT") + platform::kSep;
        gauges = sim + QStringLiteral("GAUGES") + platform::kSep;
        QVERIFY(QDir().mkpath(aircraft) && QDir().mkpath(gauges));
        QVERIFY(tree::writeFile(sim + QStringLiteral("FS2002.EXE"), "MZ"));
        const QString program = root + QStringLiteral("/Brimstow");
        QVERIFY(QDir().mkpath(program));
        platform::setProgramFolderForTesting(program);
    }

#ifndef _WIN32 // QFile::link makes a shortcut file on Windows, no link the file system follows
    void linkLoopsScanEachFolderOnce() {
        panel(QStringLiteral("Plane/panel.cfg"), "[Window00]\r\ngauge00=Loop!Needle, 1,2,3,4\r\n");
        QVERIFY(QFile::link(QStringLiteral(".."), aircraft + QStringLiteral("Plane/Up")));
        QVERIFY(QFile::link(QStringLiteral("."), aircraft + QStringLiteral("Plane/Self")));
        QVERIFY(QFile::link(QStringLiteral("Plane"), aircraft + QStringLiteral("Alias")));
        QVERIFY(QFile::link(QStringLiteral("../.."), aircraft + QStringLiteral("Plane/Top")));
        gauge(QStringLiteral("Loop.gau"));
        gauge(QStringLiteral("Spare.gau"));
        expectDone([&] {
            RecorderWindow window;
            GauModule::ResetForScan();
            platform::fs::RunCache cache;
            GauModule::ScanPanelFolder(window, aircraft, false);
            // One yield per listed panel file: the panel was read once.
            if (window.yields != 1)
                return QStringLiteral("panel files read: %1").arg(window.yields);
            QString wrong = expectEqual("used", GauModule::colGauUsed, {"LOOP", "LOOP.NEEDLE"});
            engineScan(window, sim);
            wrong += expectEqual("unchecked", window.checkedItems(false), {"LOOP"});
            wrong += expectEqual("checked", window.checkedItems(), {"SPARE"});
            return wrong;
        });
    }
#endif

    // Entries that look like panel files but are none, beside a real panel:
    // the real one counts, the rest is passed over or reported, never hangs.
    void oddEntriesAmongPanels_data() {
        QTest::addColumn<QString>("kind");
#ifndef _WIN32 // QFile::link makes a shortcut file on Windows, no link
        QTest::newRow("symlink cycle named like a panel") << "cycle";
        QTest::newRow("dangling symlink named PANEL.CFG") << "dangling";
#endif
        QTest::newRow("folder named PANEL.CFG holding a panel") << "folder";
        QTest::newRow("empty panel file") << "empty";
    }
    void oddEntriesAmongPanels() {
        QFETCH(QString, kind);
        panel(QStringLiteral("Good/panel.cfg"), "gauge00=Good, 1,1\r\n");
        const QString odd = aircraft + QStringLiteral("Odd/");
        QVERIFY(QDir().mkpath(odd));
        QStringList want = {"GOOD"};
        if (kind == QLatin1String("cycle")) {
            QVERIFY(
                QFile::link(odd + QStringLiteral("Ring2.cfg"), odd + QStringLiteral("Ring1.cfg")));
            QVERIFY(
                QFile::link(odd + QStringLiteral("Ring1.cfg"), odd + QStringLiteral("Ring2.cfg")));
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(
                QFile::link(odd + QStringLiteral("gone.cfg"), odd + QStringLiteral("PANEL.CFG")));
        } else if (kind == QLatin1String("folder")) {
            panel(QStringLiteral("Odd/PANEL.CFG/panel.cfg"), "gauge00=Inner, 1,1\r\n");
            want.append(QStringLiteral("INNER"));
        } else {
            panel(QStringLiteral("Odd/panel.cfg"), "");
        }
        gauge(QStringLiteral("Good.gau"));
        expectDoneOrClearError(
            [&] {
                RecorderWindow window;
                GauModule::ResetForScan();
                GauModule::ScanPanelFolder(window, aircraft, false);
                return expectEqual("used", GauModule::colGauUsed, want);
            },
            30);
    }

    void deepTree_data() {
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<int>("levels");
        // Past MAX_PATH on Windows, which Brimstow reaches by the long form of
        // its paths.
        QTest::newRow("300 levels") << "Sub" << 300;
        QTest::newRow("12 levels of the longest names")
            << QStringLiteral("Long").repeated(63) + QStringLiteral("Sub") << 12;
#ifndef _WIN32 // PATH_MAX is a POSIX limit; Windows paths reach 32767 characters
        // Past PATH_MAX: the system refuses such paths whole.
        QTest::newRow("300 levels, 4096 characters passed") << "Sub-folder-of-twenty" << 300;
#endif
    }
    void deepTree() {
        QFETCH(QString, folderName);
        QFETCH(int, levels);
        QString path = QStringLiteral("Deep");
        QVERIFY(QDir().mkpath(aircraft + path));
        const QByteArray text = "gauge00=Deep!A, 1,1\r\ngauge01=Absent, 2,2\r\n";
#ifdef _WIN32
        // Qt itself reaches paths past MAX_PATH there.
        for (int level = 1; level < levels; ++level)
            path += u'/' + folderName;
        QVERIFY(tree::writeFile(aircraft + path + QStringLiteral("/panel.cfg"), text));
#else
        // Made one level at a time, relative to the level above, so that a
        // folder name of any length can be tried.
        int fd = ::open(QFile::encodeName(aircraft + path).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(fd >= 0);
        for (int level = 1; level < levels; ++level) {
            const QByteArray name = QFile::encodeName(folderName);
            QCOMPARE(::mkdirat(fd, name.constData(), 0755), 0);
            const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            QVERIFY(next >= 0);
            fd = next;
            path += u'/' + folderName;
        }
        const int panelFd = ::openat(fd, "panel.cfg", O_WRONLY | O_CREAT, 0644);
        ::close(fd);
        QVERIFY(panelFd >= 0);
        QVERIFY(::write(panelFd, text.constData(), size_t(text.size())) == text.size());
        ::close(panelFd);
#endif
        gauge(QStringLiteral("Deep.gau"));
        gauge(QStringLiteral("Spare.gau"));
        const QString wantPanel =
            aircraft + testsupport::native(testsupport::shown(path + QStringLiteral("/panel.cfg")));
        expectDoneOrClearError([&] {
            RecorderWindow window;
            engineScan(window, sim);
            QString wrong = expectEqual("checked", window.checkedItems(), {"SPARE"});
            if (engineFind(window, sim) != 1)
                wrong += QStringLiteral(" missing: ") + used(GauModule::colGauMissing).left(200);
            wrong += expectEqual("report", GauModule::colGauMissing,
                                 {QStringLiteral("ABSENT [") + wantPanel + u']'});
            return wrong;
        });
    }

    // 100,000 entries in one folder: the aircraft folder, or GAUGES with other
    // files, or GAUGES with gauges beyond what the tables can hold.
    static int manyFiles() {
        // Wine makes each new name by reading the whole folder for it in
        // other letter cases, so 100,000 new files take it hours, not seconds.
        return underWine() ? 8000 : 100000;
    }
    void wideFolder_data() {
        QTest::addColumn<QString>("where");
        QTest::addRow("aircraft folder, %d textures", manyFiles()) << "aircraft";
        QTest::addRow("GAUGES, %d other files", manyFiles()) << "others";
        QTest::addRow("GAUGES, %d gauges", manyFiles()) << "gauges";
    }
    void wideFolder() {
        QFETCH(QString, where);
        const int many = manyFiles();
        panel(QStringLiteral("Big/panel.cfg"), "gauge00=Big!A, 1,1\r\n");
        gauge(QStringLiteral("Big.gau"));
        gauge(QStringLiteral("Spare.gau"));
        if (where == QLatin1String("aircraft"))
            QVERIFY(touchMany(aircraft + QStringLiteral("Big"), "tex%05d.bmp", many));
        else if (where == QLatin1String("others"))
            QVERIFY(touchMany(gauges, "old%05d.bak", many));
        else
            QVERIFY(touchMany(gauges, "G%05d.gau", many));
        expectDoneOrClearError(
            [&] {
                RecorderWindow window;
                engineScan(window, sim);
                if (where != QLatin1String("gauges"))
                    return expectEqual("checked", window.checkedItems(), {"SPARE"});
                // Every gauge listed, BIG the only one left unchecked.
                if (window.items.size() != many + 2)
                    return QStringLiteral("%1 of %2 gauges listed")
                        .arg(window.items.size())
                        .arg(many + 2);
                return expectEqual("unchecked", window.checkedItems(false), {"BIG"});
            },
            300);
    }

    // More missing gauges than a 16-bit count holds.
    void manyMissingGauges() {
        QByteArray lines;
        for (int i = 0; i < 40000; ++i)
            lines += QString::asprintf("gauge%05d=Missing%05d!Part, 1,1\r\n", i, i).toUtf8();
        panel(QStringLiteral("Many/panel.cfg"), lines);
        expectDoneOrClearError([&] {
            RecorderWindow window;
            const int count = engineFind(window, sim);
            if (count != 40000 || GauModule::colGauMissing.size() != 40000)
                return QStringLiteral("count %1, %2 lines")
                    .arg(count)
                    .arg(GauModule::colGauMissing.size());
            return expectEqual(
                "last line", {GauModule::colGauMissing.last()},
                {QStringLiteral("MISSING39999 [") + aircraft +
                 testsupport::native(testsupport::shown(QStringLiteral("Many/panel.cfg"))) + u']'});
        });
    }

    // A Clean log of any size is read streaming: memory follows the copies
    // on disk, not the log, whatever its lines (a line of megabytes without
    // an end among them), and the copy its last line names is found.
    void hugeCleanLog() {
        const qint64 size = bigTests() ? 1LL << 30 : 64LL << 20;
        const QString program = platform::programFolder();
        const QString backup = program + platform::kSep + QStringLiteral("backup");
        const QByteArray sep = platform::kSep.toUtf8();
        QVERIFY(QDir().mkpath(backup));
        QVERIFY(tree::writeFile(backup + QStringLiteral("/Last.gau"), "last one"));
        QFile file(program + QStringLiteral("/CLEANLOG.TXT"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray head = "2026-01-01T10:00:00+00:00\tdeleted\t" + QFile::encodeName(gauges);
        QByteArray chunk;
        for (int i = 0; i < 1000; ++i)
            chunk += head + "Gone" + QByteArray::number(i) + ".gau\t3000\t" +
                     QFile::encodeName(backup) + sep + "Gone" + QByteArray::number(i) + ".gau\r\n";
        QVERIFY(file.write(QByteArray(10 << 20, 'x')) > 0); // one line of 10 MB
        QVERIFY(file.write("\r\n") == 2);
        while (file.size() < size)
            QVERIFY(file.write(chunk) == chunk.size());
        QVERIFY(file.write(head + "Last.gau\t8\t" + QFile::encodeName(backup) + sep + "Last.gau") >
                0);
        file.close();
        const Outcome outcome = child::run(
            [&] {
                const commands::RestoreList list = commands::listRestorable(sim, backup);
                if (list.entries.size() != 1)
                    return QStringLiteral("%1 copies listed").arg(list.entries.size());
                return list.entries[0].state == commands::RestoreEntry::Ready
                           ? QString()
                           : commands::stateText(list.entries[0]);
            },
            600);
        qInfo("%lld MB Clean log: %s", size >> 20, qPrintable(outcome.describe()));
        QVERIFY2(outcome.kind == Outcome::Done && outcome.text.isEmpty(),
                 qPrintable(outcome.describe()));
        QVERIFY2(!kPeaksMeasureBrimstow || outcome.peakMb < 48, qPrintable(outcome.describe()));
    }

    // A signal while a file is written whole (the report) waits for it:
    // the file is complete, no temporary is left, and then the signal ends
    // the program as it would have.
#ifndef _WIN32 // POSIX signals; Windows has no SIGTERM to raise at a process
    void signalWhileAFileIsWrittenWaitsForIt() {
        const QString report = root + QStringLiteral("/REPORT.TXT");
        const QStringList lines(20000, QStringLiteral("SOME_GAUGE [a panel file]"));
        const Outcome outcome = child::run(
            [&] {
                const platform::StopRequest whole(platform::StopRequest::PassOn);
                std::raise(SIGTERM);
                platform::fs::writeTextFile(report, lines);
                return QString();
            },
            60);
        QVERIFY2(outcome.kind == Outcome::Crashed && outcome.text.startsWith("signal 15"),
                 qPrintable(outcome.describe()));
        QCOMPARE(tree::readFile(report).count("\r\n"), 20000);
        QCOMPARE(QDir(root).entryList(QDir::Hidden | QDir::Files),
                 QStringList{QStringLiteral("REPORT.TXT")});
    }
#endif

    void bigPanelFile() {
        const qint64 size = bigTests() ? 200LL << 20 : 16LL << 20;
        QByteArray chunk;
        for (int i = 0; i < 100; ++i)
            chunk += QString::asprintf("gauge%02d=Filler!Needle,  %d, 10, 40, 40%s", i, i,
                                       i % 3 ? "\r\n" : "\n")
                         .toUtf8();
        chunk += "// a long comment that is no gauge line at all, only filler text\r\n";
        QFile file(aircraft + QStringLiteral("Huge/panel.cfg"));
        QDir().mkpath(aircraft + QStringLiteral("Huge"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        while (file.size() < size)
            QVERIFY(file.write(chunk) == chunk.size());
        QVERIFY(file.write("gauge99=TheEnd!Last, 1,1") > 0); // no final line end
        file.close();
        gauge(QStringLiteral("Filler.gau"));
        gauge(QStringLiteral("TheEnd.gau"));
        gauge(QStringLiteral("Spare.gau"));
        const Outcome outcome = child::run(
            [&] {
                RecorderWindow window;
                engineScan(window, sim);
                return expectEqual("checked", window.checkedItems(), {"SPARE"}) +
                       expectEqual("used", GauModule::colGauUsed,
                                   {"FILLER", "FILLER.NEEDLE", "THEEND", "THEEND.LAST"});
            },
            600);
        qInfo("%lld MB panel file: %s", size >> 20, qPrintable(outcome.describe()));
        QVERIFY2(outcome.kind == Outcome::Done && outcome.text.isEmpty(),
                 qPrintable(outcome.describe()));
        // Memory follows the largest file, not the sum of what was read.
        QVERIFY2(!kPeaksMeasureBrimstow || outcome.peakMb < 4.0 * double(size >> 20) + 64,
                 qPrintable(outcome.describe()));
    }

    void longPanelLine_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("fill");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QStringList>("want");
        // Scan mode records the long text kept to its first 1 MiB, marked
        // cut, and not its first part: no gauge file can have a name that
        // long.
        QTest::newRow("one long name") << QByteArray("gauge00=") << QByteArray("N")
                                       << QByteArray("!X, 1,1") << QStringList{"LONG", "SHORT"};
        QTest::newRow("no comma") << QByteArray("gauge00=") << QByteArray("N") << QByteArray()
                                  << QStringList{"SHORT"};
        QTest::newRow("comment") << QByteArray("//") << QByteArray("gauge=, ") << QByteArray()
                                 << QStringList{"SHORT"};
    }
    void longPanelLine() {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, fill);
        QFETCH(QByteArray, tail);
        QFETCH(QStringList, want);
        const qsizetype length = bigTests() ? 50 << 20 : 4 << 20;
        QByteArray line = head;
        line.reserve(length + 64);
        while (line.size() < length)
            line += fill;
        panel(QStringLiteral("Long/panel.cfg"), line + tail + "\r\ngauge01=Short!A, 2,2\r\n");
        const Outcome outcome = child::run(
            [&] {
                RecorderWindow window;
                GauModule::ResetForScan();
                GauModule::ScanPanelFolder(window, aircraft, false);
                QStringList got;
                for (const QString& name : GauModule::colGauUsed) {
                    if (name.size() > 1000)
                        got << (name.size() == GauModule::GaugeLineParser::kKept &&
                                        GauModule::detail::cutNames.contains(name)
                                    ? QStringLiteral("LONG")
                                    : QStringLiteral("LONG of %1").arg(name.size()));
                    else if (!name.startsWith(QLatin1String("SHORT.")))
                        got << name;
                }
                return expectEqual("used", got, want);
            },
            300);
        qInfo("%lld MB panel line: %s", qlonglong(length >> 20), qPrintable(outcome.describe()));
        QVERIFY2(outcome.kind == Outcome::Done && outcome.text.isEmpty(),
                 qPrintable(outcome.describe()));
        QVERIFY2(!kPeaksMeasureBrimstow || outcome.peakMb < 64, qPrintable(outcome.describe()));
    }

    void linesWithoutLineEnds_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<char>("fill");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<bool>("exclusion"); // the exclusion file, else a panel file
        // Each line names CESSNA only when read whole; cut at any length it
        // would name nothing, and Clean would delete a gauge in use.
        QTest::newRow("bang, then the filler")
            << QByteArray("gauge00=Cessna!") << 'x' << QByteArray(",1") << false;
        QTest::newRow("spaces first")
            << QByteArray() << ' ' << QByteArray("gauge00=Cessna,1") << false;
        QTest::newRow("apostrophe first")
            << QByteArray("'") << 'x' << QByteArray("gauge00=Cessna,1") << false;
        QTest::newRow("filler before the equals")
            << QByteArray("gauge00") << 'x' << QByteArray("=Cessna,1") << false;
        QTest::newRow("exclusion line") << QByteArray("SPARE") << 'x' << QByteArray() << true;
    }
    // One line as big as the case allows, with no line end at all: memory
    // stays flat and the names come out as from the whole line.
    void linesWithoutLineEnds() {
        QFETCH(QByteArray, head);
        QFETCH(char, fill);
        QFETCH(QByteArray, tail);
        QFETCH(bool, exclusion);
        const qint64 size = bigTests() ? 4LL << 30 : 64LL << 20;
        const QString path = exclusion ? platform::programFolder() + QStringLiteral("/sysgau.txt")
                                       : aircraft + QStringLiteral("Long/panel.cfg");
        QDir().mkpath(aircraft + QStringLiteral("Long"));
        if (exclusion)
            panel(QStringLiteral("Long/panel.cfg"), "gauge00=Cessna,1\r\n");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(head) == head.size());
        const QByteArray part(1 << 20, fill);
        for (qint64 n = 0; n < size; n += part.size())
            QVERIFY(file.write(part) == part.size());
        QVERIFY(file.write(tail) == tail.size());
        file.close();
        gauge(QStringLiteral("Cessna.gau"));
        gauge(QStringLiteral("Spare.gau"));
        const Outcome outcome = child::run(
            [&] {
                RecorderWindow window;
                engineScan(window, sim);
                // The long exclusion line is no name of a gauge: SPARE stays
                // on offer.
                return expectEqual("checked", window.checkedItems(), {"SPARE"}) +
                       expectEqual("unchecked", window.checkedItems(false), {"CESSNA"});
            },
            bigTests() ? 1200 : 120);
        qInfo("%lld MB line: %s", size >> 20, qPrintable(outcome.describe()));
        QVERIFY2(outcome.kind == Outcome::Done && outcome.text.isEmpty(),
                 qPrintable(outcome.describe()));
        QVERIFY2(!kPeaksMeasureBrimstow || outcome.peakMb < 64, qPrintable(outcome.describe()));
    }

    void binaryGarbage() {
        QRandomGenerator random(20261221);
        auto garbage = [&](int bytes) {
            QByteArray out(bytes, '\0');
            for (char& ch : out)
                ch = char(random.bounded(256));
            return out;
        };
        panel(QStringLiteral("Junk/panel.cfg"),
              garbage(1 << 20) + "\r\ngauge00=Real!A, 1,1\r\n" + garbage(4096) +
                  QByteArray("\ngauge01=Nul\0Name!B, 2,2\n\0\0\0\n", 30) + garbage(4096));
        QVERIFY(tree::writeFile(platform::programFolder() + QStringLiteral("/sysgau.txt"),
                                garbage(1 << 16) + QByteArray("\r\nExcl\r\n\0\r\n;\0\r\n", 14) +
                                    garbage(1 << 16)));
        gauge(QStringLiteral("Real.gau"));
        gauge(QStringLiteral("Excl.gau"));
        gauge(QStringLiteral("Spare.gau"));
        expectDone([&] {
            RecorderWindow window;
            engineScan(window, sim);
            QString wrong = expectEqual("unchecked", window.checkedItems(false), {"REAL"}) +
                            expectEqual("checked", window.checkedItems(), {"SPARE"});
            if (!GauModule::colGauUsed.contains(QString::fromUtf8("NUL\0NAME", 8)))
                wrong += QStringLiteral(" the name holding a NUL was lost");
            return wrong;
        });
    }

    // The exclusion sort on one name repeated: quick, and no deep recursion.
    void exclusionOfIdenticalLines_data() {
        QTest::addColumn<int>("lines");
        QTest::newRow("30000 identical lines") << 30000;
        QTest::newRow("100000 identical lines") << 100000;
    }
    void exclusionOfIdenticalLines() {
        QFETCH(int, lines);
        QVERIFY(tree::writeFile(platform::programFolder() + QStringLiteral("/sysgau.txt"),
                                QByteArray("Same\r\n").repeated(lines)));
        gauge(QStringLiteral("Same.gau"));
        gauge(QStringLiteral("Other.gau"));
        auto work = [&] {
            RecorderWindow window;
            engineScan(window, sim);
            return expectEqual("listed", window.items, {"OTHER"});
        };
        // Within the tables' 32767 names this must work; beyond, a clear
        // error is as good.
        if (lines <= 32767)
            expectDone(work, 60);
        else
            expectDoneOrClearError(work, 60);
    }

    // Spaces, brackets, quotes, semicolons, "!" and non-ASCII letters in gauge
    // and folder names; a panel in Windows-1252 beside one in UTF-8.
    void awkwardNames() {
        const QStringList referenced = {
            QStringLiteral("My Gauge"),      QStringLiteral("[Brackets] (1)"),
            QStringLiteral("Quote'Single"),
#ifndef _WIN32 // '"' is no character of a Windows file name
            QStringLiteral("Quote\"Double"),
#endif
            QStringLiteral("Semi;colon"),    QString::fromUtf8("Ünïcödé"),
            QString::fromUtf8("日本語"),
        };
#ifdef _WIN32
        const QString oddFolder = QString::fromUtf8("Odd Folder [x] 'q' `d`; !é");
#else
        const QString oddFolder = QString::fromUtf8("Odd Folder [x] 'q' \"d\"; !é");
#endif
        QByteArray lines;
        for (int i = 0; i < referenced.size(); ++i)
            lines += QString::asprintf("gauge%02d=", i).toUtf8() + referenced[i].toUtf8() +
                     "!Part, 1,1\r\n";
        panel(oddFolder + QStringLiteral("/panel.cfg"), lines);
        panel(QStringLiteral("Latin/panel.cfg"), "gauge00=Flugzeug\xe9!Anzeige, 1,1\r\n");
        for (const QString& name : referenced)
            gauge(name + QStringLiteral(".gau"));
        gauge(QString::fromUtf8("Flugzeugé.gau"));
        gauge(QStringLiteral("Bang!Name.gau")); // "!" splits a gauge line: never referenced
        gauge(QString::fromUtf8("Ünused Ö.gau"));
        QStringList wantUsed;
        for (const QString& name : referenced)
            wantUsed << platform::upperCase(name);
        wantUsed << QString::fromUtf8("FLUGZEUGÉ");
        wantUsed.sort();
        expectDone([&] {
            RecorderWindow window;
            engineScan(window, sim);
            QStringList got = window.checkedItems(false);
            got.sort();
            QString wrong = expectEqual("unchecked", got, wantUsed);
            QStringList unused = window.checkedItems();
            unused.sort();
            wrong += expectEqual("checked", unused, {"BANG!NAME", QString::fromUtf8("ÜNUSED Ö")});
            if (engineFind(window, sim) != 0)
                wrong += QStringLiteral(" missing: ") + used(GauModule::colGauMissing);
            return wrong;
        });
    }

#ifndef _WIN32
    // What follows needs POSIX file systems and the Wine prefix: names of raw
    // bytes, links, FIFOs, permission bits and a user to drop to. Windows
    // names are UTF-16, and Brimstow reads the real registry there.

    // Names that are no valid UTF-8 (a zip unpacked with the wrong code
    // page): the folder is still scanned and its gauge counted as used, or the
    // Scan says clearly that it cannot read the name. Never a used gauge
    // offered for deletion.
    void namesThatAreNotValidUtf8_data() {
        QTest::addColumn<QByteArray>("folderName");
        QTest::addColumn<QByteArray>("gaugeName");
        QTest::newRow("aircraft folder") << QByteArray("\xff\xfePlane") << QByteArray();
        QTest::newRow("gauge file") << QByteArray("Plane") << QByteArray("Bad\xe9.gau");
    }
    void namesThatAreNotValidUtf8() {
        QFETCH(QByteArray, folderName);
        QFETCH(QByteArray, gaugeName);
        const QByteArray folder = QFile::encodeName(aircraft) + folderName;
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        const QByteArray panelPath = folder + "/panel.cfg";
        const int fd = ::open(panelPath.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        const QByteArray text = "gauge00=Hidden!A, 1,1\r\n";
        QVERIFY(::write(fd, text.constData(), size_t(text.size())) == text.size());
        ::close(fd);
        gauge(QStringLiteral("Hidden.gau"));
        gauge(QStringLiteral("Spare.gau"));
        if (!gaugeName.isEmpty())
            QVERIFY(tree::writeRawName(gauges.chopped(1), gaugeName, "bad name"));
        expectDoneOrClearError([&] {
            RecorderWindow window;
            engineScan(window, sim);
            QString wrong = expectEqual("unchecked", window.checkedItems(false), {"HIDDEN"});
            if (!window.checkedItems().contains(QStringLiteral("SPARE")))
                wrong += QStringLiteral(" SPARE not offered");
            if (window.items.size() != (gaugeName.isEmpty() ? 2 : 3))
                wrong += QStringLiteral(" listed: ") + window.items.join(u'|');
            return wrong;
        });
    }

    void wineRegistry_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("want"); // the simulator folder, relative to the prefix
        QTest::newRow("FIFO") << "fifo"
                              << "";
        QTest::newRow("link to /dev/zero") << "zero"
                                           << "";
        QTest::newRow("big file, the key last") << "big"
                                                << "drive_c/FS2002";
        QTest::newRow("huge value") << "value"
                                    << "";
    }
    // system.reg as it should never be: start-up neither waits nor grows.
    void wineRegistry() {
        QFETCH(QString, kind);
        QFETCH(QString, want);
        const QString prefix = root + QStringLiteral("/prefix");
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("/dosdevices")));
        QVERIFY(QDir().mkpath(prefix + QStringLiteral("/drive_c/FS2002")));
        QCOMPARE(
            ::symlink("../drive_c",
                      QFile::encodeName(prefix + QStringLiteral("/dosdevices/c:")).constData()),
            0);
        const QByteArray reg = QFile::encodeName(prefix + QStringLiteral("/system.reg"));
        const QByteArray key = "[Software\\\\Wow6432Node\\\\Microsoft\\\\DirectPlay\\\\"
                               "Applications\\\\Flight Simulator 2002] 1797893850\n";
        const qint64 size = bigTests() ? 126LL << 20 : 16LL << 20;
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(reg.constData(), 0644), 0);
        } else if (kind == QLatin1String("zero")) {
            QCOMPARE(::symlink("/dev/zero", reg.constData()), 0);
        } else {
            QFile file(QFile::decodeName(reg));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("WINE REGISTRY Version 2\n\n") > 0);
            if (kind == QLatin1String("big")) {
                QByteArray filler;
                for (int i = 0; i < 1000; ++i)
                    filler += "[Software\\\\Classes\\\\CLSID\\\\{" + QByteArray::number(i) +
                              "}] 1797893850\n#time=1dd919ea83676e6\n@=\"Some class\"\n"
                              "\"ThreadingModel\"=\"Both\"\n\n";
                while (file.size() < size)
                    QVERIFY(file.write(filler) == filler.size());
                QVERIFY(file.write(key + "\"Path\"=\"C:\\\\FS2002\\\\\"\n") > 0);
            } else {
                QVERIFY(file.write(key + "\"Path\"=\"C:\\\\") > 0);
                const QByteArray part(1 << 20, 'v');
                for (qint64 n = 0; n < (bigTests() ? 600 : 16); ++n)
                    QVERIFY(file.write(part) == part.size());
                QVERIFY(file.write("\"\n") > 0);
            }
        }
        const Outcome outcome = child::run(
            [&] {
                qputenv("WINEPREFIX", QFile::encodeName(prefix));
                const QString got = platform::readSimulatorFolder();
                return expectEqual("folder", {got},
                                   {want.isEmpty() ? QString() : prefix + u'/' + want});
            },
            60);
        qInfo("system.reg %s: %s", qPrintable(kind), qPrintable(outcome.describe()));
        QVERIFY2(outcome.kind == Outcome::Done && outcome.text.isEmpty(),
                 qPrintable(outcome.describe()));
        QVERIFY2(!kPeaksMeasureBrimstow || outcome.peakMb < 64, qPrintable(outcome.describe()));
    }

    // A folder under AIRCRAFT that exists but cannot be listed or entered
    // would leave its panels unread and offer their gauges for deletion; a
    // gauge folder that cannot be listed would hide its gauges, which Find
    // then reports missing. Scan and Find end with an error that names it.
    // Permissions bind root not at all, so the child drops to an
    // unprivileged user first.
    void unlistableFolderEndsScanAndFind_data() {
        QTest::addColumn<QString>("folder"); // under the simulator folder
        QTest::addColumn<int>("mode");
        QTest::newRow("aircraft folder, no permission") << "AIRCRAFT/Locked" << 0;
        QTest::newRow("panel folder listed, not entered") << "AIRCRAFT/Locked/panel" << 0444;
        QTest::newRow("AIRCRAFT itself") << "AIRCRAFT" << 0;
        QTest::newRow("GAUGES") << "GAUGES" << 0;
        QTest::newRow("a Gauges twin beside GAUGES") << "Gauges" << 0;
    }
    void unlistableFolderEndsScanAndFind() {
        QFETCH(QString, folder);
        QFETCH(int, mode);
        panel(QStringLiteral("Good/panel.cfg"), "gauge00=Good, 1,1\r\n");
        panel(QStringLiteral("Locked/panel/sub/panel.cfg"), "gauge00=Inside, 1,1\r\n");
        gauge(QStringLiteral("Good.gau"));
        gauge(QStringLiteral("Inside.gau"));
        if (folder == QLatin1String("Gauges"))
            QVERIFY(tree::writeFile(sim + QStringLiteral("Gauges/Twin.gau"), "twin"));
        // The unprivileged user reaches the tree; only the one folder is shut.
        QVERIFY(::chmod(QFile::encodeName(root).constData(), 0755) == 0);
        const QString shut = sim + folder + u'/';
        QVERIFY(::chmod(QFile::encodeName(shut).constData(), mode_t(mode)) == 0);
        for (const bool find : {false, true}) {
            const Outcome outcome = child::run(
                [&] {
                    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                        return QStringLiteral("SKIP: cannot drop to an unprivileged user");
                    RecorderWindow window;
                    if (find)
                        engineFind(window, sim);
                    else
                        engineScan(window, sim);
                    return QStringLiteral("no error; checked: ") + used(window.checkedItems());
                },
                30);
            if (outcome.text.startsWith(QLatin1String("SKIP: ")))
                QSKIP(qPrintable(outcome.text.mid(6)));
            qInfo("%s", qPrintable(outcome.text));
            QVERIFY2(outcome.kind == Outcome::Error, qPrintable(outcome.describe()));
            QCOMPARE(outcome.errorNumber, EACCES);
            QVERIFY2(outcome.text.contains(shut.chopped(1)), qPrintable(outcome.text));
            QVERIFY2(outcome.text.endsWith(QLatin1String("Permission denied")),
                     qPrintable(outcome.text));
        }
        QVERIFY(::chmod(QFile::encodeName(shut).constData(), 0755) == 0);
    }

    // A program folder that cannot be looked into may hold sysgau.txt: taken
    // as no list, Scan would check the gauges it names. One that can be
    // entered, though not listed, gives the list by its own name.
    void programFolderThatCannotBeSearched_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("fails");
        QTest::newRow("no permission") << 0 << true;
        QTest::newRow("entered, not listed") << 0311 << false;
    }
    void programFolderThatCannotBeSearched() {
        QFETCH(int, mode);
        QFETCH(bool, fails);
        panel(QStringLiteral("Good/panel.cfg"), "gauge00=Good, 1,1\r\n");
        gauge(QStringLiteral("Good.gau"));
        gauge(QStringLiteral("Kept.gau"));
        gauge(QStringLiteral("Spare.gau"));
        const QString program = platform::programFolder();
        QVERIFY(tree::writeFile(program + QStringLiteral("/sysgau.txt"), "Kept\r\n"));
        QVERIFY(::chmod(QFile::encodeName(root).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(program).constData(), mode_t(mode)) == 0);
        const Outcome outcome = child::run(
            [&] {
                if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                    return QStringLiteral("SKIP: cannot drop to an unprivileged user");
                RecorderWindow window;
                engineScan(window, sim);
                return expectEqual("checked", window.checkedItems(), {"SPARE"});
            },
            30);
        QVERIFY(::chmod(QFile::encodeName(program).constData(), 0755) == 0);
        if (outcome.text.startsWith(QLatin1String("SKIP: ")))
            QSKIP(qPrintable(outcome.text.mid(6)));
        if (!fails) {
            QVERIFY2(outcome.kind == Outcome::Done && outcome.text.isEmpty(),
                     qPrintable(outcome.describe()));
            return;
        }
        QVERIFY2(outcome.kind == Outcome::Error, qPrintable(outcome.describe()));
        QCOMPARE(outcome.errorNumber, EACCES);
        QVERIFY2(outcome.text.contains(program), qPrintable(outcome.text));
    }

    // A FIFO blocks whoever opens it for reading until a writer comes: one
    // where a panel, the exclusion file or a gauge is expected is passed over.
    void fifosAreNeverOpened_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("panel.cfg") << "AIRCRAFT/Odd/panel.cfg";
        QTest::newRow("PANEL.CFG beside a real one") << "AIRCRAFT/Good/PANEL.CFG";
        QTest::newRow("sysgau.txt") << "program";
        QTest::newRow("a gauge") << "GAUGES/X.GAU";
    }
    void fifosAreNeverOpened() {
        QFETCH(QString, where);
        panel(QStringLiteral("Good/panel.cfg"), "gauge00=Good, 1,1\r\n");
        QVERIFY(QDir().mkpath(aircraft + QStringLiteral("Odd")));
        gauge(QStringLiteral("Good.gau"));
        gauge(QStringLiteral("Spare.gau"));
        const QString fifo = where == QLatin1String("program")
                                 ? platform::programFolder() + QStringLiteral("/sysgau.txt")
                                 : sim + where;
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        // A listing never returns the FIFO, so Good/panel.cfg is read and
        // nothing waits; a clear error would do as well.
        const bool clearError = where.endsWith(QLatin1String("PANEL.CFG"));
        const auto expect =
            clearError ? &HostileTrees::expectDoneOrClearError : &HostileTrees::expectDone;
        (this->*expect)(
            [&] {
                RecorderWindow window;
                engineScan(window, sim);
                QString wrong = expectEqual("unchecked", window.checkedItems(false), {"GOOD"});
                wrong += expectEqual("checked", window.checkedItems(), {"SPARE"});
                RecorderWindow findWindow;
                if (const int missing = engineFind(findWindow, sim))
                    wrong += QStringLiteral("missing: %1").arg(missing);
                return wrong;
            },
            30);
    }
#endif
};

QTEST_GUILESS_MAIN(HostileTrees)
#include "tst_HostileTrees.moc"
