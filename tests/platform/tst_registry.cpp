/*
 * Tests the reading of Wine registry text, the simulator folder found through it, the mapping of
 * Windows paths and the list of drives, all against a small Wine prefix built anew in a temporary
 * folder before each test. Registry text, from fixtures or made by hand, either goes straight to
 * the parser or is written as the prefix's system.reg and read back by the folder lookup. The
 * environment ties the two halves together: WINEPREFIX is set by init() and removed by cleanup(),
 * and HOME is redirected once before the first test. A test that needs no prefix, or a broken one,
 * overrides WINEPREFIX itself and relies on cleanup() to undo it.
 */
#include "platform/core/Drives.h"
#include "platform/core/Registry.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

// Test data columns are carried as meta types, so the optional has to be one. It lets a row tell a
// value that is absent (nullopt) from one that is present but empty.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Key paths as the parser takes them, with single backslashes; in registry text each of these is
// doubled. kKey has to stay first, since the next two are built from it while the program starts.
const QString kKey = QStringLiteral("Microsoft\\DirectPlay\\Applications\\Flight Simulator 2002");
const QString kWow = QStringLiteral("Software\\Wow6432Node\\") + kKey;
const QString kPlain = QStringLiteral("Software\\") + kKey;

// Ends the whole run if the file cannot be opened. It is called from data functions too, where an
// empty result would only show up later as puzzling mismatches.
QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(BRIMSTOW_FIXTURES "/wine/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return f.readAll();
}

// Puts the header of a Wine registry file before the given sections. Four backslashes here are two
// in the file, as the format escapes each one.
QByteArray regFile(const QByteArray& sections) {
    return "WINE REGISTRY Version 2\n;; All keys relative to "
           "REGISTRY\\\\Machine\n\n#arch=win64\n\n" +
           sections;
}

// The key must already be in file form, with doubled backslashes, and each value line must bring
// its own newline. The newline added at the end leaves the blank line between sections; rows that
// test a file without it write their header by hand.
QByteArray section(const char* key, const QByteArray& values) {
    return "[" + QByteArray(key) + "] 1797893850\n#time=1dd919ea83676e6\n" + values + "\n";
}

} // namespace

// Because init() runs before each data row, a row may put anything at system.reg in the prefix
// without the next row seeing it.
class TestRegistry : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp_;
    // Has no trailing separator; expected paths add their own slash.
    QString prefix_;

    // A prefix laid out as Wine makes it: dosdevices links as the fixture
    // lists them, plus a drive E: that leads elsewhere by an absolute link.
    void makePrefix() {
        // Assigning the new folder destroys the one of the previous test, which removes its files.
        tmp_ = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp_->isValid());
        prefix_ = tmp_->path() + QStringLiteral("/wp64");
        QDir d(tmp_->path());
        QVERIFY(d.mkpath(QStringLiteral("wp64/dosdevices")));
        // The last folder is in lower case on disk while the registry fixtures say FS2002, so a
        // result ending in fs2002 shows that the name was looked up on disk and not just copied
        // from the value.
        QVERIFY(d.mkpath(QStringLiteral("wp64/drive_c/Program Files/Microsoft Games/fs2002")));
        QVERIFY(d.mkpath(QStringLiteral("elsewhere/data")));
        // Each line reads "link -> target". For "c: -> ../drive_c" the arrow is found at 2, so the
        // link name is the first two characters and the target starts at 2 + 4 = 6.
        for (const QByteArray& line : fixture("dosdevices.wp64.txt").split('\n')) {
            const qsizetype arrow = line.indexOf(" -> ");
            // Also skips the empty piece that split() gives after a final newline.
            if (arrow < 0)
                continue;
            const QByteArray link = QFile::encodeName(prefix_) + "/dosdevices/" + line.left(arrow);
            QCOMPARE(::symlink(line.mid(arrow + 4).constData(), link.constData()), 0);
        }
        // The fixture's links are taken as they are; this one leads out of the prefix, so that a
        // drive's root need not lie below prefix_.
        const QByteArray e = QFile::encodeName(prefix_ + QStringLiteral("/dosdevices/e:"));
        QCOMPARE(
            ::symlink(QFile::encodeName(tmp_->path() + QStringLiteral("/elsewhere")).constData(),
                      e.constData()),
            0);
        // A dangling link: the drive has a name but no folder behind it. The drive list is
        // expected to leave it out, while path mapping still follows it.
        const QByteArray f = QFile::encodeName(prefix_ + QStringLiteral("/dosdevices/f:"));
        QCOMPARE(::symlink("../no-such-drive", f.constData()), 0);
        // Comes last, so a prefix that could not be built completely is not announced to the code
        // under test.
        qputenv("WINEPREFIX", QFile::encodeName(prefix_));
    }

private Q_SLOTS:
    void initTestCase();
    void init() { makePrefix(); }
    // Runs after a failed test as well, so a changed WINEPREFIX does not leak into the next one.
    void cleanup() { qunsetenv("WINEPREFIX"); }

    void fixtureValues_data();
    void fixtureValues();
    void handMadeFiles_data();
    void handMadeFiles();
    void malformedInputIsSafe();
    void simulatorFolder_data();
    void simulatorFolder();
    void simulatorFolderWithoutPrefix();
    void systemRegThatIsNoRegularFile_data();
    void systemRegThatIsNoRegularFile();
    void mapWindowsPath_data();
    void mapWindowsPath();
    void drivesOfThePrefix();
    void drivesWithoutPrefix();
};

void TestRegistry::initTestCase() {
    // Nothing here may fall back on the real ~/.wine.
    static QTemporaryDir home;
    // The folder is static because a QTemporaryDir deletes itself when destroyed, and HOME must
    // point to an existing folder until the last test has run.
    qputenv("HOME", QFile::encodeName(home.path()));
}

// Rows pair a real registry excerpt with a key, a value name and the decoded text. An empty value
// name asks for the key's default value. Strings with embedded NULs are expected whole, which is
// why they are joined from QChar(0) pieces: a literal would be easy to misread there. Values of
// another type, such as a dword, count as absent.
void TestRegistry::fixtureValues_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<std::optional<QString>>("expected");

    const QByteArray wp64 = fixture("system.reg.wp64.excerpt");
    const QByteArray wp32 = fixture("system.reg.wp32.excerpt");
    const QByteArray other = fixture("system.reg.wp64.other-forms.excerpt");
    const QString fs = QStringLiteral("C:\\Program Files\\Microsoft Games\\FS2002\\");
    const QString esc = kWow + QStringLiteral(" test-escapes");
    const std::optional<QString> none;
    // Returns a pointer because a lambda with a deduced return type would turn the reference from
    // newRow() into a copy, and the columns would then be streamed into that copy.
    auto row = [](const char* name) { return &QTest::newRow(name); };

    *row("wp64, 32-bit view") << wp64 << kWow << "Path" << std::optional(fs);
    *row("wp64, 64-bit view") << wp64 << kPlain << "Path" << std::optional(fs);
    *row("wp32, plain key") << wp32 << kPlain << "Path" << std::optional(fs);
    *row("wp32 has no Wow6432Node") << wp32 << kWow << "Path" << none;
    *row("key and value case-blind")
        << wp64
        << "SOFTWARE\\WOW6432NODE\\microsoft\\directplay\\APPLICATIONS\\flight simulator 2002"
        << "PATH" << std::optional(fs);
    *row("non-ASCII value") << wp64 << kWow + " test-nonascii"
                            << "Path"
                            << std::optional(QStringLiteral(
                                   "C:\\Programme\\Spiele\\Flugsimulator \u00e9 \u00fc\\"));
    *row("escaped key name") << wp32 << kPlain + " test-keyname \u00e9 [x]"
                             << "Path" << std::optional(QStringLiteral("C:\\k\\"));
    *row("default value") << wp64 << esc << "" << std::optional(QStringLiteral("default value"));
    *row("quote") << wp64 << esc << "Quote" << std::optional(QStringLiteral("say \"hi\""));
    *row("tab") << wp64 << esc << "Tab" << std::optional(QStringLiteral("a\tb"));
    *row("padded hex") << wp64 << esc << "HexNext"
                       << std::optional(QStringLiteral("\u00e9a1 \u20acB \u00fc9 \u00e9z"));
    *row("CJK") << wp32 << kPlain + " test-escapes"
                << "CJK" << std::optional(QStringLiteral("\u65e5\u672c\u8a9e"));
    *row("surrogate pair") << wp64 << esc << "Emoji"
                           << std::optional(QString::fromUtf8("x\xf0\x9f\x98\x80y"));
    *row("expand string") << wp64 << esc << "PathExpand"
                          << std::optional(
                                 QStringLiteral("%ProgramFiles%\\Microsoft Games\\FS2002\\"));
    *row("multi string") << wp64 << esc << "Multi"
                         << std::optional(QStringLiteral("C:\\a") + QChar(0) + "C:\\b" + QChar(0));
    *row("long") << wp64 << esc << "Long"
                 << std::optional(fs + "a-very-long-folder-name-to-exceed-eighty-columns\\"
                                       "another-long-folder-name-for-the-wrapping-test\\");
    *row("empty") << wp64 << esc << "Empty" << std::optional(QString());
    *row("dword is no string") << wp64 << esc << "Dword" << none;
    *row("escaped value name") << wp64 << esc << "N\u00e4me \"q\" [b]"
                               << std::optional(QStringLiteral("v"));
    *row("value name case-blind") << wp64 << esc << "mixed case name"
                                  << std::optional(QStringLiteral("mc"));
    *row("control characters") << wp64 << esc << "Ctl"
                               << std::optional(QStringLiteral(
                                      "n\nr\rone\u0001x one5\u00015 esc\u001b del\u007f"));
    *row("embedded NUL") << wp64 << esc << "EmbeddedNul"
                         << std::optional(QStringLiteral("C") + QChar(0) + ":" + QChar(0) + "\\" +
                                          QChar(0) + "F");
    *row("missing value") << wp64 << esc << "Nothing" << none;
    *row("missing key") << wp64 << kWow + " test"
                        << "Path" << none;
    *row("backslash before digits")
        << other << "System\\CurrentControlSet\\Enum\\ROOT\\WINE\\WINEBUS"
        << "Driver"
        << std::optional(QStringLiteral("{4D36E97D-E325-11CE-BFC1-08002BE10318}\\0000"));
    *row("wrapped hex multi string")
        << other << "System\\CurrentControlSet\\Enum\\ROOT\\WINE\\WINEBUS"
        << "HardwareId"
        << std::optional(QStringLiteral("root\\winebus") + QChar(0) + QChar(0) +
                         "C:\\windows\\inf");
    *row("link value is no string") << other << "Software\\Wow6432Node\\Microsoft\\Clients"
                                    << "SymbolicLinkValue" << none;
    *row("section without values")
        << other
        << "System\\CurrentControlSet\\Enum\\ROOT\\WINE\\WINEBUS\\Device "
           "Parameters"
        << "Class" << none;
}

void TestRegistry::fixtureValues() {
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(std::optional<QString>, expected);
    const std::optional<QString> got = wine::parseRegistryString(file, key, value);
    // Presence is compared first: QCOMPARE leaves the function on a mismatch, so once past it both
    // optionals are filled or both are empty and the dereference below is valid.
    QCOMPARE(got.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*got, *expected);
}

// Covers forms that the excerpts lack: near-miss names, odd line ends, broken values and oversized
// input. The parser is asked for the same key and value name in each row, so only the file varies.
void TestRegistry::handMadeFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<std::optional<QString>>("expected"); // "Path" of kWow

    // Four backslashes in the source are two in the file, which the parser reads as one.
    const char* wow = "Software\\\\Wow6432Node\\\\Microsoft\\\\DirectPlay\\\\Applications\\\\"
                      "Flight Simulator 2002";
    const QByteArray w(wow);
    const std::optional<QString> none;
    // Neither a longer last component nor a subkey may pass for the key itself.
    QTest::newRow("only keys that begin with the same words")
        << regFile(section(w + " test-nonascii", "\"Path\"=\"C:\\\\x\\\\\"\n") +
                   section(w + "\\\\Sub", "\"Path\"=\"C:\\\\y\\\\\"\n"))
        << none;
    // One name is longer than "Path" and one is shorter, so a comparison over the shorter length
    // in either direction would be caught.
    QTest::newRow("only values that begin with the same word")
        << regFile(section(w, "\"PathX\"=\"C:\\\\x\"\n\"Pat\"=\"C:\\\\y\"\n")) << none;
    // The header is written by hand, without the #time line, and the text stops right after the
    // closing quote. The end of the file has to end the line.
    QTest::newRow("later section, last in file without blank line")
        << regFile(section(w + " A", "\"Path\"=\"no\"\n") + "[" + w + "] 1\n\"Path\"=\"C:\\\\z\"")
        << std::optional(QStringLiteral("C:\\z"));
    QTest::newRow("CR LF line ends")
        << regFile(section(w, "\"Path\"=\"C:\\\\crlf\"\n")).replace("\n", "\r\n")
        << std::optional(QStringLiteral("C:\\crlf"));
    // The right section does follow, but without values, so the stray line must not be credited to
    // it.
    QTest::newRow("value line before any section")
        << QByteArray("\"Path\"=\"C:\\\\x\"\n") + regFile(section(w, "")) << none;
    // The pairs are little-endian UTF-16 units: 43,00 is C, 3a,00 is a colon, 5c,00 a backslash
    // and, after the continued line, 46,00 is F. The closing 00,00 is the terminator and is not
    // part of the result.
    QTest::newRow("hex(1) UTF-16LE, wrapped")
        << regFile(section(w, "\"Path\"=hex(1):43,00,3a,00,5c,00,\\\n  46,00,00,00\n"))
        << std::optional(QStringLiteral("C:\\F"));
    // An octal escape takes at most three digits: \101 is 65, the letter A; \0012 is character 1
    // followed by a plain 2; \7 is character 7.
    QTest::newRow("octal escapes") << regFile(section(w, "\"Path\"=\"\\101\\0012\\7\"\n"))
                                   << std::optional(QStringLiteral("A\u00012\u0007"));
    QTest::newRow("unterminated string") << regFile(section(w, "\"Path\"=\"C:\\\\x\n")) << none;
    // The equals sign inside the quoted name must not be taken for the one that separates name and
    // value.
    QTest::newRow("value name with equals sign")
        << regFile(section(w, "\"a=b\"=\"1\"\n\"Path\"=\"2\"\n"))
        << std::optional(QStringLiteral("2"));

    // Values are kept to 255 characters, one more than the Windows reader's
    // room, and lines to 64 KiB: enough to tell every value that fits.
    const QByteArray longest(254, 'p');
    QTest::newRow("254 characters, the longest that fits")
        << regFile(section(w, "\"Path\"=\"" + longest + "\"\n"))
        << std::optional(QString::fromLatin1(longest));
    // Keeping one character beyond the longest value that fits lets a caller see that this one is
    // too long, instead of mistaking a cut value for a whole one.
    QTest::newRow("2 MiB value, kept to 255")
        << regFile(section(w, "\"Path\"=\"" + QByteArray(2 << 20, 'p') + "\"\n"))
        << std::optional(QString(255, QLatin1Char('p')));
    // The limit counts decoded characters, not bytes of the file: four bytes such as \x41 give one
    // A, so 255 characters use up 1020 bytes of this line.
    QTest::newRow("2 MiB of escapes, kept to 255")
        << regFile(section(w, "\"Path\"=\"" + QByteArray("\\x41").repeated(1 << 19) + "\"\n"))
        << std::optional(QString(255, QLatin1Char('A')));
    // Each continued piece is one UTF-16 unit, 0x41 for A. The joined line goes far beyond the
    // line limit, yet its first 255 characters must still come out.
    QTest::newRow("2 MiB of wrapped hex, too long")
        << regFile(section(w, "\"Path\"=hex(1):" + QByteArray("41,00,\\\n  ").repeated(1 << 18) +
                                  "00,00\n"))
        << std::optional(QString(255, QLatin1Char('A')));
    // Three long lines in a row: a value, a section header, and the wanted value followed by
    // spaces. Whatever is dropped from an overlong line, reading has to resume at the next real
    // line, and the spaces must not spoil the value before them.
    QTest::newRow("2 MiB line and key line before the key")
        << regFile(section(w + " A", "\"Other\"=\"" + QByteArray(2 << 20, 'o') + "\"\n") + "[" +
                   QByteArray(2 << 20, 'k') + "] 1\n\n" +
                   section(w, "\"Path\"=\"C:\\\\fs\"" + QByteArray(2 << 20, ' ') + "\n"))
        << std::optional(QStringLiteral("C:\\fs"));
}

void TestRegistry::handMadeFiles() {
    QFETCH(QByteArray, file);
    QFETCH(std::optional<QString>, expected);
    const std::optional<QString> got =
        wine::parseRegistryString(file, kWow, QStringLiteral("Path"));
    QCOMPARE(got.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*got, *expected);
}

void TestRegistry::malformedInputIsSafe() {
    // Every cut of a real file: the value is either whole or not there at
    // all, never a part of the path that the cut happened to leave.
    const QByteArray wp64 = fixture("system.reg.wp64.excerpt");
    const QString whole = QStringLiteral("C:\\Program Files\\Microsoft Games\\FS2002\\");
    int found = 0;
    // Runs up to and including the full size, so the last round parses the uncut file.
    for (qsizetype n = 0; n <= wp64.size(); ++n) {
        const auto value = wine::parseRegistryString(wp64.left(n), kWow, QStringLiteral("Path"));
        if (value) {
            QCOMPARE(*value, whole);
            ++found;
        }
    }
    // The loop checks a value only when there is one; without this, a parser that found nothing at
    // all would pass.
    QVERIFY(found > 0); // the uncut file at least
    // Broken lines under the right key give no value.
    for (const char* bad : {"[", "[\\", "[a\\]", "\"", "\"Path\"", "\"Path\"=", "\"Path\"=\"\\",
                            "\"Path\"=\"\\x", "\"Path\"=hex(1):4", "\"Path\"=hex(1):zz,\\"}) {
        // kKey has single backslashes, so they are doubled to give a header that matches. The
        // broken text is the end of the file, with no newline after it, so reading past the end is
        // tried along with the bad syntax.
        const QByteArray file = "[Software\\\\Wow6432Node\\\\" +
                                kKey.toUtf8().replace("\\", "\\\\") + "]\n" + QByteArray(bad);
        const auto value = wine::parseRegistryString(file, kWow, QStringLiteral("Path"));
        QVERIFY2(!value, bad);
    }
}

// Expected folders are relative because the prefix differs for each row and does not exist yet
// when the data is built.
void TestRegistry::simulatorFolder_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("expected"); // relative to the prefix; "" for none

    const QByteArray w = "Software\\\\Wow6432Node\\\\Microsoft\\\\DirectPlay\\\\Applications\\\\"
                         "Flight Simulator 2002";
    const QByteArray p = "Software\\\\Microsoft\\\\DirectPlay\\\\Applications\\\\"
                         "Flight Simulator 2002";
    const QString fs = QStringLiteral("drive_c/Program Files/Microsoft Games/fs2002");
    // The value must be in file form, with doubled backslashes.
    auto path = [&](const QByteArray& key, const QByteArray& value) {
        return regFile(section(key, "\"Path\"=\"" + value + "\"\n"));
    };
    QTest::newRow("win64 fixture") << fixture("system.reg.wp64.excerpt") << fs;
    QTest::newRow("win32 fixture") << fixture("system.reg.wp32.excerpt") << fs;
    // The plain key stands first in the file, so taking the first match in file order would give
    // the wrong folder.
    QTest::newRow("32-bit view first")
        << regFile(section(p, "\"Path\"=\"C:\\\\other\\\\\"\n") +
                   section(w, "\"Path\"=\"C:\\\\Program Files\\\\\"\n"))
        << QString("drive_c/Program Files");
    // The 32-bit key exists but has no Path. The search has to go on to the plain key, not stop at
    // the first key found.
    QTest::newRow("32-bit key without the value")
        << regFile(section(p, "\"Path\"=\"C:\\\\Program Files\\\\\"\n") +
                   section(w, "\"X\"=\"1\"\n"))
        << QString("drive_c/Program Files");
    QTest::newRow("no trailing backslash")
        << path(w, "c:\\\\PROGRAM FILES\\\\microsoft games\\\\FS2002") << fs;
    // Program Files exists and Flight Sim does not; the missing part is kept, and only the
    // trailing backslash goes.
    QTest::newRow("missing folder kept as written")
        << path(w, "C:\\\\Program Files\\\\Flight Sim\\\\")
        << QString("drive_c/Program Files/Flight Sim");
    QTest::newRow("empty value") << path(w, "") << QString();
    // The prefix has no link for D:, so there is no folder to name.
    QTest::newRow("unmapped drive") << path(w, "D:\\\\FS2002\\\\") << QString();
    QTest::newRow("no drive letter") << path(w, "\\\\FS2002\\\\") << QString();
    QTest::newRow("UNC path") << path(w, "\\\\\\\\server\\\\share\\\\FS2002") << QString();
    // With "C:\" in front the value has 263 characters, above the 254 that fit, so it is rejected
    // as a whole and not shortened to a wrong folder.
    QTest::newRow("too long for the Windows reader")
        << path(w, "C:\\\\" + QByteArray(260, 'x')) << QString();
    // Three characters for "C:\" and 251 more make exactly 254. Together with the row above, this
    // pins the limit from both sides.
    QTest::newRow("longest that fits")
        << path(w, "C:\\\\" + QByteArray(251, 'x')) << QString("drive_c/" + QString(251, 'x'));
    QTest::newRow("no key") << regFile(section(w + " test", "\"Path\"=\"C:\\\\\"\n")) << QString();
    QTest::newRow("dword value") << regFile(section(w, "\"Path\"=dword:00000001\n")) << QString();
}

void TestRegistry::simulatorFolder() {
    QFETCH(QByteArray, file);
    QFETCH(QString, expected);
    QVERIFY(testsupport::writeFile(prefix_ + QStringLiteral("/system.reg"), file));
    // An empty expectation means no folder and must stay empty; joined to the prefix it would name
    // the prefix itself.
    QCOMPARE(readSimulatorFolder(), expected.isEmpty() ? QString() : prefix_ + "/" + expected);
}

void TestRegistry::simulatorFolderWithoutPrefix() {
    // The steps go from a prefix without a registry file, to a prefix that does not exist, to a
    // variable that is set but empty. Each change to WINEPREFIX replaces the one before, so the
    // order matters.
    QCOMPARE(readSimulatorFolder(), QString()); // prefix without system.reg
    qputenv("WINEPREFIX", QFile::encodeName(tmp_->path() + QStringLiteral("/none")));
    QCOMPARE(readSimulatorFolder(), QString());
    qputenv("WINEPREFIX", "");
    // Set but empty names no prefix at all: never the root, never ~/.wine.
    QCOMPARE(wine::prefixPath(), QString());
    QCOMPARE(readSimulatorFolder(), QString());
    // With no prefix, C: stands for the file system root, and that root is the single drive left.
    QCOMPARE(driveRoot(QStringLiteral("C:")), QStringLiteral("/"));
    QCOMPARE(drives().size(), 1);
}

void TestRegistry::systemRegThatIsNoRegularFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to /dev/zero") << "zero";
    QTest::newRow("folder") << "folder";
    QTest::newRow("link to a good file") << "link";
}

// Only a regular file, links followed, is read: a FIFO would block start-up
// for ever and a device never end. A regression hangs; the alarm fails it.
void TestRegistry::systemRegThatIsNoRegularFile() {
    QFETCH(QString, kind);
    const QByteArray reg = QFile::encodeName(prefix_ + QStringLiteral("/system.reg"));
    // Lies outside the prefix and uses the plain key, so the "link" row passes only if the link is
    // followed and the search gets past the absent 32-bit key.
    const QByteArray good = QFile::encodeName(tmp_->path() + QStringLiteral("/good.reg"));
    QVERIFY(testsupport::writeFile(
        QFile::decodeName(good),
        regFile(section("Software\\\\Microsoft\\\\DirectPlay\\\\Applications\\\\Flight "
                        "Simulator 2002",
                        "\"Path\"=\"C:\\\\Games\\\\\"\n"))));
    // Works because makePrefix() creates no system.reg: mkfifo() and symlink() fail if the name is
    // already taken.
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(reg.constData(), 0644), 0);
    else if (kind == QLatin1String("zero"))
        QCOMPARE(::symlink("/dev/zero", reg.constData()), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(QFile::decodeName(reg)));
    else
        QCOMPARE(::symlink(good.constData(), reg.constData()), 0);
    ::alarm(30);
    // If this call hangs, SIGALRM ends the process after 30 seconds. The alarm is cancelled right
    // after the call, so it cannot go off during a later test.
    const QString got = readSimulatorFolder();
    ::alarm(0);
    // Games is not created in the prefix, so its name comes back as written in the registry.
    QCOMPARE(got, kind == QLatin1String("link") ? prefix_ + QStringLiteral("/drive_c/Games")
                                                : QString());
}

// Placeholders are needed because data functions run before init(), when the temporary folder of
// the row does not exist yet.
void TestRegistry::mapWindowsPath_data() {
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<QString>("expected"); // "@" stands for the prefix, "~" for the temp folder

    const QString fs = QStringLiteral("@/drive_c/Program Files/Microsoft Games/fs2002");
    QTest::newRow("as written by the installer")
        << "C:\\Program Files\\Microsoft Games\\FS2002\\" << fs;
    QTest::newRow("any case") << "c:\\PROGRAM FILES\\microsoft GAMES\\Fs2002" << fs;
    // Both kinds of slash separate, and a doubled one adds no empty component.
    QTest::newRow("forward slashes and doubled separators")
        << "C:/Program Files//Microsoft Games\\FS2002" << fs;
    QTest::newRow("drive root") << "C:\\"
                                << "@/drive_c";
    // Without a backslash this still means the root of the drive.
    QTest::newRow("drive alone") << "C:"
                                 << "@/drive_c";
    // The lookup on disk applies as far as folders exist: "program files" takes its spelling from
    // disk, and from "Missing" on the text is kept.
    QTest::newRow("missing part kept as written") << "C:\\program files\\Missing\\Sub\\"
                                                  << "@/drive_c/Program Files/Missing/Sub";
    // The result must remain a single slash; removing trailing separators without care would leave
    // it empty, which means unmapped.
    QTest::newRow("drive at the Linux root") << "Z:\\"
                                             << "/";
    // The root comes from the link's absolute target, and below it DATA is still matched to data
    // on disk.
    QTest::newRow("absolute link") << "e:\\DATA\\"
                                   << "~/elsewhere/data";
    // The link's relative target is resolved from dosdevices, so ../no-such-drive lands directly
    // in the prefix even though nothing is there.
    QTest::newRow("link to nothing") << "F:\\x"
                                     << "@/no-such-drive/x";
    QTest::newRow("unknown drive") << "D:\\FS2002"
                                   << "";
    QTest::newRow("UNC") << "\\\\server\\share\\FS2002"
                         << "";
    QTest::newRow("no drive letter") << "Program Files\\FS2002"
                                     << "";
    QTest::newRow("not a letter") << "1:\\x"
                                  << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestRegistry::mapWindowsPath() {
    QFETCH(QString, windowsPath);
    QFETCH(QString, expected);
    // Here "~" is this table's own mark for the temporary folder, not the home folder.
    expected.replace(QLatin1Char('@'), prefix_).replace(QLatin1Char('~'), tmp_->path());
    QCOMPARE(wine::mapWindowsPath(prefix_, windowsPath), expected);
}

void TestRegistry::drivesOfThePrefix() {
    const QList<Drive> list = drives();
    QStringList names, roots;
    for (const Drive& d : list)
        names << d.name, roots << d.root;
    // Letters come in order and the Linux root comes last. F: is absent because its link leads
    // nowhere.
    QCOMPARE(names, (QStringList{"C:", "E:", "Z:", "/"}));
    QCOMPARE(roots, (QStringList{prefix_ + "/drive_c", tmp_->path() + "/elsewhere", "/", "/"}));
    QCOMPARE(driveRoot(QStringLiteral("c:")), prefix_ + QStringLiteral("/drive_c"));
    QCOMPARE(driveRoot(QStringLiteral("Z:")), QStringLiteral("/"));
    QCOMPARE(driveRoot(QStringLiteral("F:")), QString()); // leads nowhere
    QCOMPARE(driveRoot(QStringLiteral("D:")), QString());
    // The root entry is looked up by its own name, like a drive letter.
    QCOMPARE(driveRoot(QStringLiteral("/")), QStringLiteral("/"));
    // This path also lies below Z:, whose root is "/". The drive with the more specific root has
    // to win.
    QCOMPARE(driveOf(prefix_ + QStringLiteral("/drive_c/Program Files")), QStringLiteral("C:"));
    QCOMPARE(driveOf(prefix_ + QStringLiteral("/drive_c")), QStringLiteral("C:"));
    // Shares its leading characters with the C: root but is a different folder, so roots must
    // match up to a separator. It falls to Z:, which is preferred to the equal root named "/".
    QCOMPARE(driveOf(prefix_ + QStringLiteral("/drive_cx")), QStringLiteral("Z:"));
    QCOMPARE(driveOf(tmp_->path() + QStringLiteral("/elsewhere/data")), QStringLiteral("E:"));
}

void TestRegistry::drivesWithoutPrefix() {
    qputenv("WINEPREFIX", QFile::encodeName(tmp_->path() + QStringLiteral("/none")));
    QCOMPARE(drives().size(), 1);
    QCOMPARE(drives().front().name, QStringLiteral("/"));
    // C: is still answered, though the only drive listed is named "/"; other letters, such as D:
    // below, give nothing.
    QCOMPARE(driveRoot(QStringLiteral("C:")), QStringLiteral("/"));
    QCOMPARE(driveRoot(QStringLiteral("D:")), QString());
    QCOMPARE(driveOf(QStringLiteral("/usr/share")), QStringLiteral("/"));
}

// Runs with a core application only, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
