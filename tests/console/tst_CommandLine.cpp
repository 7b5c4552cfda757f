#include "../commands/CommandFixture.h"
#include "../robustness/TreeBuilder.h"

#include "engine/GauModule.h"
#include "engine/GaugeLine.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>

#include <ftw.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Run {
    int code = -1;
    QByteArray out, err;
    QString outText() const { return QString::fromUtf8(out); }
    QStringList lines() const { return outText().split(u'\n', Qt::SkipEmptyParts); }
};

// The executable with standard input, output and error as pipes: no
// terminal anywhere.
Run brimstow(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(BRIMSTOW_EXE), arguments);
    process.closeWriteChannel();
    Run run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The executable with standard input and error on a terminal and standard
// output in a pipe; `typed` is written once the question has been asked.
// `terminal` is everything the terminal showed.
Run onTerminal(const QStringList& arguments, const QByteArray& typed, QByteArray* terminal,
               bool outputOnTerminal = false) {
    Run run;
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = 200;
    size.ws_row = 24;
    int outPipe[2];
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0 || ::pipe(outPipe) != 0)
        return run;
    QList<QByteArray> argv8{QByteArray(BRIMSTOW_EXE)};
    for (const QString& a : arguments)
        argv8.append(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : argv8)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        ::dup2(slave, 0);
        ::dup2(outputOnTerminal ? slave : outPipe[1], 1);
        ::dup2(slave, 2);
        ::close(master);
        ::close(slave);
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(slave);
    ::close(outPipe[1]);
    bool answered = false;
    bool outOpen = true, ttyOpen = true;
    while (outOpen || ttyOpen) {
        pollfd fds[2] = {{outPipe[0], short(outOpen ? POLLIN : 0), 0},
                         {master, short(ttyOpen ? POLLIN : 0), 0}};
        if (::poll(fds, 2, 60000) <= 0)
            break;
        char buffer[4096];
        if (fds[0].revents) {
            const ssize_t n = ::read(outPipe[0], buffer, sizeof buffer);
            if (n <= 0)
                outOpen = false;
            else
                run.out.append(buffer, n);
        }
        if (fds[1].revents) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) {
                ttyOpen = false;
            } else {
                terminal->append(buffer, n);
                if (!answered && terminal->contains("[y/N] ")) {
                    answered = true;
                    if (::write(master, typed.constData(), size_t(typed.size())) < 0)
                        break;
                }
            }
        }
    }
    ::close(master);
    ::close(outPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The worked example: CESSNA and BENDIX used, BENDIX and SIM_ICONS
// excluded, OLD_RADIO unused, a panel naming a gauge that is not installed.
void workedExample(SimFixture& sim) {
    sim.exclusions({"sim_icons", "Bendix"});
    sim.panel("C172/panel/panel.cfg", {"Cessna", "Bendix", "Nowhere!Clock"});
    sim.panel("C182/panel/panel.cfg", {"Cessna"});
    sim.gauge("Cessna.gau", 1200);
    sim.gauge("bendix.GAU", 700);
    sim.gauge("sim_icons.gau", 300);
    sim.gauge("Old_Radio.gau", 50000);
    testsupport::requireSetUp(SimFixture::writeFile(sim.gauges() + "/readme.txt", "not a gauge"),
                              "readme.txt");
}

// A file by the bytes of its path, which need not be UTF-8.
[[nodiscard]] bool writeRaw(const QByteArray& path, const QByteArray& bytes) {
    FILE* file = std::fopen(path.constData(), "wb");
    if (!file)
        return false;
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file) == size_t(bytes.size());
    return std::fclose(file) == 0 && written;
}

// Qt's own classes cannot remove names in other bytes: the tree goes by the
// system's calls when the test ends, however it ends.
struct RemovedAtEnd {
    QByteArray root;
    explicit RemovedAtEnd(const QString& folder) : root(QFile::encodeName(folder)) {}
    ~RemovedAtEnd() {
        ::nftw(
            root.constData(),
            [](const char* path, const struct stat*, int, FTW* at) {
                return at->level == 0 ? 0 : ::remove(path);
            },
            16, FTW_DEPTH | FTW_PHYS);
    }
};

// Twins at every level and names in Windows-1252 bytes: AIRCRAFT and
// Aircraft, panel.cfg and PANEL.CFG, GAUGES and Gauges, Twin.gau and
// TWIN.GAU; R\xe9gulateur.gau named by a Windows-1252 panel line.
[[nodiscard]] bool twinsAndOtherBytes(SimFixture& sim) {
    sim.panel("C172/panel/panel.cfg", {"Twin"});
    sim.panel("C172/panel/PANEL.CFG", {"Cessna"});
    sim.gauge("Twin.gau", 10);
    sim.gauge("TWIN.GAU", 2000);
    sim.gauge("Cessna.gau", 100);
    const QByteArray fs2002 = QFile::encodeName(sim.fs2002());
    return QDir().mkpath(sim.fs2002() + "/Aircraft/Old") &&
           QDir().mkpath(sim.fs2002() + "/Gauges") &&
           writeRaw(fs2002 + "/Aircraft/Old/panel.cfg",
                    "[Window00]\r\ngauge00=R\xe9gulateur, 0,0,1,1\r\n") &&
           writeRaw(fs2002 + "/Gauges/CESSNA.GAU", QByteArray(300, 'c')) &&
           writeRaw(fs2002 + "/Gauges/Spare.gau", QByteArray(500, 's')) &&
           writeRaw(fs2002 + "/GAUGES/R\xe9"
                             "gulateur.gau",
                    QByteArray(50, 'r')) &&
           writeRaw(fs2002 + "/GAUGES/Vieux_\xe9"
                             "cran.gau",
                    QByteArray(70, 'v'));
}

QStringList where(const SimFixture& sim) {
    return {"--sim", sim.fs2002(), "--program", sim.program()};
}

// Names and bytes of a folder's files.
QMap<QString, QByteArray> contents(const QString& folder) {
    QMap<QString, QByteArray> map;
    for (const QString& name : SimFixture::names(folder))
        map.insert(name, SimFixture::readFile(folder + "/" + name));
    return map;
}

} // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpTestEnvironment(); }
    void scanListsWhatTheWindowLists();
    void scanJson();
    void twinsAndOtherBytesAsTheWindowHasThem();
    void namesHoldingSeparatorsStayOneLine();
    void panelCfgOnlyReadsOnlyPanelCfg();
    void simulatorFromThePrefixRegistry();
    void findTextJsonAndReport();
    void findJsonKeepsEveryGaugeAndPanel();
    void cleanDryRunChangesNothing_data();
    void cleanDryRunChangesNothing();
    void cleanYesBacksUpThenDeletes_data();
    void cleanYesBacksUpThenDeletes();
    void cleanRefusals_data();
    void cleanRefusals();
    void cleanAsksOnATerminal_data();
    void cleanAsksOnATerminal();
    void jsonTellsNamesOfOtherBytesApart();
    void restoreListsAndPutsBack();
    void restoreAsksOnATerminal();
    void controlCharactersInNamesOnATerminal();
    void usageErrors_data();
    void usageErrors();
    void missingSimulatorFolder_data();
    void missingSimulatorFolder();
};

void CommandLineTest::scanListsWhatTheWindowLists() {
    SimFixture sim;
    workedExample(sim);
    sim.gauge("ZULU.GAU", 3000);
    sim.panel("C182/Panel/extra.cfg", {"Zulu"});

    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.cmdScan->click();
    QStringList window;
    const QStringList checked = form.checkedItems();
    for (const QString& item : form.items())
        window << (checked.contains(item) ? "unused\t" : "used\t") + item;

    const Run run = brimstow(QStringList{"scan"} + where(sim));
    QCOMPARE(run.code, 0);
    QCOMPARE(run.err, QByteArray());
    const QString gauges = sim.gauges() + platform::kSep;
    QCOMPARE(run.lines(),
             QStringList({"used\tCESSNA\t1200\t" + gauges + "Cessna.gau",
                          "unused\tOLD_RADIO\t50000\t" + gauges + "Old_Radio.gau",
                          "used\tZULU\t3000\t" + gauges + "ZULU.GAU", form.lblSpace->text()}));
    QStringList listed;
    for (const QString& line : run.lines().mid(0, 3))
        listed << line.section(u'\t', 0, 1);
    QCOMPARE(listed, window);
    QCOMPARE(form.lblSpace->text(), "Deleting unused gauges, you will free up to 48 Kb");
}

void CommandLineTest::scanJson() {
    SimFixture sim;
    workedExample(sim);
    const Run run = brimstow(QStringList{"scan", "--json"} + where(sim));
    QCOMPARE(run.code, 0);
    QJsonParseError error{};
    const QJsonObject root = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);

    QCOMPARE(root["simulator"].toString(), sim.fs2002());
    QCOMPARE(root["unused_bytes"].toInteger(), 50000);
    QCOMPARE(root["space_text"].toString(), "Deleting unused gauges, you will free up to 48 Kb");
    const QJsonArray gauges = root["gauges"].toArray();
    QCOMPARE(gauges.size(), 2);
    const QJsonObject cessna = gauges[0].toObject();
    QCOMPARE(cessna["name"].toString(), "CESSNA");
    QCOMPARE(cessna["file"].toString(), sim.gauges() + "/Cessna.gau");
    QCOMPARE(cessna["bytes"].toInteger(), 1200);
    QCOMPARE(cessna["unused"].toBool(), false);
    // Both panels, in the order found, as the window's Scan records them.
    {
        Seam seam;
        TestForm form;
        QVERIFY(form.openFolder(sim.fs2002()));
        form.cmdScan->click();
    }
    QCOMPARE(GauModule::colPanelFiles.size(), 2);
    QVERIFY(GauModule::colPanelFiles[0].endsWith("C172/PANEL/PANEL.CFG", Qt::CaseInsensitive));
    QCOMPARE(cessna["panels"].toArray().toVariantList(),
             QVariantList({GauModule::colPanelFiles[0], GauModule::colPanelFiles[1]}));
    const QJsonObject radio = gauges[1].toObject();
    QCOMPARE(radio["name"].toString(), "OLD_RADIO");
    QCOMPARE(radio["unused"].toBool(), true);
    QCOMPARE(radio["panels"].toArray().size(), 0);
}

void CommandLineTest::twinsAndOtherBytesAsTheWindowHasThem() {
    SimFixture sim;
    const RemovedAtEnd removed(sim.root());
    QVERIFY(twinsAndOtherBytes(sim));
    QStringList window;
    {
        Seam seam;
        TestForm form;
        QVERIFY(form.openFolder(sim.fs2002()));
        form.cmdScan->click();
        for (int i = 0; i < form.GauList->count(); ++i)
            window << QString(form.GauList->item(i)->checkState() == Qt::Checked ? "unused\t"
                                                                                 : "used\t") +
                          form.GauList->item(i)->text();
        window << form.lblSpace->text();
    }

    const Run text = brimstow(QStringList{"scan"} + where(sim));
    QCOMPARE(text.code, 0);
    // Each line names its own file by its bytes on disk.
    const QByteArray fs2002 = QFile::encodeName(sim.fs2002());
    QList<QByteArray> lines = text.out.split('\n');
    lines.removeAll(QByteArray());
    QStringList listed;
    QList<QByteArray> files;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        listed << (fields.size() == 4 ? platform::fs::readableName(
                                            platform::fs::fromNative(fields[0] + '\t' + fields[1]))
                                      : QString::fromUtf8(line));
        if (fields.size() == 4) {
            files << fields[3];
            struct stat info {};
            QCOMPARE(::stat(fields[3].constData(), &info), 0);
            QCOMPARE(fields[2].toLongLong(), qlonglong(info.st_size));
        }
    }
    QCOMPARE(listed, window);
    std::sort(files.begin(), files.end());
    QCOMPARE(files,
             QList<QByteArray>({fs2002 + "/GAUGES/Cessna.gau",
                                fs2002 + "/GAUGES/R\xe9"
                                         "gulateur.gau",
                                fs2002 + "/GAUGES/TWIN.GAU", fs2002 + "/GAUGES/Twin.gau",
                                fs2002 + "/GAUGES/Vieux_\xe9"
                                         "cran.gau",
                                fs2002 + "/Gauges/CESSNA.GAU", fs2002 + "/Gauges/Spare.gau"}));

    // JSON is UTF-8 text: other bytes are given as Brimstow reads them.
    const Run json = brimstow(QStringList{"scan", "--json"} + where(sim));
    QJsonParseError error{};
    const QJsonObject root = QJsonDocument::fromJson(json.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QStringList unused;
    for (const QJsonValue& gauge : root["gauges"].toArray())
        if (gauge["unused"].toBool())
            unused << gauge["file"].toString().mid(sim.fs2002().size() + 1);
    QCOMPARE(unused,
             QStringList({"Gauges/Spare.gau", QString::fromUtf8("GAUGES/Vieux_\u00e9cran.gau")}));
    QCOMPARE(root["unused_bytes"].toInteger(), 570);

    // Clean deletes exactly the unused files; each copy keeps its name.
    const Run clean = brimstow(QStringList{"clean", "--yes"} + where(sim));
    QCOMPARE(clean.code, 0);
    QVERIFY(!QFile::exists(sim.fs2002() + "/Gauges/Spare.gau"));
    QVERIFY(::access((fs2002 + "/GAUGES/Vieux_\xe9"
                               "cran.gau")
                         .constData(),
                     F_OK) != 0);
    QVERIFY(::access((fs2002 + "/GAUGES/R\xe9"
                               "gulateur.gau")
                         .constData(),
                     F_OK) == 0);
    QCOMPARE(SimFixture::names(sim.gauges()), QStringList({"Cessna.gau", "TWIN.GAU", "Twin.gau"}));
    QCOMPARE(SimFixture::readFile(sim.backup() + "/Spare.gau"), QByteArray(500, 's'));
    FILE* copy = std::fopen((QFile::encodeName(sim.backup()) + "/Vieux_\xe9"
                                                               "cran.gau")
                                .constData(),
                            "rb");
    QVERIFY(copy);
    char bytes[100];
    QCOMPARE(std::fread(bytes, 1, sizeof bytes, copy), size_t(70));
    std::fclose(copy);
}

// A Linux file name may hold a tab or a line end: each gauge stays one line
// of its fields, the character written as "?" as CLEANLOG.TXT writes it.
void CommandLineTest::namesHoldingSeparatorsStayOneLine() {
    SimFixture sim;
    sim.gauge("Cr\rName.gau", 3000);
    sim.gauge("New\nLine.gau", 2000);
    sim.gauge("Tab\tName.gau", 1000);
    const QString gauges = sim.gauges() + "/";
    const QString space = "Deleting unused gauges, you will free up to 5 Kb";

    const Run scan = brimstow(QStringList{"scan"} + where(sim));
    QCOMPARE(scan.code, 0);
    QCOMPARE(scan.out.split('\n'),
             QList<QByteArray>({"unused\tCR?NAME\t3000\t" + gauges.toUtf8() + "Cr?Name.gau",
                                "unused\tNEW?LINE\t2000\t" + gauges.toUtf8() + "New?Line.gau",
                                "unused\tTAB?NAME\t1000\t" + gauges.toUtf8() + "Tab?Name.gau",
                                space.toUtf8(), ""}));

    const QStringList files = {gauges + "Cr?Name.gau\t3000", gauges + "New?Line.gau\t2000",
                               gauges + "Tab?Name.gau\t1000"};
    const Run dryRun = brimstow(QStringList{"clean", "--dry-run"} + where(sim));
    QCOMPARE(dryRun.code, 0);
    QCOMPARE(dryRun.outText().split('\n'),
             QStringList({"would delete\t" + files[0], "would delete\t" + files[1],
                          "would delete\t" + files[2], space, ""}));

    const Run clean = brimstow(QStringList{"clean", "--yes"} + where(sim));
    QCOMPARE(clean.code, 0);
    QCOMPARE(clean.outText().split('\n'),
             QStringList({"deleted\t" + files[0], "deleted\t" + files[1], "deleted\t" + files[2],
                          "Operation complete", ""}));
    QCOMPARE(SimFixture::names(sim.gauges()), QStringList());
    QCOMPARE(SimFixture::names(sim.backup()),
             QStringList({"Cr\rName.gau", "New\nLine.gau", "Tab\tName.gau"}));
}

void CommandLineTest::panelCfgOnlyReadsOnlyPanelCfg() {
    SimFixture sim;
    sim.panel("C172/panel/extra.cfg", {"Radio"});
    sim.gauge("Radio.gau", 10);
    QCOMPARE(brimstow(QStringList{"scan"} + where(sim)).lines().value(0).left(10), "used\tRADIO");
    QCOMPARE(
        brimstow(QStringList{"scan", "--panel-cfg-only"} + where(sim)).lines().value(0).left(12),
        "unused\tRADIO");
}

void CommandLineTest::simulatorFromThePrefixRegistry() {
    SimFixture sim;
    workedExample(sim);
    const QString prefix = sim.root() + "/prefix";
    QDir().mkpath(prefix + "/dosdevices");
    QVERIFY(QFile::link(sim.root(), prefix + "/dosdevices/c:"));
    QVERIFY(SimFixture::writeFile(prefix + "/system.reg",
                                  "WINE REGISTRY Version 2\n\n"
                                  "[Software\\\\Microsoft\\\\DirectPlay\\\\Applications\\\\Flight "
                                  "Simulator 2002] 1797893860\n\"Path\"=\"C:\\\\FS2002\\\\\"\n"));
    const Run run = brimstow({"scan", "--program", sim.program(), "--prefix", prefix});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.lines().value(1).section(u'\t', 1, 1), "OLD_RADIO");
}

void CommandLineTest::findTextJsonAndReport() {
    SimFixture sim;
    workedExample(sim);
    // Find loads sysgau.txt as Scan does: an excluded name is never missing.
    sim.exclusions({"sim_icons", "Bendix", "Lost"});
    sim.panel("C182/panel/panel.cfg", {"Cessna", "Nowhere!Other", "Lost"});
    // The line the window's Find shows, after a Scan has loaded sysgau.txt.
    {
        Seam seam;
        TestForm form;
        QVERIFY(form.openFolder(sim.fs2002()));
        seam.dialog = [](QDialog*) { return 0; };
        form.cmdScan->click();
        form.cmdFind->click();
    }
    QCOMPARE(GauModule::colGauMissing.size(), 1);
    const QString panel = GauModule::colGauMissing[0].section(" [", 1).chopped(1);
    QVERIFY(panel.endsWith("C172/PANEL/PANEL.CFG", Qt::CaseInsensitive));

    const Run text = brimstow(QStringList{"find", "--write"} + where(sim));
    QCOMPARE(text.code, 0);
    QCOMPARE(text.lines(), QStringList{"NOWHERE [" + panel + "]"});
    QCOMPARE(SimFixture::readFile(sim.program() + "/MISSINGGAUGES.TXT"),
             ("NOWHERE [" + panel + "]\r\n").toUtf8());

    const Run json = brimstow(QStringList{"find", "--json"} + where(sim));
    QCOMPARE(json.code, 0);
    const QJsonArray missing = QJsonDocument::fromJson(json.out).object()["missing"].toArray();
    QCOMPARE(missing.size(), 1);
    QCOMPARE(missing[0].toObject()["name"].toString(), "NOWHERE");
    QCOMPARE(missing[0].toObject()["panel"].toString(), panel);

    // Nothing missing: no line, and a report written now says so.
    sim.gauge("Nowhere.cab", 5);
    const Run none = brimstow(QStringList{"find", "--write"} + where(sim));
    QCOMPARE(none.code, 0);
    QCOMPARE(none.out, QByteArray());
    QVERIFY(none.err.contains("There aren't missing gauges"));
    QCOMPARE(SimFixture::readFile(sim.program() + "/MISSINGGAUGES.TXT"), QByteArray());
}

// The JSON is made from the gauges Find found, not from its report lines:
// a gauge whose report line has more words than "NAME [PANEL]" (a name cut
// by the scanner) is listed too, with every panel that names it.
void CommandLineTest::findJsonKeepsEveryGaugeAndPanel() {
    SimFixture sim;
    sim.panel("A1/panel/panel.cfg", {"Shared!One"});
    sim.panel("A2/panel/panel.cfg", {"Shared!Two", "Other"});
    const QString huge(GauModule::GaugeLineParser::kKept + 10, u'H');
    sim.panel("A3/panel/panel.cfg", {huge});
    sim.gauge("Other.gau", 10);

    const Run text = brimstow(QStringList{"find"} + where(sim));
    QCOMPARE(text.code, 0);
    const QStringList lines = text.lines();
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[1].contains(" (cut after "));

    const Run json = brimstow(QStringList{"find", "--json"} + where(sim));
    QCOMPARE(json.code, 0);
    const QJsonArray missing = QJsonDocument::fromJson(json.out).object()["missing"].toArray();
    QCOMPARE(missing.size(), 2);
    const QJsonObject shared = missing[0].toObject();
    QCOMPARE(shared["name"].toString(), "SHARED");
    QCOMPARE(shared["cut"].toBool(), false);
    const QJsonArray panels = shared["panels"].toArray();
    QCOMPARE(panels.size(), 2);
    QVERIFY(panels[0].toString().endsWith("A1/panel/panel.cfg"));
    QVERIFY(panels[1].toString().endsWith("A2/panel/panel.cfg"));
    QCOMPARE(shared["panel"].toString(), panels[0].toString());
    QVERIFY(lines[0].endsWith(" [" + panels[0].toString() + "]"));
    const QJsonObject cut = missing[1].toObject();
    QCOMPARE(cut["name"].toString(), huge.left(GauModule::GaugeLineParser::kKept));
    QCOMPARE(cut["cut"].toBool(), true);
    QCOMPARE(cut["panels"].toArray().size(), 1);
}

void CommandLineTest::cleanDryRunChangesNothing_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("program folder without its backup folder") << false;
    QTest::newRow("read-only program folder") << true;
}

// A dry run writes nothing anywhere: not the backup folder it would use,
// not the log, so it also lists what would go from a folder it cannot write.
void CommandLineTest::cleanDryRunChangesNothing() {
    QFETCH(bool, readOnly);
    SimFixture sim;
    workedExample(sim);
    QVERIFY(QDir(sim.backup()).removeRecursively());
    const auto before = contents(sim.gauges());
    std::unique_ptr<tree::Immutable> locked;
    if (readOnly) {
        locked = std::make_unique<tree::Immutable>(sim.program());
        if (!locked->ok())
            QSKIP("the immutable flag cannot be set here");
    }
    const QStringList programBefore =
        QDir(sim.program()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    const Run run = brimstow(QStringList{"clean", "--dry-run"} + where(sim));
    QVERIFY2(run.code == 0, run.err.constData());
    QCOMPARE(run.lines(), QStringList({"would delete\t" + sim.gauges() + "/Old_Radio.gau\t50000",
                                       "Deleting unused gauges, you will free up to 48 Kb"}));
    QCOMPARE(contents(sim.gauges()), before);
    QCOMPARE(QDir(sim.program()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System),
             programBefore);
}

void CommandLineTest::cleanYesBacksUpThenDeletes_data() {
    QTest::addColumn<QString>("backup");
    QTest::newRow("default backup") << "default";
    QTest::newRow("--backup DIR") << "dir";
    QTest::newRow("--no-backup") << "none";
    QTest::newRow("default backup made when missing") << "missing";
    QTest::newRow("an older copy of other bytes stays") << "older";
}

void CommandLineTest::cleanYesBacksUpThenDeletes() {
    QFETCH(QString, backup);
    SimFixture sim;
    workedExample(sim);
    sim.gauge("Spare.gau", 2000, true); // read-only
    const auto before = contents(sim.gauges());
    QStringList arguments = QStringList{"clean", "--yes"} + where(sim);
    QString folder = sim.backup();
    if (backup == "dir") {
        folder = sim.root() + "/elsewhere";
        QVERIFY(QDir().mkpath(folder));
        arguments << "--backup" << folder;
    } else if (backup == "none") {
        arguments << "--no-backup";
    } else if (backup == "missing") {
        QVERIFY(QDir(sim.backup()).removeRecursively());
    } else if (backup == "older") {
        QVERIFY(SimFixture::writeFile(sim.backup() + "/Old_Radio.gau", "an older copy"));
    }
    const QString radioCopy = backup == "older" ? "Old_Radio (2).gau" : "Old_Radio.gau";

    const Run run = brimstow(arguments);
    QCOMPARE(run.code, 0);
    QCOMPARE(run.lines(),
             QStringList({"deleted\t" + sim.gauges() + "/Old_Radio.gau\t50000",
                          "deleted\t" + sim.gauges() + "/Spare.gau\t2000", "Operation complete"}));
    QCOMPARE(SimFixture::names(sim.gauges()),
             QStringList({"Cessna.gau", "bendix.GAU", "readme.txt", "sim_icons.gau"}));

    // The log: the Clean, then each file as it went, with its copy.
    QStringList log;
    for (const QByteArray& line : SimFixture::readFile(sim.program() + "/CLEANLOG.TXT").split('\n'))
        if (!line.isEmpty())
            log << QString::fromUtf8(line).chopped(1).section(u'\t', 1); // the time, the CR
    const QString copyFolder = backup == "none" ? QString() : folder + "/";
    const auto copyOf = [&](const QString& name) {
        return copyFolder.isEmpty() ? QStringLiteral("no backup") : copyFolder + name;
    };
    QCOMPARE(log,
             QStringList(
                 {"clean\t" + sim.fs2002() + "\t" + (copyFolder.isEmpty() ? "no backup" : folder),
                  "to delete\t" + sim.gauges() + "/Old_Radio.gau\t50000\t" + copyOf(radioCopy),
                  "deleted\t" + sim.gauges() + "/Old_Radio.gau\t50000\t" + copyOf(radioCopy),
                  "to delete\t" + sim.gauges() + "/Spare.gau\t2000\t" + copyOf("Spare.gau"),
                  "deleted\t" + sim.gauges() + "/Spare.gau\t2000\t" + copyOf("Spare.gau")}));

    if (backup == "none") {
        QVERIFY(SimFixture::names(sim.backup()).isEmpty());
    } else {
        const auto copies = contents(folder);
        // Copies keep the gauge file's own name.
        QCOMPARE(copies[radioCopy], before["Old_Radio.gau"]);
        if (backup == "older") {
            QCOMPARE(copies.keys(),
                     QStringList({"Old_Radio (2).gau", "Old_Radio.gau", "Spare.gau"}));
            QCOMPARE(copies["Old_Radio.gau"], "an older copy");
        } else {
            QCOMPARE(copies.keys(), QStringList({"Old_Radio.gau", "Spare.gau"}));
        }
        QCOMPARE(copies["Spare.gau"], before["Spare.gau"]);
    }
}

void CommandLineTest::cleanRefusals_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no terminal, no --yes")
        << "" << 2 << "brimstow: clean asks before deleting, and standard input is no terminal";
    QTest::newRow("backup folder missing")
        << "missing" << 1 << "brimstow: Error 2: Cannot find the backup folder ";
    QTest::newRow("backup folder is a file")
        << "file" << 1 << "brimstow: Error 20: Cannot use the backup folder ";
    QTest::newRow("backup into GAUGES")
        << "gauges" << 1 << "brimstow: Error 22: Cannot back up OLD_RADIO into the folder it is in";
    QTest::newRow("log cannot be opened") << "log" << 1 << "brimstow: Error 21: ";
    QTest::newRow("a file where the default backup goes")
        << "unmakeable" << 1 << "brimstow: Error 20: Cannot use the backup folder ";
}

void CommandLineTest::cleanRefusals() {
    QFETCH(QString, how);
    QFETCH(int, code);
    QFETCH(QString, message);
    SimFixture sim;
    workedExample(sim);
    const auto before = contents(sim.gauges());
    QStringList arguments = QStringList{"clean"} + where(sim);
    if (!how.isEmpty())
        arguments << "--yes";
    if (how == "missing") {
        arguments << "--backup" << sim.root() + "/nowhere";
    } else if (how == "file") {
        QVERIFY(SimFixture::writeFile(sim.root() + "/afile", "x"));
        arguments << "--backup" << sim.root() + "/afile";
    } else if (how == "gauges") {
        arguments << "--backup" << sim.gauges();
    } else if (how == "log") {
        QVERIFY(QDir().mkpath(sim.program() + "/CLEANLOG.TXT"));
    } else if (how == "unmakeable") {
        QVERIFY(QDir(sim.backup()).removeRecursively());
        QVERIFY(SimFixture::writeFile(sim.program() + "/BACKUP", "a file in the way"));
    }

    const Run run = brimstow(arguments);
    QCOMPARE(run.code, code);
    QVERIFY2(run.err.startsWith(message.toUtf8()), run.err.constData());
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(contents(sim.gauges()), before);
    QVERIFY(SimFixture::names(sim.backup()).isEmpty());
}

void CommandLineTest::cleanAsksOnATerminal_data() {
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<bool>("deletes");
    QTest::newRow("y") << QByteArray("y\n") << true;
    QTest::newRow("yes") << QByteArray("yes\n") << true;
    QTest::newRow("Enter") << QByteArray("\n") << false;
    QTest::newRow("n") << QByteArray("n\n") << false;
    QTest::newRow("yess") << QByteArray("yess\n") << false;
    QTest::newRow("end of input") << QByteArray("\x04") << false;
}

void CommandLineTest::cleanAsksOnATerminal() {
    QFETCH(QByteArray, typed);
    QFETCH(bool, deletes);
    SimFixture sim;
    workedExample(sim);
    QByteArray terminal;
    const Run run = onTerminal(QStringList{"clean"} + where(sim), typed, &terminal);
    QCOMPARE(run.code, 0);
    QVERIFY2(terminal.contains("Delete 1 gauge (48 Kb)? [y/N] "), terminal.constData());
    // The progress line: the window's texts, rewritten in place, and gone
    // at the end.
    QVERIFY2(terminal.contains("\r\x1b[KChecking OLD_RADIO  2 of  2 [100%]"), terminal.constData());
    QVERIFY(terminal.indexOf("\r\x1b[K", terminal.indexOf("[100%]")) > 0);
    QCOMPARE(SimFixture::exists(sim.gauges() + "/Old_Radio.gau"), !deletes);
    QCOMPARE(run.lines().last(), deletes ? "Operation complete" : "Nothing deleted.");
}

// R\xe9g.gau and Rég.gau read alike: the exact bytes of the one that is not
// UTF-8 come beside its text, so a script can tell the two files apart.
void CommandLineTest::jsonTellsNamesOfOtherBytesApart() {
    SimFixture sim;
    const RemovedAtEnd removed(sim.root());
    const QByteArray gauges = QFile::encodeName(sim.gauges());
    QVERIFY(writeRaw(gauges + "/R\xe9g.gau", "raw"));
    QVERIFY(writeRaw(gauges + "/R\xc3\xa9g.gau", "utf-8"));
    const Run run = brimstow(QStringList{"scan", "--json"} + where(sim));
    QCOMPARE(run.code, 0);
    const QJsonArray listed = QJsonDocument::fromJson(run.out).object()["gauges"].toArray();
    QCOMPARE(listed.size(), 2);
    QSet<QByteArray> files;
    for (const QJsonValue& value : listed) {
        const QJsonObject gauge = value.toObject();
        QCOMPARE(gauge["file"].toString(), sim.gauges() + QString::fromUtf8("/R\u00e9g.gau"));
        const QByteArray exact =
            gauge.contains("file_bytes")
                ? QByteArray::fromBase64(gauge["file_bytes"].toString().toLatin1())
                : gauge["file"].toString().toUtf8();
        files.insert(exact);
    }
    QCOMPARE(files, QSet<QByteArray>({gauges + "/R\xe9g.gau", gauges + "/R\xc3\xa9g.gau"}));
}

// restore --list shows every copy with its state; names or --all put back
// what can go back, with --yes where no terminal can answer.
void CommandLineTest::restoreListsAndPutsBack() {
    SimFixture sim;
    workedExample(sim);
    sim.gauge("Spare.gau", 2000);
    QCOMPARE(brimstow(QStringList{"clean", "--yes"} + where(sim)).code, 0);
    QVERIFY(SimFixture::writeFile(sim.backup() + "/Stray.gau", "stray"));
    QVERIFY(SimFixture::writeFile(sim.backup() + "/Outside.gau", "outside"));
    QFile log(sim.program() + "/CLEANLOG.TXT");
    QVERIFY(log.open(QIODevice::Append));
    log.write(("2026-01-01T10:00:00+00:00\tdeleted\t/other/FS2002/GAUGES/Outside.gau\t7\t" +
               sim.backup() + "/Outside.gau\r\n")
                  .toUtf8());
    log.close();

    const Run list = brimstow(QStringList{"restore", "--list"} + where(sim));
    QCOMPARE(list.code, 0);
    const QString b = sim.backup() + "/", g = sim.gauges() + "/";
    QCOMPARE(list.lines(),
             QStringList({"ready\t" + b + "Old_Radio.gau\t50000\t" + g + "Old_Radio.gau",
                          "other-installation\t" + b + "Outside.gau\t7\t/other/FS2002",
                          "ready\t" + b + "Spare.gau\t2000\t" + g + "Spare.gau",
                          "not-in-log\t" + b + "Stray.gau\t5\t" + g + "Stray.gau"}));
    const Run json = brimstow(QStringList{"restore", "--list", "--json"} + where(sim));
    QCOMPARE(json.code, 0);
    const QJsonArray copies = QJsonDocument::fromJson(json.out).object()["copies"].toArray();
    QCOMPARE(copies.size(), 4);
    QCOMPARE(copies[0].toObject()["state"].toString(), "ready");
    QCOMPARE(copies[0].toObject()["goes_to"].toString(), g + "Old_Radio.gau");
    QCOMPARE(copies[0].toObject()["logged_bytes"].toInt(), 50000);

    // No terminal to ask: --yes is needed.
    const Run refused = brimstow(QStringList{"restore", "old_radio"} + where(sim));
    QCOMPARE(refused.code, 2);
    QVERIFY(!SimFixture::exists(sim.gauges() + "/Old_Radio.gau"));

    const Run one = brimstow(QStringList{"restore", "old_radio", "--yes"} + where(sim));
    QCOMPARE(one.code, 0);
    QCOMPARE(one.lines(), QStringList{"1 gauge restored."});
    QCOMPARE(SimFixture::readFile(sim.gauges() + "/Old_Radio.gau"), QByteArray(50000, 'O'));

    const Run unknown = brimstow(QStringList{"restore", "Nowhere.gau", "--yes"} + where(sim));
    QCOMPARE(unknown.code, 1);
    QVERIFY2(unknown.err.contains("No backup copy of Nowhere.gau"), unknown.err.constData());

    // Another installation's copy stays where it is, whatever is asked.
    const Run all = brimstow(QStringList{"restore", "--all", "--yes"} + where(sim));
    QCOMPARE(all.code, 0);
    QCOMPARE(all.lines(), QStringList{"2 gauges restored."});
    QCOMPARE(SimFixture::names(sim.gauges()),
             QStringList({"Cessna.gau", "Old_Radio.gau", "Spare.gau", "Stray.gau", "bendix.GAU",
                          "readme.txt", "sim_icons.gau"}));
    const Run other = brimstow(QStringList{"restore", "Outside", "--yes"} + where(sim));
    QCOMPARE(other.code, 0);
    QCOMPARE(
        other.lines(),
        QStringList({"left alone\t" + b + "Outside.gau\tfrom another installation: /other/FS2002",
                     "Nothing restored."}));
}

void CommandLineTest::restoreAsksOnATerminal() {
    SimFixture sim;
    workedExample(sim);
    QCOMPARE(brimstow(QStringList{"clean", "--yes"} + where(sim)).code, 0);
    QVERIFY(SimFixture::writeFile(sim.backup() + "/Stray.gau", "stray"));
    QByteArray terminal;
    const Run no = onTerminal(QStringList{"restore", "--all"} + where(sim), "n\n", &terminal);
    QCOMPARE(no.code, 0);
    QVERIFY2(terminal.contains("Not as the Clean log has it: Stray.gau (not in the log) to "),
             terminal.constData());
    QVERIFY2(terminal.contains("Restore 2 gauges? [y/N] "), terminal.constData());
    QCOMPARE(no.lines(), QStringList{"Nothing restored."});
    QVERIFY(!SimFixture::exists(sim.gauges() + "/Old_Radio.gau"));
    const Run yes = onTerminal(QStringList{"restore", "--all"} + where(sim), "y\n", &terminal);
    QCOMPARE(yes.code, 0);
    QCOMPARE(yes.lines(), QStringList{"2 gauges restored."});
    QVERIFY(SimFixture::exists(sim.gauges() + "/Stray.gau"));
}

// A name may hold an escape sequence; on a terminal it is shown, not obeyed,
// in the lines and in the progress line alike. Into a pipe, and in JSON,
// every byte stays.
void CommandLineTest::controlCharactersInNamesOnATerminal() {
    SimFixture sim;
    const RemovedAtEnd removed(sim.root());
    const QByteArray evil = "Evil\x1b]0;pwned\x07\x1b[2J.gau";
    QVERIFY(writeRaw(QFile::encodeName(sim.gauges()) + "/" + evil, "x"));
    QByteArray terminal;
    const Run run = onTerminal(QStringList{"scan"} + where(sim), {}, &terminal, true);
    QCOMPARE(run.code, 0);
    QVERIFY2(!terminal.contains('\x07') && !terminal.contains("\x1b]") &&
                 !terminal.contains("\x1b[2J"),
             terminal.constData());
    QVERIFY2(terminal.contains("Evil?]0;pwned??[2J.gau"), terminal.constData());

    const Run piped = brimstow(QStringList{"scan"} + where(sim));
    QVERIFY(piped.out.contains(evil));
    const Run json = brimstow(QStringList{"scan", "--json"} + where(sim));
    const QJsonArray gauges = QJsonDocument::fromJson(json.out).object()["gauges"].toArray();
    QCOMPARE(gauges.size(), 1);
    QVERIFY(gauges[0].toObject()["file"].toString().endsWith(QString::fromLatin1(evil)));
}

void CommandLineTest::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"scan", "--bogus"} << "Unknown option 'bogus'.";
    QTest::newRow("missing value")
        << QStringList{"clean", "--backup"} << "Missing value after '--backup'.";
    QTest::newRow("option of another command")
        << QStringList{"scan", "--dry-run"} << "--dry-run is not an option of scan";
    QTest::newRow("--json of clean")
        << QStringList{"clean", "--json"} << "--json is not an option of clean";
    QTest::newRow("empty folder") << QStringList{"clean", "--backup", ""}
                                  << "--backup needs a folder";
    QTest::newRow("two commands") << QStringList{"scan", "find"} << "unexpected argument 'find'";
    QTest::newRow("backup and no backup") << QStringList{"clean", "--backup", "/tmp", "--no-backup"}
                                          << "--backup and --no-backup exclude each other";
}

void CommandLineTest::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    SimFixture sim;
    workedExample(sim);
    const Run run = brimstow(arguments.mid(0, 1) + where(sim) + arguments.mid(1));
    QCOMPARE(run.code, 2);
    QCOMPARE(run.out, QByteArray());
    const QStringList err = QString::fromUtf8(run.err).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(err.size(), 2);
    QCOMPARE(err[0], "brimstow: " + message);
    QVERIFY(err[1].contains("brimstow --help"));
    QVERIFY(SimFixture::exists(sim.gauges() + "/Old_Radio.gau"));
}

void CommandLineTest::missingSimulatorFolder_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("sim");
    QTest::addColumn<QString>("message"); // after "brimstow: "; {root} the fixture's root
    // The fixture's WINEPREFIX is a folder without system.reg.
    const QString none = "no Wine prefix at {root}/prefix\nbrimstow: no Flight Simulator 2002 "
                         "folder found (give --sim or --prefix)";
    QTest::newRow("scan, nothing in the registry") << "scan"
                                                   << "" << none;
    QTest::newRow("clean, nothing in the registry") << "clean"
                                                    << "" << none;
    // A folder without what the command reads says so, as the window does.
    QTest::newRow("find, --sim without AIRCRAFT")
        << "find"
        << "program"
        << "No AIRCRAFT folder in {root}/program: choose the simulator's folder";
    QTest::newRow("scan, --sim without GAUGES")
        << "scan"
        << "FS2002/AIRCRAFT"
        << "No GAUGES folder in {root}/FS2002/AIRCRAFT: choose the simulator's folder";
    QTest::newRow("clean, --sim without GAUGES")
        << "clean"
        << "program"
        << "No GAUGES folder in {root}/program: choose the simulator's folder";
    QTest::newRow("scan, --sim missing") << "scan"
                                         << "nowhere"
                                         << "{root}/nowhere is not a Flight Simulator 2002 folder";
}

void CommandLineTest::missingSimulatorFolder() {
    QFETCH(QString, command);
    QFETCH(QString, sim);
    QFETCH(QString, message);
    SimFixture fixture;
    QStringList arguments{command, "--program", fixture.program(), "--dry-run"};
    if (command != "clean")
        arguments.removeLast();
    if (!sim.isEmpty())
        arguments << "--sim" << fixture.root() + "/" + sim;
    const Run run = brimstow(arguments);
    QCOMPARE(run.code, 1);
    QCOMPARE(QString::fromUtf8(run.err),
             "brimstow: " + QString(message).replace("{root}", fixture.root()) + "\n");
}

QTEST_MAIN(CommandLineTest)
#include "tst_CommandLine.moc"
