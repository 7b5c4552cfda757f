/*
 * Builds a simulator tree, works the window's form and the command line on it, and requires the
 * two results to agree. Window results come from the form's list and label, or from GauModule's
 * static collections, which still hold the last Scan or Find after the form is gone. Each test
 * makes its own SimFixture, so the tests share no files. Where a run deletes or adds files, the
 * window has been read first, as it would otherwise see a different tree.
 */
#include "CommandLineRun.h"

#include "../commands/CommandFixture.h"
#include "app/GaugeList.h"

#include <QLabel>
#include <QPushButton>

using namespace cltest;
using testsupport::native;

// The command line beside the window's commands on the same trees: both
// fronts give the same gauges, panels and texts.
class CommandLineAndWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this slot once, ahead of the tests.
    void initTestCase() { setUpTestEnvironment(); }
    void scanListsWhatTheWindowLists();
    void scanJson();
#ifndef _WIN32 // twins and names in other bytes are a POSIX file system's
    void twinsAndOtherBytesAsTheWindowHasThem();
#endif
    void findTextJsonAndReport();
};

// Compares text output twice: against literal lines that pin the four tab-separated fields, then
// against the window's rows cut to state and name.
void CommandLineAndWindowTest::scanListsWhatTheWindowLists() {
    SimFixture sim;
    workedExample(sim);
    // The only mention of this gauge added here is in extra.cfg, in other letter case, and it is
    // still expected as used: panel files need not be called panel.cfg.
    sim.gauge("ZULU.GAU", 3000);
    sim.panel("C182/Panel/extra.cfg", {"Zulu"});

    Seam seam;
    TestForm form;
    QVERIFY(form.openFolder(sim.fs2002()));
    form.cmdScan->click();
    // A checked row is one Scan offers for deletion, so the check mark stands for "unused".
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
    // Three gauge lines come before the space line, which mid(0, 3) leaves out. Fields 0 to 1 are
    // kept: "used\tCESSNA\t1200\t..." becomes "used\tCESSNA".
    QStringList listed;
    for (const QString& line : run.lines().mid(0, 3))
        listed << line.section(u'\t', 0, 1);
    QCOMPARE(listed, window);
    // Only Old_Radio.gau counts: 50000 / 1024 is 48.8, and the text gives it rounded down to 48.
    QCOMPARE(form.lblSpace->text(), "Deleting unused gauges, you will free up to 48 Kb");
}

void CommandLineAndWindowTest::scanJson() {
    SimFixture sim;
    workedExample(sim);
    const Run run = brimstow(QStringList{"scan", "--json"} + where(sim));
    QCOMPARE(run.code, 0);
    QJsonParseError error{};
    const QJsonObject root = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);

    QCOMPARE(root["simulator"].toString(), sim.fs2002());
    // JSON carries the exact byte count beside the rounded text.
    QCOMPARE(root["unused_bytes"].toInteger(), 50000);
    QCOMPARE(root["space_text"].toString(), "Deleting unused gauges, you will free up to 48 Kb");
    const QJsonArray gauges = root["gauges"].toArray();
    QCOMPARE(gauges.size(), 2);
    const QJsonObject cessna = gauges[0].toObject();
    QCOMPARE(cessna["name"].toString(), "CESSNA");
    QCOMPARE(cessna["file"].toString(), sim.gauges() + platform::kSep + "Cessna.gau");
    QCOMPARE(cessna["bytes"].toInteger(), 1200);
    QCOMPARE(cessna["unused"].toBool(), false);
    // Both panels, in the order found, as the window's Scan records them.
    {
        Seam seam;
        TestForm form;
        QVERIFY(form.openFolder(sim.fs2002()));
        form.cmdScan->click();
    }
    // QCOMPARE returns from the test on failure, so indexes 0 and 1 below are reached only when
    // both entries exist.
    QCOMPARE(GauModule::colPanelFiles.size(), 2);
    QVERIFY(
        GauModule::colPanelFiles[0].endsWith(native("C172/PANEL/PANEL.CFG"), Qt::CaseInsensitive));
    QCOMPARE(cessna["panels"].toArray().toVariantList(),
             QVariantList({GauModule::colPanelFiles[0], GauModule::colPanelFiles[1]}));
    const QJsonObject radio = gauges[1].toObject();
    QCOMPARE(radio["name"].toString(), "OLD_RADIO");
    QCOMPARE(radio["unused"].toBool(), true);
    QCOMPARE(radio["panels"].toArray().size(), 0);
}

#ifndef _WIN32
void CommandLineAndWindowTest::twinsAndOtherBytesAsTheWindowHasThem() {
    SimFixture sim;
    // Declared before the files are made, so its destructor also runs when a failing check returns
    // early, and it runs before sim's.
    const RemovedAtEnd removed(sim.root());
    QVERIFY(twinsAndOtherBytes(sim));
    QStringList window;
    {
        Seam seam;
        TestForm form;
        QVERIFY(form.openFolder(sim.fs2002()));
        form.cmdScan->click();
        // Check marks are read by row number, since a lookup by text could not tell apart two rows
        // with the same name.
        for (int i = 0; i < form.GauList->count(); ++i)
            window << QString(form.GauList->isChecked(i) ? "unused\t" : "used\t") +
                          form.GauList->text(i);
        window << form.lblSpace->text();
    }

    const Run text = brimstow(QStringList{"scan"} + where(sim));
    QCOMPARE(text.code, 0);
    // Each line names its own file by its bytes on disk.
    const QByteArray fs2002 = QFile::encodeName(sim.fs2002());
    // Split as bytes: \xe9 followed by a plain letter is not valid UTF-8, so decoding first would
    // lose the path that stat needs.
    QList<QByteArray> lines = text.out.split('\n');
    // The newline ending the output leaves an empty last piece.
    lines.removeAll(QByteArray());
    QStringList listed;
    QList<QByteArray> files;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        // Four fields make a gauge line, whose state and name are decoded for comparison with the
        // window's row. The space line has no such fields and is read as UTF-8.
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
    // Listing order was settled by the comparison above; here only the set of paths matters. Byte
    // order puts "GAUGES" before "Gauges", as 'A' is less than 'a'.
    std::sort(files.begin(), files.end());
    // The literals break after \xe9 because a hex escape takes in every hex digit that follows,
    // and the 'c' of "cran" is one.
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
    // Spare.gau's 500 bytes and the other unused file's 70.
    QCOMPARE(root["unused_bytes"].toInteger(), 570);

    // Clean deletes exactly the unused files; each copy keeps its name.
    const Run clean = brimstow(QStringList{"clean", "--yes"} + where(sim));
    QCOMPARE(clean.code, 0);
    QVERIFY(!QFile::exists(sim.fs2002() + "/Gauges/Spare.gau"));
    // access takes the bytes as they are, with no conversion from QString that could change \xe9.
    QVERIFY(::access((fs2002 + "/GAUGES/Vieux_\xe9"
                               "cran.gau")
                         .constData(),
                     F_OK) != 0);
    QVERIFY(::access((fs2002 + "/GAUGES/R\xe9"
                               "gulateur.gau")
                         .constData(),
                     F_OK) == 0);
    // The file with \xe9 in its name is absent from this list although it remains on disk, hence
    // its separate check above.
    QCOMPARE(SimFixture::names(sim.gauges()), QStringList({"Cessna.gau", "TWIN.GAU", "Twin.gau"}));
    QCOMPARE(SimFixture::readFile(sim.backup() + "/Spare.gau"), QByteArray(500, 's'));
    FILE* copy = std::fopen((QFile::encodeName(sim.backup()) + "/Vieux_\xe9"
                                                               "cran.gau")
                                .constData(),
                            "rb");
    QVERIFY(copy);
    // Larger than the expected 70 bytes, so a copy that is too long fails the comparison as well
    // as one that is too short.
    char bytes[100];
    QCOMPARE(std::fread(bytes, 1, sizeof bytes, copy), size_t(70));
    std::fclose(copy);
}
#endif

// find's text, its JSON and MISSINGGAUGES.TXT name what the window's Find
// shows.
void CommandLineAndWindowTest::findTextJsonAndReport() {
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
        // Answers a dialog with 0 at once, so that Find does not wait for a user.
        seam.dialog = [](QDialog*) { return 0; };
        form.cmdScan->click();
        form.cmdFind->click();
    }
    QCOMPARE(GauModule::colGauMissing.size(), 1);
    // Takes the path out of "NOWHERE [path]": all that follows the first " [", less the closing
    // bracket.
    const QString panel = GauModule::colGauMissing[0].section(" [", 1).chopped(1);
    QVERIFY(panel.endsWith(native("C172/PANEL/PANEL.CFG"), Qt::CaseInsensitive));

    const Run text = brimstow(QStringList{"find", "--write"} + where(sim));
    QCOMPARE(text.code, 0);
    // Of the three names, Cessna has a file and Lost is excluded. "Nowhere!Other" is reported by
    // the part before '!', in capitals.
    QCOMPARE(text.lines(), QStringList{"NOWHERE [" + panel + "]"});
    // The report ends its line with CR LF and is compared byte for byte.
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
    // A .cab file satisfies the reference to Nowhere just as a .gau would.
    const Run none = brimstow(QStringList{"find", "--write"} + where(sim));
    QCOMPARE(none.code, 0);
    QCOMPARE(none.out, QByteArray());
    // The message goes to the error stream, so a reader of standard output gets no line that could
    // pass for a gauge.
    QVERIFY(none.err.contains("There aren't missing gauges"));
    QCOMPARE(SimFixture::readFile(sim.program() + "/MISSINGGAUGES.TXT"), QByteArray());
}

// The .moc include below is needed because a Q_OBJECT class is defined in this source file rather
// than in a header.
QTEST_MAIN(CommandLineAndWindowTest)
#include "tst_CommandLineAndWindow.moc"
