/*
 * Starts the built executable as a separate process and checks its exit code, both output streams
 * and what it changed on disk. brimstow() runs it with pipes, as a script would, and onTerminal()
 * runs it on a terminal and types an answer to its question. A test builds its own tree with
 * SimFixture and usually names it through where(). Exit code 0 also covers an answer of no, 1
 * stands for a command that failed and 2 for wrong usage or a missing confirmation. In the
 * listings a line is a record of fields separated by tabs, so the tests compare whole lines.
 */
#include "CommandLineRun.h"

#include "platform/core/ErrorNumbers.h"

#include <cerrno>
#include <cstring>

using namespace cltest;
using platform::kSep;
using testsupport::copyName;
using testsupport::native;
using testsupport::shown;

// The slots run in the order declared, after initTestCase(). Those guarded by _WIN32 need names,
// devices or a registry file that Windows does not have.
class CommandLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { setUpTestEnvironment(); }
#ifndef _WIN32 // Windows names cannot hold a tab, a CR or a line feed
    void namesHoldingSeparatorsStayOneLine();
#endif
    void panelCfgOnlyReadsOnlyPanelCfg();
#ifndef _WIN32 // Wine prefixes are Linux's; Windows has the registry itself
    void simulatorFromThePrefixRegistry();
#endif
    void findJsonKeepsEveryGaugeAndPanel();
    void cleanDryRunChangesNothing_data();
    void cleanDryRunChangesNothing();
    void cleanYesBacksUpThenDeletes_data();
    void cleanYesBacksUpThenDeletes();
    void cleanRefusals_data();
    void cleanRefusals();
    void cleanAsksOnATerminal_data();
    void cleanAsksOnATerminal();
#ifndef _WIN32 // Windows names are UTF-16, never bytes in no encoding
    void jsonTellsNamesOfOtherBytesApart();
#endif
    void longListingsComeWhole();
#ifndef _WIN32 // /dev/full
    void listingOnAFullDiskIsAnError_data();
    void listingOnAFullDiskIsAnError();
#endif
    void restoreListsAndPutsBack();
    void restoreAsksOnATerminal();
    void controlCharactersInNamesOnATerminal_data();
    void controlCharactersInNamesOnATerminal();
    void usageErrors_data();
    void usageErrors();
    void missingSimulatorFolder_data();
    void missingSimulatorFolder();
};

#ifndef _WIN32
// CR, line feed and tab would break a listing into false lines or fields, so each is written as
// "?". The files on disk keep their real names.
void CommandLineTest::namesHoldingSeparatorsStayOneLine() {
    SimFixture sim;
    sim.gauge("Cr\rName.gau", 3000);
    sim.gauge("New\nLine.gau", 2000);
    sim.gauge("Tab\tName.gau", 1000);
    const QString gauges = sim.gauges() + "/";
    // No panel names a gauge, so all three are unused: 6000 / 1024 is 5.86, shown as 5.
    const QString space = "Deleting unused gauges, you will free up to 5 Kb";

    const Run scan = brimstow(QStringList{"scan"} + where(sim));
    QCOMPARE(scan.code, 0);
    // Split without skipping empty parts, unlike lines(): the final empty entry proves that the
    // output ends in one line feed and holds no stray line.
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
    // The copies carry the original characters; the "?" belongs to the output alone.
    QCOMPARE(SimFixture::names(sim.backup()),
             QStringList({"Cr\rName.gau", "New\nLine.gau", "Tab\tName.gau"}));
}
#endif

// By default a .cfg file of another name in the panel folder counts as a use; with
// --panel-cfg-only the same gauge turns unused.
void CommandLineTest::panelCfgOnlyReadsOnlyPanelCfg() {
    SimFixture sim;
    sim.panel("C172/panel/extra.cfg", {"Radio"});
    sim.gauge("Radio.gau", 10);
    // value(0) gives an empty string when nothing was printed, so the comparison fails instead of
    // the test crashing. Ten characters are "used", the tab and "RADIO"; the option's answer has
    // twelve.
    QCOMPARE(brimstow(QStringList{"scan"} + where(sim)).lines().value(0).left(10), "used\tRADIO");
    QCOMPARE(
        brimstow(QStringList{"scan", "--panel-cfg-only"} + where(sim)).lines().value(0).left(12),
        "unused\tRADIO");
}

#ifndef _WIN32
// No --sim is given: the folder has to come from the Path value in the prefix's system.reg, with
// its drive letter followed through dosdevices.
void CommandLineTest::simulatorFromThePrefixRegistry() {
    SimFixture sim;
    workedExample(sim);
    const QString prefix = sim.root() + "/prefix";
    QDir().mkpath(prefix + "/dosdevices");
    QVERIFY(QFile::link(sim.root(), prefix + "/dosdevices/c:"));
    // Backslashes are doubled in the registry's text form and once more in the C++ literal, so
    // four here stand for one in the value.
    QVERIFY(SimFixture::writeFile(prefix + "/system.reg",
                                  "WINE REGISTRY Version 2\n\n"
                                  "[Software\\\\Microsoft\\\\DirectPlay\\\\Applications\\\\Flight "
                                  "Simulator 2002] 1797893860\n\"Path\"=\"C:\\\\FS2002\\\\\"\n"));
    const Run run = brimstow({"scan", "--program", sim.program(), "--prefix", prefix});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.lines().value(1).section(u'\t', 1, 1), "OLD_RADIO");
}
#endif

// The text listing names one panel for a missing gauge, while JSON gives every panel that names it
// and says whether the name was cut.
void CommandLineTest::findJsonKeepsEveryGaugeAndPanel() {
    SimFixture sim;
    sim.panel("A1/panel/panel.cfg", {"Shared!One"});
    sim.panel("A2/panel/panel.cfg", {"Shared!Two", "Other"});
    // Ten characters longer than the parser keeps, so the name must come back at kKept characters
    // with its cut flag set.
    const QString huge(GauModule::GaugeLineParser::kKept + 10, u'H');
    sim.panel("A3/panel/panel.cfg", {huge});
    // Other is installed, so of the three names used by the panels only SHARED and the long one
    // are missing.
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
    // Windows shows the panel's folders and file in capitals.
    QVERIFY(panels[0].toString().endsWith(native(shown("A1/panel/panel.cfg"))));
    QVERIFY(panels[1].toString().endsWith(native(shown("A2/panel/panel.cfg"))));
    // "panel" repeats the first entry of "panels", and the text line ends with that same path in
    // brackets.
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
#ifndef _WIN32 // a folder's read-only attribute does not stop writes on Windows
    // With this row, an attempt to write into the program folder would fail, so exit code 0 shows
    // that none was needed.
    QTest::newRow("read-only program folder") << true;
#endif
}

// A dry run writes nothing anywhere: not the backup folder it would use,
// not the log, so it also lists what would go from a folder it cannot write.
void CommandLineTest::cleanDryRunChangesNothing() {
    QFETCH(bool, readOnly);
    SimFixture sim;
    workedExample(sim);
    // With the folder gone, a dry run that made it would show in the listing of the program
    // folder.
    QVERIFY(QDir(sim.backup()).removeRecursively());
    // Names and bytes both, so a file rewritten in place would be noticed too.
    const auto before = contents(sim.gauges());
#ifndef _WIN32
    // Declared after sim, and therefore destroyed before the fixture.
    std::unique_ptr<tree::Immutable> locked;
    if (readOnly) {
        locked = std::make_unique<tree::Immutable>(sim.program());
        if (!locked->ok())
            QSKIP("the immutable flag cannot be set here");
    }
#else
    // The data has no read-only row on Windows.
    QVERIFY(!readOnly);
#endif
    // Hidden and system entries are asked for as well, so that nothing newly made escapes the
    // comparison.
    const QStringList programBefore =
        QDir(sim.program()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    const Run run = brimstow(QStringList{"clean", "--dry-run"} + where(sim));
    QVERIFY2(run.code == 0, run.err.constData());
    QCOMPARE(run.lines(),
             QStringList({"would delete\t" + sim.gauges() + kSep + "Old_Radio.gau\t50000",
                          "Deleting unused gauges, you will free up to 48 Kb"}));
    QCOMPARE(contents(sim.gauges()), before);
    QCOMPARE(QDir(sim.program()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System),
             programBefore);
}

// Each row changes where the copies go or what lies there beforehand; the deletions and the output
// must be the same in all five.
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
    // Where the copies are expected; for --no-backup it is not used as such, and copyFolder below
    // is empty instead.
    QString folder = sim.backup();
    if (backup == "dir") {
        folder = sim.root() + kSep + "elsewhere";
        // A folder given with --backup has to exist, so the test makes it; the "missing" row of
        // cleanRefusals shows the refusal.
        QVERIFY(QDir().mkpath(folder));
        arguments << "--backup" << folder;
    } else if (backup == "none") {
        arguments << "--no-backup";
    } else if (backup == "missing") {
        // Unlike a folder given by hand, the default one is made by Clean itself.
        QVERIFY(QDir(sim.backup()).removeRecursively());
    } else if (backup == "older") {
        // The name is taken by other bytes, so the new copy must go beside it as "Old_Radio
        // (2).gau" and leave the older one untouched.
        QVERIFY(SimFixture::writeFile(sim.backup() + "/Old_Radio.gau", "an older copy"));
    }
    const QString radioCopy = copyName(backup == "older" ? "Old_Radio (2).gau" : "Old_Radio.gau");

    const Run run = brimstow(arguments);
    QCOMPARE(run.code, 0);
    QCOMPARE(run.lines(), QStringList({"deleted\t" + sim.gauges() + kSep + "Old_Radio.gau\t50000",
                                       "deleted\t" + sim.gauges() + kSep + "Spare.gau\t2000",
                                       "Operation complete"}));
    // The used gauge, the two excluded ones and the text file remain.
    QCOMPARE(SimFixture::names(sim.gauges()),
             QStringList({"Cessna.gau", "bendix.GAU", "readme.txt", "sim_icons.gau"}));

    // The log: the Clean, then each file as it went, with its copy.
    QStringList log;
    // The log ends in a line feed, which leaves an empty last piece; it is skipped, as chopped(1)
    // needs a character to drop. Of time, tab, "deleted", tab, path and CR, what stays starts at
    // "deleted".
    for (const QByteArray& line : SimFixture::readFile(sim.program() + "/CLEANLOG.TXT").split('\n'))
        if (!line.isEmpty())
            log << QString::fromUtf8(line).chopped(1).section(u'\t', 1); // the time, the CR
    const QString copyFolder = backup == "none" ? QString() : folder + kSep;
    const auto copyOf = [&](const QString& name) {
        return copyFolder.isEmpty() ? QStringLiteral("no backup") : copyFolder + name;
    };
    // A file has two entries, "to delete" before and "deleted" after, so a Clean that stops midway
    // leaves a "to delete" without its partner for the file it was on.
    QCOMPARE(
        log,
        QStringList(
            {"clean\t" + sim.fs2002() + "\t" + (copyFolder.isEmpty() ? "no backup" : folder),
             "to delete\t" + sim.gauges() + kSep + "Old_Radio.gau\t50000\t" + copyOf(radioCopy),
             "deleted\t" + sim.gauges() + kSep + "Old_Radio.gau\t50000\t" + copyOf(radioCopy),
             "to delete\t" + sim.gauges() + kSep + "Spare.gau\t2000\t" +
                 copyOf(copyName("Spare.gau")),
             "deleted\t" + sim.gauges() + kSep + "Spare.gau\t2000\t" +
                 copyOf(copyName("Spare.gau"))}));

    if (backup == "none") {
        QVERIFY(SimFixture::names(sim.backup()).isEmpty());
    } else {
        // On a const map, [] gives empty bytes for a name that is not there, so a missing copy
        // fails the comparison instead of being added.
        const auto copies = contents(folder);
        // Copies keep the gauge file's own name.
        QCOMPARE(copies[radioCopy], before["Old_Radio.gau"]);
        QStringList names = {radioCopy, copyName("Spare.gau")};
        if (backup == "older") {
            names << "Old_Radio.gau";
            QCOMPARE(copies["Old_Radio.gau"], "an older copy");
        }
        // The map's keys come sorted, so the expected names must be too. Comparing the full lists
        // also shows that no other file was left in the folder.
        names.sort();
        QCOMPARE(copies.keys(), names);
        QCOMPARE(copies[copyName("Spare.gau")], before["Spare.gau"]);
    }
}

// Code 2 means that nobody could confirm; code 1 means that the backup folder or the log could not
// be used. The message is the beginning of what is printed, as a path or the system's text may
// follow.
void CommandLineTest::cleanRefusals_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString noTerminal =
        "brimstow: clean asks before deleting, and standard input is no terminal";
    QTest::newRow("no terminal, no --yes") << "" << 2 << noTerminal;
    // A device, yet no terminal: NUL on Windows, /dev/null elsewhere.
    QTest::newRow("the null device, no --yes") << "null" << 2 << noTerminal;
    namespace errors = platform::errors;
    // The number differs between systems, so it is filled in from platform::errors.
    const QString error = QStringLiteral("brimstow: Error %1: ");
    QTest::newRow("backup folder missing")
        << "missing" << 1 << error.arg(errors::kNotFound) + "Cannot find the backup folder ";
    QTest::newRow("backup folder is a file")
        << "file" << 1 << error.arg(errors::kNotFolder) + "Cannot use the backup folder ";
    // A copy placed in GAUGES would land on the very file it is made from.
    QTest::newRow("backup into GAUGES")
        << "gauges" << 1
        << error.arg(errors::kInvalid) + "Cannot back up OLD_RADIO into the folder it is in";
    QTest::newRow("log cannot be opened") << "log" << 1 << error.arg(errors::kIsFolder);
    QTest::newRow("a file where the default backup goes")
        << "unmakeable" << 1 << error.arg(errors::kNotFolder) + "Cannot use the backup folder ";
}

// Whatever the reason for refusing, it must come before the first deletion: no output, no copy,
// and every gauge with its bytes as before.
void CommandLineTest::cleanRefusals() {
    QFETCH(QString, how);
    QFETCH(int, code);
    QFETCH(QString, message);
    SimFixture sim;
    workedExample(sim);
    const auto before = contents(sim.gauges());
    QStringList arguments = QStringList{"clean"} + where(sim);
    // The two rows about the missing terminal go without --yes; the others need it to get past the
    // question to the fault they test.
    if (!how.isEmpty() && how != "null")
        arguments << "--yes";
    if (how == "missing") {
        arguments << "--backup" << sim.root() + kSep + "nowhere";
    } else if (how == "file") {
        QVERIFY(SimFixture::writeFile(sim.root() + kSep + "afile", "x"));
        arguments << "--backup" << sim.root() + kSep + "afile";
    } else if (how == "gauges") {
        arguments << "--backup" << sim.gauges();
    } else if (how == "log") {
        // A folder under the log's name makes opening the log fail.
        QVERIFY(QDir().mkpath(sim.program() + "/CLEANLOG.TXT"));
    } else if (how == "unmakeable") {
        QVERIFY(QDir(sim.backup()).removeRecursively());
        // With a plain file called BACKUP, the default folder can be neither used nor made.
        QVERIFY(SimFixture::writeFile(sim.program() + "/BACKUP", "a file in the way"));
    }

    // An empty second argument leaves standard input a pipe; the null device is handed over as a
    // file.
    const Run run = brimstow(arguments, how == "null" ? QProcess::nullDevice() : QString());
    QCOMPARE(run.code, code);
    QVERIFY2(run.err.startsWith(message.toUtf8()), run.err.constData());
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(contents(sim.gauges()), before);
    QVERIFY(SimFixture::names(sim.backup()).isEmpty());
}

// Just "y" and "yes" delete. A bare Enter, a word that merely begins with yes, and the end of
// input all count as no.
void CommandLineTest::cleanAsksOnATerminal_data() {
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<bool>("deletes");
    QTest::newRow("y") << QByteArray("y\n") << true;
    QTest::newRow("yes") << QByteArray("yes\n") << true;
    QTest::newRow("Enter") << QByteArray("\n") << false;
    QTest::newRow("n") << QByteArray("n\n") << false;
    QTest::newRow("yess") << QByteArray("yess\n") << false;
#ifdef _WIN32 // a console's input ends at Ctrl+Z and Enter
    QTest::newRow("end of input") << QByteArray("\x1a\n") << false;
#else
    // Ctrl+D, which at the start of a line ends a terminal's input without sending a character.
    QTest::newRow("end of input") << QByteArray("\x04") << false;
#endif
}

// Standard output stays a pipe here, so the question and the progress line are looked for in
// `terminal` and the result in run.lines(). Declining is no error: the exit code is 0 either way.
void CommandLineTest::cleanAsksOnATerminal() {
    QFETCH(QByteArray, typed);
    QFETCH(bool, deletes);
    SimFixture sim;
    workedExample(sim);
    QByteArray terminal;
    const Run run = onTerminal(QStringList{"clean"} + where(sim), typed, &terminal);
    QCOMPARE(run.code, 0);
    // The singular "1 gauge", and 48 Kb from 50000 / 1024.
    QVERIFY2(terminal.contains("Delete 1 gauge (48 Kb)? [y/N] "), terminal.constData());
#ifdef _WIN32
    // The console's screen shows no control as text, and the progress line
    // is gone before the question, whether the console took the escape
    // sequence or the line was blanked.
    QVERIFY2(!terminal.contains("[K") && !terminal.contains('\x1b') &&
                 !terminal.contains("Checking"),
             terminal.constData());
#else
    // The progress line: the window's texts, rewritten in place, and gone
    // at the end.
    QVERIFY2(terminal.contains("\r\x1b[KChecking OLD_RADIO  2 of  2 [100%]"), terminal.constData());
    // CR goes back to the first column and the escape sequence erases to the end of the line. One
    // more of these after the last percentage means that the progress line was wiped.
    QVERIFY(terminal.indexOf("\r\x1b[K", terminal.indexOf("[100%]")) > 0);
#endif
    QCOMPARE(SimFixture::exists(sim.gauges() + "/Old_Radio.gau"), !deletes);
    QCOMPARE(run.lines().last(), deletes ? "Operation complete" : "Nothing deleted.");
}

#ifndef _WIN32
// R\xe9g.gau and Rég.gau read alike: the exact bytes of the one that is not
// UTF-8 come beside its text, so a script can tell the two files apart.
void CommandLineTest::jsonTellsNamesOfOtherBytesApart() {
    SimFixture sim;
    // Declared after sim, so its destructor removes the tree before the fixture's own runs.
    const RemovedAtEnd removed(sim.root());
    const QByteArray gauges = QFile::encodeName(sim.gauges());
    // The single byte e9 is é in Windows-1252 but not valid UTF-8; the file made next spells the
    // same letter as c3 a9.
    QVERIFY(writeRaw(gauges + "/R\xe9g.gau", "raw"));
    QVERIFY(writeRaw(gauges + "/R\xc3\xa9g.gau", "utf-8"));
    const Run run = brimstow(QStringList{"scan", "--json"} + where(sim));
    QCOMPARE(run.code, 0);
    const QJsonArray listed = QJsonDocument::fromJson(run.out).object()["gauges"].toArray();
    QCOMPARE(listed.size(), 2);
    QSet<QByteArray> files;
    for (const QJsonValue& value : listed) {
        const QJsonObject gauge = value.toObject();
        // Both entries show the same text, which is why "file" alone cannot identify a gauge.
        QCOMPARE(gauge["file"].toString(), sim.gauges() + QString::fromUtf8("/R\u00e9g.gau"));
        // "file_bytes" holds the name in Base64 and is expected just where the text is not exact;
        // otherwise the text's UTF-8 is the name.
        const QByteArray exact =
            gauge.contains("file_bytes")
                ? QByteArray::fromBase64(gauge["file_bytes"].toString().toLatin1())
                : gauge["file"].toString().toUtf8();
        files.insert(exact);
    }
    // A set, as the order does not matter here; had the two names fallen together, it would hold
    // one element.
    QCOMPARE(files, QSet<QByteArray>({gauges + "/R\xe9g.gau", gauges + "/R\xc3\xa9g.gau"}));
}
#endif

// A listing far longer than the pieces standard output is written in: text
// and JSON each give every gauge once, in the same order, with the name in
// other bytes (on Windows, in UTF-16) and its panel lists intact wherever the
// pieces were cut.
void CommandLineTest::longListingsComeWhole() {
    SimFixture sim;
    const int count = 3000;
    QStringList used;
    // Sizes run from 100 to 3099 bytes. Even numbers are named by both panels and odd ones by
    // none, which gives 1500 used and 1500 unused gauges.
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Gauge_%1").arg(i, 4, 10, QLatin1Char('0'));
        sim.gauge(name + ".gau", 100 + i);
        if (i % 2 == 0)
            used << name;
    }
    sim.panel("A1/panel/panel.cfg", used);
    sim.panel("A2/panel/panel.cfg", used);
#ifdef _WIN32
    // An extra name close to Gauge_1500, which the panels do name; it is a gauge of its own,
    // unused and 3 bytes long.
    sim.gauge(QStringLiteral("Gauge_1500\u00e9.gau"), 3);
    const int raw = 0;
#else
    const RemovedAtEnd removed(sim.root());
    const QByteArray rawFile = QFile::encodeName(sim.gauges()) + "/Gauge_1500\xe9.gau";
    QVERIFY(writeRaw(rawFile, "raw"));
    // How many entries must carry "file_bytes": one here, none on Windows.
    const int raw = 1;
#endif

    const Run text = brimstow(QStringList{"scan"} + where(sim));
    QCOMPARE(text.code, 0);
    QVERIFY(text.out.size() > 200 * 1024);
    const QStringList lines = text.lines();
    // 3000 gauges, the extra one and the closing line about space: 3002 in all.
    QCOMPARE(lines.size(), count + 2);
    // The odd gauges add up to 1500 * 100 + 1500 * 1500 = 2400000 bytes, plus 3 for the extra one;
    // divided by 1048576 that is 2.29, shown as 2 Mb.
    QCOMPARE(lines.last(), "Deleting unused gauges, you will free up to 2 Mb");

    const Run json = brimstow(QStringList{"scan", "--json"} + where(sim));
    QCOMPARE(json.code, 0);
    QJsonParseError error{};
    const QJsonArray gauges =
        QJsonDocument::fromJson(json.out, &error).object()["gauges"].toArray();
    // A JSON text cut short would fail to parse, so this is checked before its entries are.
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(gauges.size(), count + 1);
    int rawSeen = 0;
    for (qsizetype i = 0; i < gauges.size(); ++i) {
        const QJsonObject gauge = gauges[i].toObject();
        // Line i and entry i must be the same gauge. The sizes of the numbered gauges all differ,
        // so a lost, doubled or swapped line shows at once.
        const QStringList fields = lines[i].split(u'\t');
        QCOMPARE(fields.value(0), gauge["unused"].toBool() ? "unused" : "used");
        QCOMPARE(fields.value(2).toLongLong(), gauge["bytes"].toInteger());
        // A used gauge is named by both A1 and A2.
        QCOMPARE(gauge["panels"].toArray().size(), gauge["unused"].toBool() ? 0 : 2);
#ifndef _WIN32
        if (gauge.contains("file_bytes")) {
            ++rawSeen;
            QCOMPARE(QByteArray::fromBase64(gauge["file_bytes"].toString().toLatin1()), rawFile);
            // Compared as bytes and then skipped: lines() decodes as UTF-8 and would replace the
            // odd byte, so its text could not equal the JSON text.
            QCOMPARE(text.out.count(rawFile + "\n"), 1);
            continue;
        }
#endif
        QCOMPARE(fields.value(3), gauge["file"].toString());
    }
    QCOMPARE(rawSeen, raw);
}

#ifndef _WIN32
void CommandLineTest::listingOnAFullDiskIsAnError_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("scan") << QStringList{"scan"};
    QTest::newRow("scan --json") << QStringList{"scan", "--json"};
    QTest::newRow("find") << QStringList{"find"};
}

// A listing that cannot be written whole fails with the system's reason, so
// that a script does not take the part written for the whole.
void CommandLineTest::listingOnAFullDiskIsAnError() {
    // QProcess is used directly, because brimstow() would read standard output through a pipe.
    QFETCH(QStringList, arguments);
    SimFixture sim;
    workedExample(sim);
    QProcess process;
    // Linux answers a write to this device with ENOSPC, as a full disk would.
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(BRIMSTOW_EXE), arguments + where(sim));
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    // The whole of standard error is compared: one line with the number and the system's own words
    // for it.
    QCOMPARE(process.readAllStandardError(),
             QByteArray("brimstow: Error ") + QByteArray::number(ENOSPC) +
                 ": Cannot write to standard output: " + std::strerror(ENOSPC) + "\n");
}
#endif

// restore --list shows every copy with its state; names or --all put back
// what can go back, with --yes where no terminal can answer.
void CommandLineTest::restoreListsAndPutsBack() {
    // Sets up four copies in three states: two from a real Clean, one that the log does not know
    // and one logged for another installation. The steps build on each other, as a gauge put back
    // by one is no longer counted by the next.
    SimFixture sim;
    workedExample(sim);
    sim.gauge("Spare.gau", 2000);
    QCOMPARE(brimstow(QStringList{"clean", "--yes"} + where(sim)).code, 0);
    QVERIFY(SimFixture::writeFile(sim.backup() + "/Stray.gau", "stray"));
    QVERIFY(SimFixture::writeFile(sim.backup() + "/Outside.gau", "outside"));
#ifdef _WIN32
    const QString elsewhere = "D:\\other\\FS2002";
#else
    const QString elsewhere = "/other/FS2002";
#endif
    QFile log(sim.program() + "/CLEANLOG.TXT");
    QVERIFY(log.open(QIODevice::Append));
    // Written in the log's own form: time, action, the gauge's path, size, the copy's path, then
    // CR LF. The size, 7, is the length of "outside", so the copy differs from a ready one by its
    // folder alone.
    log.write(("2026-01-01T10:00:00+00:00\tdeleted\t" + elsewhere + kSep + "GAUGES" + kSep +
               "Outside.gau\t7\t" + sim.backup() + kSep + "Outside.gau\r\n")
                  .toUtf8());
    // Closing writes out the buffered line, which the next run has to read.
    log.close();

    const Run list = brimstow(QStringList{"restore", "--list"} + where(sim));
    QCOMPARE(list.code, 0);
    const QString b = sim.backup() + kSep, g = sim.gauges() + kSep;
    // Fields are state, copy, size and destination; for another installation the last is its root
    // folder instead. A copy missing from the log is offered the GAUGES folder under its own name.
    QCOMPARE(
        list.lines(),
        QStringList({"ready\t" + b + copyName("Old_Radio.gau") + "\t50000\t" + g + "Old_Radio.gau",
                     "other-installation\t" + b + "Outside.gau\t7\t" + elsewhere,
                     "ready\t" + b + copyName("Spare.gau") + "\t2000\t" + g + "Spare.gau",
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
    // The same code as for clean when no one can confirm.
    QCOMPARE(refused.code, 2);
    QVERIFY(!SimFixture::exists(sim.gauges() + "/Old_Radio.gau"));

    // A gauge may be named in small letters and without its extension.
    const Run one = brimstow(QStringList{"restore", "old_radio", "--yes"} + where(sim));
    QCOMPARE(one.code, 0);
    QCOMPARE(one.lines(), QStringList{"1 gauge restored."});
    // All 50000 bytes are compared, not merely the size.
    QCOMPARE(SimFixture::readFile(sim.gauges() + "/Old_Radio.gau"), QByteArray(50000, 'O'));

    // A name without a copy is an error, code 1, whereas the copy left alone at the end gives 0.
    const Run unknown = brimstow(QStringList{"restore", "Nowhere.gau", "--yes"} + where(sim));
    QCOMPARE(unknown.code, 1);
    QVERIFY2(unknown.err.contains("No backup copy of Nowhere.gau"), unknown.err.constData());

    // Another installation's copy stays where it is, whatever is asked.
    const Run all = brimstow(QStringList{"restore", "--all", "--yes"} + where(sim));
    QCOMPARE(all.code, 0);
    // Spare and Stray: Old_Radio is back already and Outside belongs elsewhere.
    QCOMPARE(all.lines(), QStringList{"2 gauges restored."});
    QCOMPARE(SimFixture::names(sim.gauges()),
             QStringList({"Cessna.gau", "Old_Radio.gau", "Spare.gau", "Stray.gau", "bendix.GAU",
                          "readme.txt", "sim_icons.gau"}));
    const Run other = brimstow(QStringList{"restore", "Outside", "--yes"} + where(sim));
    QCOMPARE(other.code, 0);
    QCOMPARE(other.lines(), QStringList({"left alone\t" + b +
                                             "Outside.gau\tfrom another installation: " + elsewhere,
                                         "Nothing restored."}));
}

// The same tree is asked twice: "n" must leave both copies where they are, so that "y" can still
// restore the two of them.
void CommandLineTest::restoreAsksOnATerminal() {
    SimFixture sim;
    workedExample(sim);
    QCOMPARE(brimstow(QStringList{"clean", "--yes"} + where(sim)).code, 0);
    QVERIFY(SimFixture::writeFile(sim.backup() + "/Stray.gau", "stray"));
    QByteArray terminal;
    const Run no = onTerminal(QStringList{"restore", "--all"} + where(sim), "n\n", &terminal);
    QCOMPARE(no.code, 0);
    // A copy the log does not cover is pointed out by name, so that whoever answers knows of it.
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

// Each control character becomes one "?", and the rest of the sequence stays as plain text: ESC
// before "]0;" gives one, BEL and ESC before "[2J" give two in a row.
void CommandLineTest::controlCharactersInNamesOnATerminal_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("shown"); // as the terminal shows the name
#ifndef _WIN32                             // Windows names cannot hold control characters
    QTest::newRow("a gauge file's name") << "scan" << QByteArray("Evil?]0;pwned??[2J.gau");
#endif
    // Find reports the name in capitals, so the expected text is in capitals as well.
    QTest::newRow("a name in a panel's gauge line") << "find" << QByteArray("EVIL?]0;PWNED??[2J");
}

// A name may hold an escape sequence, a file's own or one a panel names; on
// a terminal it is shown, not obeyed, in the lines and in the progress line
// alike. Into a pipe, and in JSON, every byte stays.
void CommandLineTest::controlCharactersInNamesOnATerminal() {
    QFETCH(QString, command);
    QFETCH(QByteArray, shown);
    SimFixture sim;
    // On a terminal the first sequence, ended by BEL, would set the window's title and the second
    // would clear the screen.
    const QByteArray evil = "Evil\x1b]0;pwned\x07\x1b[2J";
    const bool scan = command == "scan";
#ifndef _WIN32
    const RemovedAtEnd removed(sim.root());
    if (scan)
        QVERIFY(writeRaw(QFile::encodeName(sim.gauges()) + "/" + evil + ".gau", "x"));
#endif
    if (!scan)
        sim.panel("C172/panel/panel.cfg", {QString::fromLatin1(evil)});
    // What a pipe must carry: the file's own spelling for scan, the name in capitals for find.
    const QByteArray exact = scan ? evil + ".gau" : evil.toUpper();
    QByteArray terminal;
    // The last argument puts standard output on the terminal too, so the listing is tested along
    // with the progress line. Nothing is typed, as these commands ask no question.
    const Run run = onTerminal(QStringList{command} + where(sim), {}, &terminal, true);
    QCOMPARE(run.code, 0);
    // Looks for the name's own sequences instead of any ESC, since the program's progress line
    // uses one itself.
    QVERIFY2(!terminal.contains('\x07') && !terminal.contains("\x1b]") &&
                 !terminal.contains("\x1b[2J"),
             terminal.constData());
    QVERIFY2(terminal.contains(shown), terminal.constData());

    const Run piped = brimstow(QStringList{command} + where(sim));
    // ESC and BEL pass through a pipe unchanged, unlike the tab, CR and line feed in
    // namesHoldingSeparatorsStayOneLine.
    QVERIFY(piped.out.contains(exact));
    const Run json = brimstow(QStringList{command, "--json"} + where(sim));
    const QJsonArray listed =
        QJsonDocument::fromJson(json.out).object()[scan ? "gauges" : "missing"].toArray();
    QCOMPARE(listed.size(), 1);
    // JSON escapes control characters; parsing it gives back the exact name.
    QVERIFY(listed[0].toObject()[scan ? "file" : "name"].toString().endsWith(
        QString::fromLatin1(exact)));
}

// The messages are compared whole, after the "brimstow: " in front of them.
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
    // An empty argument counts as a value that was given but names no folder, unlike the missing
    // value above.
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
    // The tree's options go between the command and the rest, so that the faulty part stays last.
    // For "clean --backup" this matters: with more arguments behind it, --backup would have
    // something to take as its value.
    const Run run = brimstow(arguments.mid(0, 1) + where(sim) + arguments.mid(1));
    QCOMPARE(run.code, 2);
    QCOMPARE(run.out, QByteArray());
    const QStringList err = QString::fromUtf8(run.err).split(u'\n', Qt::SkipEmptyParts);
    // Two lines: what is wrong, and a pointer to the help.
    QCOMPARE(err.size(), 2);
    QCOMPARE(err[0], "brimstow: " + message);
    QVERIFY(err[1].contains("brimstow --help"));
    // For the clean rows this shows that nothing was deleted before the arguments were refused.
    QVERIFY(SimFixture::exists(sim.gauges() + "/Old_Radio.gau"));
}

// An empty sim column means that --sim is left out and the program has to find the folder by
// itself.
void CommandLineTest::missingSimulatorFolder_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("sim");
    QTest::addColumn<QString>("message"); // after "brimstow: "; {root} the fixture's root
#ifdef _WIN32
    // The system's registry is read, which records no simulator where the
    // suites run; there is no prefix to give.
    const QString none = "no Flight Simulator 2002 folder found (give --sim)";
#else
    // The fixture's WINEPREFIX is a folder without system.reg.
    const QString none = "no Wine prefix at {root}/prefix\nbrimstow: no Flight Simulator 2002 "
                         "folder found (give --sim or --prefix)";
#endif
    QTest::newRow("scan, nothing in the registry") << "scan"
                                                   << "" << none;
    QTest::newRow("clean, nothing in the registry") << "clean"
                                                    << "" << none;
    // A folder without what the command reads says so, as the window does.
    QTest::newRow("find, --sim without AIRCRAFT")
        << "find"
        << "program"
        << "No AIRCRAFT folder in {root}/program: choose the simulator's folder";
    // An existing folder inside the tree that has no GAUGES in it.
    QTest::newRow("scan, --sim without GAUGES")
        << "scan"
        << "FS2002/AIRCRAFT"
        << "No GAUGES folder in {root}/FS2002/AIRCRAFT: choose the simulator's folder";
    QTest::newRow("clean, --sim without GAUGES")
        << "clean"
        << "program"
        << "No GAUGES folder in {root}/program: choose the simulator's folder";
    // A folder that does not exist gets another message than one that merely lacks a part.
    QTest::newRow("scan, --sim missing") << "scan"
                                         << "nowhere"
                                         << "{root}/nowhere is not a Flight Simulator 2002 folder";
}

void CommandLineTest::missingSimulatorFolder() {
    QFETCH(QString, command);
    QFETCH(QString, sim);
    QFETCH(QString, message);
    SimFixture fixture;
    // --dry-run comes last so that removeLast() can take it off again for scan and find; scan
    // refuses the option as wrong usage, with code 2 in place of 1.
    QStringList arguments{command, "--program", fixture.program(), "--dry-run"};
    if (command != "clean")
        arguments.removeLast();
    if (!sim.isEmpty())
        arguments << "--sim" << fixture.root() + kSep + native(sim);
    const Run run = brimstow(arguments);
    QCOMPARE(run.code, 1);
    // The root is known only once the fixture exists, so {root} is filled in here. replace() works
    // in place and gets a copy; native() then turns the separators of the whole message into the
    // system's.
    QCOMPARE(QString::fromUtf8(run.err),
             "brimstow: " + native(QString(message).replace("{root}", fixture.root())) + "\n");
}

// Supplies main(), which runs the slots and returns the number of failures as the exit code.
QTEST_MAIN(CommandLineTest)
#include "tst_CommandLine.moc"
