/*
 * Checks which gauge names a panel line yields: scan mode gives the part before the first "!" and
 * then each longer name along the chain, joined by dots, while find mode gives the first part
 * alone. A line goes through the parser as begin with the mode, feed for each piece, then finish,
 * and names are visited only after finish has answered true. The tables fix the expected names for
 * whole lines, and the piecewise runs must reach the same result. The last two tests also pin
 * where an overlong name is cut and when the parser reports it.
 */
#include "engine/GaugeLine.h"

#include <QtTest>

using GauModule::GaugeLineNames;
using GauModule::GaugeLineParser;

namespace {

// Call it only after the parser accepted the line. The visitor hands over views, so each name is
// copied into a string of its own.
QStringList namesOf(const GaugeLineParser& parser) {
    QStringList names;
    GauModule::VisitGaugeLineNames(parser, [&](QStringView name) { names << name.toString(); });
    return names;
}

// Feeds `line` to `parser` in pieces of `size` characters.
bool parseInPieces(GaugeLineParser& parser, QStringView line, bool findMode, qsizetype size) {
    parser.begin(findMode);
    // The last piece may be shorter than `size`. An empty line feeds nothing, so finish follows
    // begin directly and must still answer false.
    for (qsizetype at = 0; at < line.size(); at += size)
        parser.feed(line.mid(at, size));
    return parser.finish();
}

// A rejected line gives an empty list. That differs from an accepted line with an empty name, such
// as "gauge07=, 1", which gives a list holding one empty string.
QStringList namesInPieces(const QString& line, bool findMode, qsizetype size) {
    GaugeLineParser parser;
    return parseInPieces(parser, line, findMode, size) ? namesOf(parser) : QStringList();
}

} // namespace

// The names one panel line yields in scan mode and in find mode.
class TestGaugeLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot with the `_data` slot of the same name and runs it once per row, so the
    // two names must change together.
    void namesInBothModes_data();
    void namesInBothModes();
    void piecesGiveTheNamesOfTheWholeLine();
    void cutOnlyWhatIsLongerThanKept_data();
    void cutOnlyWhatIsLongerThanKept();
};

void TestGaugeLine::namesInBothModes_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("scan");
    QTest::addColumn<QStringList>("find");
    const QStringList none;

    // The grammar.
    QTest::newRow("file and gauge")
        << "gauge00=Abc!Def, 10,20,30" << QStringList{"ABC", "ABC.DEF"} << QStringList{"ABC"};
    QTest::newRow("file alone") << "gauge01=Abc, 5,5" << QStringList{"ABC"} << QStringList{"ABC"};
    // Scan mode names every prefix of the chain: "a!b!c" gives A, then A.B, then A.B.C.
    QTest::newRow("three parts") << "gauge02=a!b!c, 1" << QStringList{"A", "A.B", "A.B.C"}
                                 << QStringList{"A"};
    QTest::newRow("key in mixed case") << "gAuGe13=x, 1" << QStringList{"X"} << QStringList{"X"};
    QTest::newRow("indented with spaces")
        << "    gauge00=x!y, 1" << QStringList{"X", "X.Y"} << QStringList{"X"};
    // Only spaces are skipped before the key; a tab there makes the line count as no gauge line.
    QTest::newRow("indented with a tab") << "\tgauge00=x, 1" << none << none;
    QTest::newRow("two slashes") << "//gauge01=Tactical!Varwatcher, 300,0,205,800" << none << none;
    QTest::newRow("slashes and a space")
        << "// gauge14=dsd_fs9_fuel_dump!fuel_dump,  1024,1024,0,0" << none << none;
    QTest::newRow("semicolon") << ";gauge00=x, 1" << none << none;
    QTest::newRow("apostrophe keeps the line")
        << "'gauge03=Old!One, 1,2" << QStringList{"OLD", "OLD.ONE"} << QStringList{"OLD"};
    // After a leading apostrophe the line counts if "gauge" stands anywhere in it, in any case,
    // even beyond the comma. The name is still what lies between "=" and ",".
    QTest::newRow("apostrophe, GAUGE anywhere")
        << "'x=abc, a gauge" << QStringList{"ABC"} << QStringList{"ABC"};
    QTest::newRow("apostrophe without GAUGE") << "'x=abc, 1" << none << none;
    QTest::newRow("apostrophe alone") << "'" << none << none;
    QTest::newRow("no comma") << "gauge04=abc" << none << none;
    // An equals sign that comes only after the first comma rejects the line, although both signs
    // are present.
    QTest::newRow("comma before equals") << "gauge05, x=abc" << none << none;
    // With no equals sign at all, the name runs from the start of the line to the comma, key
    // included.
    QTest::newRow("comma and no equals")
        << "gauge06 abc, 1" << QStringList{"GAUGE06 ABC"} << QStringList{"GAUGE06 ABC"};
    // An empty name is still a name: the expected list has one empty entry, unlike `none`.
    QTest::newRow("only spaces between") << "gauge07=   , 1" << QStringList{""} << QStringList{""};
    QTest::newRow("nothing between") << "gauge07=, 1" << QStringList{""} << QStringList{""};
    QTest::newRow("apostrophe after equals") << "gauge09='abc, 1" << none << none;
    QTest::newRow("semicolon after equals") << "gauge09=;abc, 1" << none << none;
    // The check for a leading apostrophe looks at the trimmed text, so spaces in front of it do
    // not save the line.
    QTest::newRow("apostrophe after trimming") << "gauge09=  'abc!x ,1" << none << none;
    // An apostrophe rejects the line only at the start of the text; after the "!" it is part of
    // the name.
    QTest::newRow("apostrophe after the bang")
        << "gauge09=ab!'c, 1" << QStringList{"AB", "AB.'C"} << QStringList{"AB"};
    QTest::newRow("leading bang") << "gauge10=!abc, 1" << QStringList{"", ".ABC"}
                                  << QStringList{""};
    QTest::newRow("trailing bang")
        << "gauge10=abc!, 1" << QStringList{"ABC", "ABC."} << QStringList{"ABC"};
    QTest::newRow("spaces around the name")
        << "gauge00 =  a b  , 1" << QStringList{"A B"} << QStringList{"A B"};
    // Trimming takes off spaces only, so tabs around the name survive into the result.
    QTest::newRow("tab stays in the name")
        << "gauge00=\tabc\t,1" << QStringList{"\tABC\t"} << QStringList{"\tABC\t"};
    QTest::newRow("second equals is text")
        << "gauge00=a=b, 1" << QStringList{"A=B"} << QStringList{"A=B"};
    QTest::newRow("html gauge") << "htmlgauge00=abc, 1" << none << none;
    QTest::newRow("short key") << "gaug=abc, 1" << none << none;
    QTest::newRow("empty line") << "" << none << none;
    QTest::newRow("letters beyond ASCII")
        << QString::fromUtf8("gauge00=Générique!Élan, 1")
        << QStringList{QString::fromUtf8("GÉNÉRIQUE"), QString::fromUtf8("GÉNÉRIQUE.ÉLAN")}
        << QStringList{QString::fromUtf8("GÉNÉRIQUE")};

    // Forms seen in real panel files.
    QTest::newRow("spaces inside names")
        << "gauge00=172Things!Avionics Switch,  465,874,19,44"
        << QStringList{"172THINGS", "172THINGS.AVIONICS SWITCH"} << QStringList{"172THINGS"};
    QTest::newRow("irregular spacing")
        << "gauge14=172Things4!Radios,  1036,  308 ,271,269"
        << QStringList{"172THINGS4", "172THINGS4.RADIOS"} << QStringList{"172THINGS4"};
    // Nothing after the first comma reaches the names, so tabs and a carriage return there make no
    // difference.
    QTest::newRow("tabs between numbers, carriage return")
        << "gauge00=DLA!bendix_KY97A,\t\t\t0,\t\t0\r" << QStringList{"DLA", "DLA.BENDIX_KY97A"}
        << QStringList{"DLA"};
    QTest::newRow("tabs before equals")
        << "gauge00\t\t\t\t= GAUGES_C377!Radio_KDI572_DME.xml, \t\t\t0,   0, 485, 100"
        << QStringList{"GAUGES_C377", "GAUGES_C377.RADIO_KDI572_DME.XML"}
        << QStringList{"GAUGES_C377"};
    QTest::newRow("space after equals, capital key")
        << "Gauge13= Shorts360!FlightMap,\t\t20, 210, 99, 100"
        << QStringList{"SHORTS360", "SHORTS360.FLIGHTMAP"} << QStringList{"SHORTS360"};
    QTest::newRow("backslashes in the file part")
        << "gauge11=FS2Crew2010\\Versions\\LDS767\\Gauges\\FS2CrewLDS767!FS2Crew_Icon,  615,296"
        << QStringList{"FS2CREW2010\\VERSIONS\\LDS767\\GAUGES\\FS2CREWLDS767",
                       "FS2CREW2010\\VERSIONS\\LDS767\\GAUGES\\FS2CREWLDS767.FS2CREW_ICON"}
        << QStringList{"FS2CREW2010\\VERSIONS\\LDS767\\GAUGES\\FS2CREWLDS767"};
    // Slashes put a line out of use only at its start; inside the name, and after the comma, they
    // do not.
    QTest::newRow("forward slash, trailing comment")
        << "gauge00=rcb-gauges/sswvtol!xml2ipc,  0,0 // STOVL DLL"
        << QStringList{"RCB-GAUGES/SSWVTOL", "RCB-GAUGES/SSWVTOL.XML2IPC"}
        << QStringList{"RCB-GAUGES/SSWVTOL"};
    QTest::newRow("dots in the file name")
        << "gauge01=Captain_Sim.r001.P04!P04_radar,  0,0,525,386"
        << QStringList{"CAPTAIN_SIM.R001.P04", "CAPTAIN_SIM.R001.P04.P04_RADAR"}
        << QStringList{"CAPTAIN_SIM.R001.P04"};
    QTest::newRow("comment without space")
        << "gauge01=F-35_HUD_VC!F-35_HUD_VC, 182, 58, 659, 659// F-35 HUD"
        << QStringList{"F-35_HUD_VC", "F-35_HUD_VC.F-35_HUD_VC"} << QStringList{"F-35_HUD_VC"};
    QTest::newRow("no coordinates") << "gauge20=FCS!FCS_Main, // Main FCS gauge"
                                    << QStringList{"FCS", "FCS.FCS_MAIN"} << QStringList{"FCS"};
    QTest::newRow("trailing comma")
        << "gauge00=Config!Keystrokes,  0,0," << QStringList{"CONFIG", "CONFIG.KEYSTROKES"}
        << QStringList{"CONFIG"};
    QTest::newRow("semicolon comment after numbers")
        << "gauge05=a!b,320,234; this first" << QStringList{"A", "A.B"} << QStringList{"A"};
    QTest::newRow("path as extra parameter")
        << "gauge02=Sound/dsd_fsx_xml_sound!Sound,0,0,0,0,.\\SimObjects\\F-35A\\Sound.ini "
        << QStringList{"SOUND/DSD_FSX_XML_SOUND", "SOUND/DSD_FSX_XML_SOUND.SOUND"}
        << QStringList{"SOUND/DSD_FSX_XML_SOUND"};
    QTest::newRow("negative coordinates")
        << "gauge07=V!W,-384,-96,900,106" << QStringList{"V", "V.W"} << QStringList{"V"};
    QTest::newRow("commented html gauge") << ";htmlgauge00=x, 1" << none << none;
    // A dot is ordinary text and does not split a name: with no "!" there is one name in both
    // modes.
    QTest::newRow("FS98 form with a dot")
        << "gauge15=737-400.ADI, 334, 55" << QStringList{"737-400.ADI"}
        << QStringList{"737-400.ADI"};
    QTest::newRow("FS98 form") << "gauge16=HW_DME, 101, 787, 127" << QStringList{"HW_DME"}
                               << QStringList{"HW_DME"};
    QTest::newRow("sixth field") << "gauge01=ASC!MAIN, 0,0, 10, 10, 0"
                                 << QStringList{"ASC", "ASC.MAIN"} << QStringList{"ASC"};
    QTest::newRow("section header") << "[Vcockpit06]" << none << none;

    // Where "=", "," and "GAUGE" stand decides, wherever in the line.
    QTest::newRow("no equals: the text before the comma")
        << "gauge00 Abc , 1" << QStringList{"GAUGE00 ABC"} << QStringList{"GAUGE00 ABC"};
    QTest::newRow("no equals before the comma, one after") << "gauge00 Abc, 1=2" << none << none;
    QTest::newRow("apostrophe, GAUGE after the comma")
        << "'x=Abc, 1 gauge" << QStringList{"ABC"} << QStringList{"ABC"};
    // The search for GAUGE must fall back properly after a partial match. Here "GAUG" is followed
    // by "A", and the real word starts at the fourth letter; a search that simply restarted at
    // that "A" would miss it.
    QTest::newRow("apostrophe, GAUGE after a false start")
        << "'GAUGAUGE=Abc,1" << QStringList{"ABC"} << QStringList{"ABC"};
    // Without the apostrophe this line would give a name, as the row without equals above shows;
    // with it, an equals sign is required.
    QTest::newRow("apostrophe, no equals") << "'gauge00 Abc, 1" << none << none;
    // Trimming works on the ends of the whole text between "=" and ",", so the two spaces before
    // the "!" stay in the first name in both modes.
    QTest::newRow("find mode keeps spaces before the bang")
        << "gauge00=  Ab  !C  , 1" << QStringList{"AB  ", "AB  .C"} << QStringList{"AB  "};

    // Lines far longer than any name: what decides lies 2 MiB in.
    const QString mib2(2 << 20, QLatin1Char('x'));
    const QString spaces2(2 << 20, QLatin1Char(' '));
    const qsizetype kept = GauModule::GaugeLineParser::kKept;
    // The limit applies to the whole gauge text: "Cessna!" takes 7 of the kept characters, which
    // leaves kept - 7 for the rest.
    QTest::newRow("2 MiB between the bang and the comma")
        << "gauge00=Cessna!" + mib2 + ",1"
        << QStringList{"CESSNA", "CESSNA." + QString(kept - 7, QLatin1Char('X'))}
        << QStringList{"CESSNA"};
    // Characters outside the name, here leading spaces, must not use up the room kept for it.
    QTest::newRow("2 MiB of spaces first")
        << spaces2 + "gauge00=Cessna,1" << QStringList{"CESSNA"} << QStringList{"CESSNA"};
    QTest::newRow("apostrophe and 2 MiB first")
        << "'" + mib2 + "gauge00=Cessna,1" << QStringList{"CESSNA"} << QStringList{"CESSNA"};
    QTest::newRow("2 MiB before the equals")
        << "gauge00" + mib2 + "=Cessna,1" << QStringList{"CESSNA"} << QStringList{"CESSNA"};
    // The spaces on either side are each longer than what the parser keeps, yet the name comes out
    // whole and trimmed.
    QTest::newRow("2 MiB of spaces around the name")
        << "gauge00=" + spaces2 + "Cessna" + spaces2 + ",1" << QStringList{"CESSNA"}
        << QStringList{"CESSNA"};
    const QString longest(255, QLatin1Char('N'));
    QTest::newRow("255 characters and 2 MiB after the comma")
        << "gauge00=" + longest + "," + mib2 << QStringList{longest} << QStringList{longest};
}

void TestGaugeLine::namesInBothModes() {
    QFETCH(QString, line);
    QFETCH(QStringList, scan);
    QFETCH(QStringList, find);
    QCOMPARE(GaugeLineNames(line, false), scan);
    QCOMPARE(GaugeLineNames(line, true), find);
    // The same line handed over in pieces, as the reader gives one too long
    // to hold whole.
    QCOMPARE(namesInPieces(line, false, 7), scan);
    // Pieces of 7 split "gauge00=" just before the equals sign, so the key and the sign that ends
    // it arrive in different calls.
    QCOMPARE(namesInPieces(line, true, 7), find);
}

// The scanner feeds one parser the pieces the reader gives, line after
// line: however a line is cut into pieces, and whatever came before it, the
// names are those of the whole line.
void TestGaugeLine::piecesGiveTheNamesOfTheWholeLine() {
    // Accepted and rejected lines alternate, and the last yields an empty name, so anything left
    // over from the line before would show up in the next result.
    QStringList lines = {"gauge00=Long_File_Name!Long_Gauge_Name!x, 1",
                         "gauge01=ab, 1",
                         "no gauge line",
                         "'x=Ab!C, 1 GAUGE",
                         "  gauge02=  c !d , 1",
                         "gauge03 e, 1",
                         "gauge04 f, 1=",
                         "gauge05=, 1"};
    // One parser serves every mode, size and line on purpose: begin alone has to clear what the
    // previous line left.
    GauModule::GaugeLineParser parser;
    for (const bool findMode : {false, true}) {
        // Size 1 puts a boundary between all characters; 1000 exceeds every line here, so each
        // arrives in one piece.
        for (const qsizetype size : {1, 2, 3, 7, 1000}) {
            for (const QString& line : lines) {
                parser.begin(findMode);
                for (qsizetype at = 0; at < line.size(); at += size)
                    parser.feed(QStringView(line).mid(at, size));
                // Stays empty when finish rejects the line, which matches the empty list
                // GaugeLineNames gives for it.
                QStringList names;
                if (parser.finish())
                    GauModule::VisitGaugeLineNames(
                        parser, [&](QStringView name) { names << name.toString(); });
                QCOMPARE(names, GaugeLineNames(line, findMode));
                QVERIFY(!parser.cut());
            }
        }
    }
    // A name longer than the parser keeps is cut, and says so.
    const qsizetype kept = GauModule::GaugeLineParser::kKept;
    // Three halves of the limit are fed: the second piece fills it exactly and the third is
    // dropped.
    parser.begin(true);
    parser.feed(u"gauge00=");
    for (int i = 0; i < 3; ++i)
        parser.feed(QString(kept / 2, QLatin1Char('n')));
    // The comma arrives after the text is already full and must still be noticed, or finish would
    // reject the line.
    parser.feed(u",1");
    QVERIFY(parser.finish());
    QVERIFY(parser.cut());
    QCOMPARE(parser.text(), QString(kept, QLatin1Char('N')));
}

void TestGaugeLine::cutOnlyWhatIsLongerThanKept_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("findMode");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("cut");
    // The parser keeps 4 characters of gauge text here.
    QTest::newRow("exactly kept") << "gauge00=abcd,1" << false << QStringList{"ABCD"} << false;
    QTest::newRow("one more") << "gauge00=abcde,1" << false << QStringList{"ABCD"} << true;
    // Spaces past the limit count as cut only if more text follows. These would be trimmed anyway,
    // so nothing is lost.
    QTest::newRow("exactly kept, then trailing spaces")
        << "gauge00=abcd   ,1" << false << QStringList{"ABCD"} << false;
    QTest::newRow("find mode: exactly kept before the bang")
        << "gauge00=abcd!x,1" << true << QStringList{"ABCD"} << false;
    QTest::newRow("find mode: spaces up to kept before the bang")
        << "gauge00=ab  !x,1" << true << QStringList{"AB  "} << false;
    // Unlike spaces before the comma, those before the "!" belong to the name. "ab" and three
    // spaces make 5 characters, so one is lost and the name counts as cut.
    QTest::newRow("find mode: spaces beyond kept before the bang")
        << "gauge00=ab   !x,1" << true << QStringList{"AB  "} << true;
    // The "!" would be the fifth character and is dropped, so no second name begins.
    QTest::newRow("scan mode: a bang right after kept")
        << "gauge00=abcd!x,1" << false << QStringList{"ABCD"} << true;
    // The "!" is the fourth character and is kept while "x" is dropped, which leaves a second name
    // with nothing after its dot.
    QTest::newRow("scan mode: a bang as the last kept")
        << "gauge00=abc!x,1" << false << QStringList{"ABC", "ABC."} << true;
    // The "b" proves that the spaces were inside the name. The kept "a" and three spaces are not
    // trimmed again after the cut.
    QTest::newRow("inner spaces beyond kept")
        << "gauge00=a    b,1" << false << QStringList{"A   "} << true;
}

// Where a long name is cut, and whether it counts as cut, is the same
// whether the line comes whole or in pieces.
void TestGaugeLine::cutOnlyWhatIsLongerThanKept() {
    QFETCH(QString, line);
    QFETCH(bool, findMode);
    QFETCH(QStringList, names);
    QFETCH(bool, cut);
    // The argument replaces the usual limit, so short lines can reach it.
    GaugeLineParser whole(4);
    // Every row must be a line the parser accepts; a cut never turns a gauge line into a rejected
    // one.
    QVERIFY(whole.parseWhole(line, findMode));
    QCOMPARE(namesOf(whole), names);
    QCOMPARE(whole.cut(), cut);
    // 100 is longer than any row's line, so that round feeds it in a single call, to be compared
    // with parseWhole.
    for (const qsizetype size : {1, 3, 100}) {
        GaugeLineParser pieces(4);
        QVERIFY(parseInPieces(pieces, line, findMode, size));
        QCOMPARE(namesOf(pieces), names);
        QCOMPARE(pieces.cut(), cut);
    }
}

QTEST_APPLESS_MAIN(TestGaugeLine)
#include "tst_GaugeLine.moc"
