/*
 * Tests the decisions made at startup: which Wine prefix is used, which folder the program keeps
 * its data in, and how the C allocator treats large blocks. The prefix and folder tests are mostly
 * tables whose rows describe a small file tree and the expected choice; each run builds its tree
 * in a fresh temporary folder that stands in for the home or root folder. makeTree() plants the
 * prefixes and given() turns table cells into paths or absent values. The prefix tests are built
 * only outside Windows, and the allocator test does its work only with glibc and without ASan.
 */
#include "platform/core/Drives.h"
#include "platform/core/Prefixes.h"
#include "platform/core/Process.h"
#include "platform/core/ProgramFolder.h"
#include "platform/core/Registry.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#ifndef _WIN32
#include <unistd.h>
#endif
// The C library's allocator (ASan brings one of its own).
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#endif

using namespace platform;

namespace {

#ifndef _WIN32
const QByteArray kRegHeader = "WINE REGISTRY Version 2\n;; All keys relative to "
                              "REGISTRY\\\\Machine\n\n#arch=win64\n\n";
// Backslashes are escaped twice, once for C++ and once for the registry file, so the file holds
// "C:\\FS2002\\" and the value means C:\FS2002\.
const QByteArray kSimulatorKey =
    "[Software\\\\Wow6432Node\\\\Microsoft\\\\DirectPlay\\\\Applications\\\\Flight Simulator "
    "2002] 1797893850\n#time=1dd919ea83676e6\n\"Path\"=\"C:\\\\FS2002\\\\\"\n";

// "+path" is a prefix whose registry records the simulator, "-path" one
// whose registry does not, "path/" a bare folder; paths under `home`.
void makeTree(const QString& home, const QStringList& tree) {
    using testsupport::requireSetUp;
    for (const QString& entry : tree) {
        // Dropping the first character removes the + or - marker. A bare folder has no marker, so
        // its branch uses the whole entry and leaves before this path is used.
        const QString path = home + QLatin1Char('/') + entry.mid(1);
        if (entry.endsWith(QLatin1Char('/'))) {
            requireSetUp(QDir().mkpath(home + QLatin1Char('/') + entry), entry);
            continue;
        }
        // Both kinds of prefix get the same folders and differ only in the registry key, so a test
        // that tells them apart does so by the registry. The order matters: dosdevices must exist
        // before the link is made in it. The link is relative, so c: leads to the drive_c of its
        // own prefix.
        requireSetUp(
            testsupport::writeFile(path + QStringLiteral("/system.reg"),
                                   kRegHeader +
                                       (entry.startsWith(QLatin1Char('+')) ? kSimulatorKey : "")) &&
                QDir().mkpath(path + QStringLiteral("/drive_c/FS2002")) &&
                QDir().mkpath(path + QStringLiteral("/dosdevices")) &&
                QFile::link(QStringLiteral("../drive_c"), path + QStringLiteral("/dosdevices/c:")),
            path);
    }
}
#endif

// A table's "~/x" is x under the fake home, "-" not given at all.
std::optional<QString> given(const QString& home, const QString& cell) {
    // Absent and empty are kept apart: "-" gives nullopt, while "" gives an empty string, which
    // the row with an empty WINEPREFIX depends on.
    if (cell == QLatin1String("-"))
        return std::nullopt;
    return cell.startsWith(QLatin1Char('~')) ? home + cell.mid(1) : cell;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
#ifndef _WIN32 // Wine prefixes are chosen only where Brimstow reads one
    void choosePrefix_data();
    void choosePrefix();
    void chosenPrefixGivesRegistryAndDrives();
    void searchOrderIsWhatHelpLists();
#endif
    void programFolder_data();
    void programFolder();
    void installersUninstallerMarksTheInstalledFolder();
    void largeBlocksStayTheirOwnAfterALargerOneIsFreed();
};

#ifndef _WIN32
// In the last two columns, named is true when the path came from --prefix or WINEPREFIX rather
// than from the search, and usable is true when the chosen path holds a prefix with a system.reg,
// whether or not the simulator is recorded there.
void TestStartup::choosePrefix_data() {
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("option");   // --prefix
    QTest::addColumn<QString>("variable"); // WINEPREFIX
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("usable");

    const QString steam = QStringLiteral(".steam/steam/steamapps/compatdata/");
    const QStringList places = {
        QStringLiteral(".local/share/wineprefixes/fs"),
        QStringLiteral(".PlayOnLinux/wineprefix/FS2002"),
        QStringLiteral(".local/share/bottles/bottles/Flight"),
        QStringLiteral(".var/app/com.usebottles.bottles/data/bottles/bottles/Flight"),
        QStringLiteral("Games/fs2002"),
        steam + QStringLiteral("2002/pfx"),
        QStringLiteral(".local/share/Steam/steamapps/compatdata/2002/pfx"),
        QStringLiteral(".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/"
                       "compatdata/2002/pfx"),
    };
    // One row for each place: ~/.wine exists but lacks the key, so the search has to go on and
    // reach the single prefix that records the simulator.
    for (const QString& place : places)
        QTest::addRow("found in %s", qPrintable(place))
            << QStringList{QStringLiteral("-.wine"), QLatin1Char('+') + place} << "-"
            << "-"
            << "~/" + place << false << true;

    QTest::newRow("~/.wine records it: nothing else searched")
        << QStringList{QStringLiteral("+.wine"), "+" + places[0]} << "-"
        << "-"
        << "~/.wine" << false << true;
    QTest::newRow("no ~/.wine at all") << QStringList{"+" + places[1]} << "-"
                                       << "-"
                                       << "~/" + places[1] << false << true;
    // Prefix a lacks the key, and c has it but comes after b, so the first match by name wins.
    QTest::newRow("the second of several holds the key")
        << QStringList{QStringLiteral("-.local/share/wineprefixes/a"),
                       QStringLiteral("+.local/share/wineprefixes/b"),
                       QStringLiteral("+.local/share/wineprefixes/c")}
        << "-"
        << "-"
        << "~/.local/share/wineprefixes/b" << false << true;
    // Games is planted first but searched later than bottles, so the order of places decides
    // before the names do.
    QTest::newRow("entries by name, places in order")
        << QStringList{QStringLiteral("+Games/zz"), QStringLiteral("+Games/Zz"),
                       QStringLiteral("+.local/share/bottles/bottles/b")}
        << "-"
        << "-"
        << "~/.local/share/bottles/bottles/b" << false << true;
    // Upper case sorts before lower case here, so Zz comes ahead of zz whatever order the file
    // system lists them in.
    QTest::newRow("Lutris entries by name")
        << QStringList{QStringLiteral("+Games/zz"), QStringLiteral("+Games/Zz")} << "-"
        << "-"
        << "~/Games/Zz" << false << true;
    // Three decoys come before the match: a hidden prefix, compatdata/1 with its registry directly
    // inside instead of under pfx, and compatdata/2 with no pfx at all. Only compatdata/3/pfx
    // counts.
    QTest::newRow("hidden entries and compatdata without pfx passed over")
        << QStringList{QStringLiteral("+.local/share/wineprefixes/.old"), "+" + steam + "1",
                       steam + "2/", "+" + steam + "3/pfx"}
        << "-"
        << "-"
        << "~/" + steam + "3/pfx" << false << true;
    // The fallback is still usable, because ~/.wine has a system.reg even though the simulator is
    // not in it.
    QTest::newRow("none records it: ~/.wine")
        << QStringList{QStringLiteral("-.wine"), "-" + places[0]} << "-"
        << "-"
        << "~/.wine" << false << true;
    // The same path is returned when nothing exists, but marked unusable.
    QTest::newRow("empty home: ~/.wine") << QStringList{} << "-"
                                         << "-"
                                         << "~/.wine" << false << false;

    // The named prefix does not record the simulator while another one does; naming it still
    // settles the choice.
    QTest::newRow("--prefix: nothing else searched")
        << QStringList{QStringLiteral("-mine"), "+" + places[0]} << "~/mine"
        << "-"
        << "~/mine" << true << true;
    QTest::newRow("--prefix wins over WINEPREFIX")
        << QStringList{QStringLiteral("-a"), QStringLiteral("-b")} << "~/a"
        << "~/b"
        << "~/a" << true << true;
    // The folder given has no system.reg of its own, so the choice moves down to the pfx inside
    // it.
    QTest::newRow("--prefix a compatdata folder without pfx")
        << QStringList{"+" + steam + "2002/pfx"} << "~/" + steam + "2002"
        << "-"
        << "~/" + steam + "2002/pfx" << true << true;
    // A named path that fails is reported as it stands, with no fallback to the good ~/.wine.
    QTest::newRow("--prefix that does not exist")
        << QStringList{QStringLiteral("+.wine")} << "~/gone"
        << "-"
        << "~/gone" << true << false;
    QTest::newRow("--prefix without system.reg")
        << QStringList{QStringLiteral("empty/"), "+" + places[0]} << "~/empty"
        << "-"
        << "~/empty" << true << false;
    QTest::newRow("WINEPREFIX: nothing else searched")
        << QStringList{QStringLiteral("-mine"), QStringLiteral("+.wine")} << "-"
        << "~/mine"
        << "~/mine" << true << true;
    QTest::newRow("WINEPREFIX a compatdata folder without pfx")
        << QStringList{"+" + steam + "2002/pfx"} << "-"
        << "~/" + steam + "2002"
        << "~/" + steam + "2002/pfx" << true << true;
    // A variable that is set but empty counts as named. The result is an empty, unusable path, not
    // the ~/.wine that the search would have found.
    QTest::newRow("WINEPREFIX set but empty")
        << QStringList{QStringLiteral("+.wine"), "+" + places[0]} << "-"
        << ""
        << "" << true << false;
}

void TestStartup::choosePrefix() {
    QFETCH(QStringList, tree);
    QFETCH(QString, option);
    QFETCH(QString, variable);
    QFETCH(QString, expected);
    QFETCH(bool, named);
    QFETCH(bool, usable);

    QTemporaryDir dir;
    const QString home = dir.path();
    makeTree(home, tree);
    // The option, the variable and the home folder are passed in as values, so rows need not
    // change the process environment.
    const wine::PrefixChoice choice =
        wine::choosePrefix({given(home, option), given(home, variable), home});
    QCOMPARE(choice.path, given(home, expected).value_or(QString()));
    QCOMPARE(choice.named, named);
    QCOMPARE(choice.usable, usable);
}

void TestStartup::chosenPrefixGivesRegistryAndDrives() {
    QTemporaryDir dir;
    const QString home = dir.path();
    makeTree(home, {QStringLiteral("+.PlayOnLinux/wineprefix/FS")});
    // The environment names another folder, while choosePrefix() below is told that no variable
    // was given. The registry and drive lookups must therefore follow usePrefix(), not WINEPREFIX.
    // The variable stays set for the rest of the process.
    qputenv("WINEPREFIX", QFile::encodeName(home + QStringLiteral("/elsewhere")));
    const QString prefix = home + QStringLiteral("/.PlayOnLinux/wineprefix/FS");
    wine::usePrefix(wine::choosePrefix({std::nullopt, std::nullopt, home}).path);
    QCOMPARE(wine::prefixPath(), prefix);
    QCOMPARE(readSimulatorFolder(), prefix + QStringLiteral("/drive_c/FS2002"));
    QCOMPARE(driveRoot(QStringLiteral("C:")), prefix + QStringLiteral("/drive_c"));
    QCOMPARE(drives().size(), 2); // C: and the root
}

void TestStartup::searchOrderIsWhatHelpLists() {
    // --help prints prefixPlaces(); the search must walk the same list.
    QTemporaryDir dir;
    const QString home = dir.path();
    QStringList expected;
    for (const wine::PrefixPlace& place : wine::prefixPlaces()) {
        QString path = place.pattern.mid(2);
        path.replace(QLatin1Char('*'), QStringLiteral("x"));
        // The marker is - because candidates have to be listed whether or not they record the
        // simulator.
        makeTree(home, {QLatin1Char('-') + path});
        expected.append(home + QLatin1Char('/') + path);
    }
    QCOMPARE(wine::candidatePrefixes(home), expected);
}

#endif

void TestStartup::programFolder_data() {
    QTest::addColumn<QString>("executable"); // "~/x" under the test's folder
    QTest::addColumn<QString>("installedBin");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("portable");

    QTest::newRow("portable copy in a writable folder") << "~/copy"
                                                        << "~/usr/bin" << false << true;
    QTest::newRow("the folder it was installed to") << "~/usr/bin"
                                                    << "~/usr/bin" << false << false;
#ifndef _WIN32 // folder links, permission bits and /proc
    // The path differs from the installed one as text, so the link has to be resolved for the two
    // to match.
    QTest::newRow("installed folder reached by a link") << "~/link-to-bin"
                                                        << "~/usr/bin" << false << false;
    QTest::newRow("folder without write permission") << "~/copy"
                                                     << "~/usr/bin" << true << false;
    // Even root cannot create files in /proc, so this row also covers an unwritable folder where
    // the permission row is skipped.
    QTest::newRow("folder no one can write") << "/proc"
                                             << "~/usr/bin" << false << false;
#endif
}

void TestStartup::programFolder() {
    QFETCH(QString, executable);
    QFETCH(QString, installedBin);
    QFETCH(bool, readOnly);
    QFETCH(bool, portable);

    QTemporaryDir dir;
    const QString root = dir.path();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/usr/bin")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/copy")));
    // Native paths, as the program has them.
    const QString exe = QDir::toNativeSeparators(given(root, executable).value());
#ifndef _WIN32
    QVERIFY(QFile::link(root + QStringLiteral("/usr/bin"), root + QStringLiteral("/link-to-bin")));
    if (readOnly) {
        if (::geteuid() == 0)
            QSKIP("root writes to folders without write permission");
        // Read and execute remain, so the folder can still be entered and listed by the check for
        // leftovers below.
        QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner));
    }
#else
    Q_UNUSED(readOnly);
#endif
    // Neither this folder nor its parent is created here, so finding it afterwards shows that
    // chooseProgramFolder() made it.
    const QString data = QDir::toNativeSeparators(root + QStringLiteral("/data/Brimstow"));

    const QString chosen = chooseProgramFolder(exe, given(root, installedBin).value(), data);
    QCOMPARE(chosen, portable ? exe : data);
    // The data folder must appear exactly when it was chosen; a portable copy leaves none behind.
    QCOMPARE(QFileInfo(data).isDir(), !portable);
    // Every folder except /proc starts out empty, so any entry left in it would come from the test
    // for write access. Hidden files are counted too.
    QCOMPARE(QDir(exe).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty(),
             exe != QLatin1String("/proc")); // the trial file is gone again
    // Gives the owner write permission back before the temporary folder is removed.
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A per-user installation on Windows is a folder the user can write: the
// uninstaller beside the executable tells it from a portable copy.
void TestStartup::installersUninstallerMarksTheInstalledFolder() {
    QTemporaryDir dir;
    const QString folder = QDir::toNativeSeparators(dir.path());
    // Only a path to compare with; nothing is read from or written to it.
    const QString built = QDir::toNativeSeparators(QStringLiteral("/usr/bin"));
    QCOMPARE(installedFolder(folder, built), built);
    QVERIFY(testsupport::writeFile(dir.path() + QLatin1Char('/') + kUninstaller, "MZ"));
#ifdef _WIN32
    QCOMPARE(installedFolder(folder, built), folder);
    const QString data = QDir::toNativeSeparators(dir.path() + QStringLiteral("/data/Brimstow"));
    // The folder is writable, yet the data folder is chosen, because the uninstaller made
    // installedFolder() return the executable's own folder.
    QCOMPARE(chooseProgramFolder(folder, installedFolder(folder, built), data), data);
#else
    QCOMPARE(installedFolder(folder, built), built); // Linux installs by package, into built
#endif
}

// Without the held thresholds, freeing the 8 MB block would raise the size
// from which a block gets a mapping of its own to 8 MB: the 1 MB block after
// it would come from the pools, and stay there once freed.
void TestStartup::largeBlocksStayTheirOwnAfterALargerOneIsFreed() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    process::holdAllocatorThresholds();
    // volatile: the compiler may drop an allocation it sees freed unused.
    char* volatile block = static_cast<char*>(std::malloc(8 << 20));
    QVERIFY(block);
    std::memset(block, 1, 4096);
    std::free(block);

    // hblks counts the blocks that have a mapping of their own. It is read after the 8 MB block is
    // freed, so the 1 MB block must raise it by exactly one and its release must bring it back.
    const size_t mapped = mallinfo2().hblks;
    block = static_cast<char*>(std::malloc(1 << 20));
    QVERIFY(block);
    std::memset(block, 1, 4096);
    QCOMPARE(mallinfo2().hblks, mapped + 1);
    std::free(block);
    QCOMPARE(mallinfo2().hblks, mapped);
#else
    QSKIP("The C library's allocator only");
#endif
}

// Provides a main() with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
