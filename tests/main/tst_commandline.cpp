/*
 * Checks the command line in two ways: by starting the built executable and comparing its exit
 * code and texts, and by calling the parser, the option declarations and the start-up functions
 * inside the test process. Some tests change the environment of the test process itself, and those
 * changes remain for the tests that run after them. The last test runs a copy of the executable
 * from a folder of its own to see where its report lands. Rows and tests about Wine prefixes are
 * built only outside Windows.
 */
#include "console/Options.h"
#include "main/CommandLine.h"
#include "main/Startup.h"
#include "platform/core/ProgramFolder.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// What one run left behind. The default, -1 with empty texts, is what runBrimstow returns when the
// program could not be started or crashed, so a comparison with a real exit code then fails.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// The built executable, with no display: what it is asked here must not
// need one.
Run runBrimstow(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A platform set for the test run, such as offscreen, would let a graphical start succeed
    // without a display and hide that the program had asked for one.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(BRIMSTOW_EXE), arguments);
    // -1 waits without a time limit. An exit code other than 0 still counts as a normal exit, so
    // usage errors reach the caller with their texts.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return {};
    Run run{process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
#ifdef _WIN32
    // Text goes out in the C runtime's text mode: each line ends in CR LF.
    run.out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    run.err.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
    return run;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void helpAndVersion_data();
    void helpAndVersion();
    void helpNamesTheDataFolderInUse();
    void usageErrors_data();
    void usageErrors();
    void everyOptionFromItsDeclaration();
    void windowOrNot_data();
    void windowOrNot();
#ifndef _WIN32
    void namedPrefixNotThere_data();
    void namedPrefixNotThere();
#endif
    void programFolderIsTheExecutablesOwn_data();
    void programFolderIsTheExecutablesOwn();
};

void TestCommandLine::helpAndVersion_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("help");
    // True expects the help text, false the single version line.
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << true;
    QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << true;
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << false;
#ifndef _WIN32 // Wine prefixes are Linux's
    // The version must be printed whatever the prefix before it says, and nothing may be said
    // about that prefix.
    QTest::newRow("-v after a prefix")
        << QStringList{QStringLiteral("--prefix"), QStringLiteral("/x"), QStringLiteral("-v")}
        << false;
#endif
    // A command in front of --help does not change the answer: the same general usage line is
    // expected.
    QTest::newRow("help of a command")
        << QStringList{QStringLiteral("scan"), QStringLiteral("--help")} << true;
}

void TestCommandLine::helpAndVersion() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, help);
    const Run run = runBrimstow(arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    if (!help) {
        // The version project(VERSION) gives, as every other place shows it.
        QCOMPARE(run.out, QStringLiteral("Brimstow " BRIMSTOW_VERSION "\n"));
        return;
    }
    QVERIFY(run.out.startsWith(
        QStringLiteral("Usage: brimstow [scan|find|clean|restore] [options]\n")));
#ifdef _WIN32
    for (const char* expected : {"-h, --help", "-v, --version", "scan", "--dry-run", "%APPDATA%"})
        QVERIFY2(run.out.contains(QLatin1String(expected)), expected);
    // Windows has no Wine prefixes, so its help must not offer the option.
    QVERIFY(!run.out.contains(QLatin1String("--prefix")));
#else
    for (const char* expected :
         {"-h, --help", "-v, --version", "--prefix DIR", "scan", "--dry-run",
          "~/.PlayOnLinux/wineprefix/*", "steamapps/compatdata/*/pfx", "~/.local/share/Brimstow"})
        QVERIFY2(run.out.contains(QLatin1String(expected)), expected);
    // The search order as the help lists it.
    QVERIFY(run.out.indexOf(QLatin1String("wineprefixes/*")) <
            run.out.indexOf(QLatin1String("~/Games/*")));
#endif
}

// The help names the per-user data folder as a user of this system writes
// it, and that is the folder start-up takes.
void TestCommandLine::helpNamesTheDataFolderInUse() {
    const Run run = runBrimstow({QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
#ifdef _WIN32
    // Three spellings are in play: the one the help must show, the other system's, which must not
    // appear, and the real path that the shown one stands for.
    const QString shown = QStringLiteral("%APPDATA%\\Brimstow");
    const QString other = QStringLiteral("~/.local/share");
    const QString written = qEnvironmentVariable("APPDATA") + QStringLiteral("\\Brimstow");
#else
    const QString shown = QStringLiteral("~/.local/share/Brimstow");
    const QString other = QStringLiteral("%APPDATA%");
    qunsetenv("XDG_DATA_HOME"); // its default, as the help names it
    const QString written = QDir::homePath() + QStringLiteral("/.local/share/Brimstow");
#endif
    QVERIFY2(run.out.contains(u'(' + shown + u')'), qPrintable(run.out));
    QVERIFY2(!run.out.contains(other), qPrintable(run.out));
    // The expected path ends in the program's name, while the test runs under its own. The name is
    // changed for this one call and put back before QCOMPARE, which leaves the function on a
    // failure.
    const QString testName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Brimstow"));
    const QString used = platform::dataFolder();
    QCoreApplication::setApplicationName(testName);
    // APPDATA is written with backslashes, while Qt's paths use forward slashes. On Linux the
    // conversion changes nothing.
    QCOMPARE(QDir::toNativeSeparators(used), written);
}

// The error column holds only the part that differs; usageErrors() adds the "brimstow: " in front
// and the usage line behind it.
void TestCommandLine::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown option") << QStringList{"--bogus"} << "Unknown option 'bogus'.";
    // A wrong option wins over --version, so a typing mistake does not end in exit code 0.
    QTest::newRow("unknown option beside --version")
        << QStringList{"--version", "-x"} << "Unknown option 'x'.";
    QTest::newRow("missing value") << QStringList{"--sim"} << "Missing value after '--sim'.";
    // In the same way, a stray argument wins over -h.
    QTest::newRow("stray argument")
        << QStringList{"-h", "fs2002"} << "unexpected argument 'fs2002'";
    // Each names only the commands that take the option.
    QTest::newRow("clean's option without a command")
        << QStringList{"--dry-run"} << "--dry-run goes with the command clean";
    QTest::newRow("find's option without a command")
        << QStringList{"--write"} << "--write goes with the command find";
    QTest::newRow("an option of two commands without one")
        << QStringList{"--json"} << "--json goes with a command: scan, find or restore";
    // The value is given so that the missing command, not a missing value, is what gets reported.
    QTest::newRow("an option of every command without one")
        << QStringList{"--sim", "/tmp"}
        << "--sim goes with a command: scan, find, clean or restore";
}

void TestCommandLine::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const Run run = runBrimstow(arguments);
    QCOMPARE(run.exitCode, cli::kExitUsage);
    // Nothing may go to standard output on a usage error, so that a caller reading it as a result
    // gets none.
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err,
             "brimstow: " + error +
                 "\nUsage: brimstow [scan|find|clean|restore] [options]. Try 'brimstow --help'.\n");
}

// Each declared option is in --help, marked with the commands that take it
// when not all do, and every other command refuses it by name.
void TestCommandLine::everyOptionFromItsDeclaration() {
    // The parser expects the program's name as the first item, as in argv, so it is put there by
    // hand here and below.
    cli::CommandLine help;
    QVERIFY(help.parse({QStringLiteral("brimstow"), QStringLiteral("--help")}));
    const QString helpText = help.helpText();
    for (const console::Option& option : console::options()) {
        const QString dashed = QStringLiteral("--") + option.name();
        QVERIFY2(helpText.contains(dashed), qPrintable(dashed));
        // True for an option that some commands take but not all. The lists are compared item by
        // item, so an option declared for all commands must name them in the order of
        // commandNames().
        const bool some = !option.window && option.commands != console::commandNames();
        if (some)
            QVERIFY2(helpText.contains(option.commands.join(QStringLiteral(", ")) + u':'),
                     qPrintable(dashed));
        for (const QString& command : console::commandNames()) {
            QStringList arguments{QStringLiteral("brimstow"), command, dashed};
            // An option with a value fails to parse without one; the same path serves here for
            // every kind of value.
            if (!option.valueName.isEmpty())
                arguments << QStringLiteral("/tmp");
            cli::CommandLine line;
            // Parsing accepts each option with each command. Whether they go together is decided
            // afterwards by refusal(), so a parse failure here is an error of its own.
            QVERIFY2(line.parse(arguments), qPrintable(arguments.join(u' ')));
            const QString refused = console::refusal(line.parser(), command);
            // A command that takes the option may still be refused for another reason, so only the
            // "is not" answer is ruled out. For the others the whole sentence must match, such as
            // "--dry-run is not an option of scan".
            if (option.commands.contains(command))
                QVERIFY2(!refused.startsWith(dashed + QStringLiteral(" is not")),
                         qPrintable(refused));
            else
                QCOMPARE(refused, dashed + QStringLiteral(" is not an option of ") + command);
        }
    }
}

void TestCommandLine::windowOrNot_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("noWindow");
    QTest::newRow("nothing") << QStringList{} << false;
    // Options meant for Qt must pass the parser without an error and must not be taken for a
    // reason to run without a window.
    QTest::newRow("toolkit options")
        << QStringList{"-platform", "offscreen", "-style=fusion", "--reverse"} << false;
#ifdef _WIN32
    QTest::newRow("help") << QStringList{"-platform", "windows", "--help"} << true;
    QTest::newRow("a command") << QStringList{"find", "--json"} << true;
#else
    // The word after --prefix is its value even when it looks like an option, so this asks for no
    // help and the window opens.
    QTest::newRow("prefix whose value looks like help") << QStringList{"--prefix", "-h"} << false;
    QTest::newRow("prefix whose value looks like a command")
        << QStringList{"--prefix", "scan"} << false;
    // Here --prefix has used up /p, so --help counts as an option of its own.
    QTest::newRow("help") << QStringList{"-platform", "xcb", "--prefix", "/p", "--help"} << true;
    QTest::newRow("a command") << QStringList{"--prefix", "/p", "find", "--json"} << true;
#endif
}

void TestCommandLine::windowOrNot() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, noWindow);
    cli::CommandLine commandLine;
    QVERIFY(commandLine.parse(QStringList{QStringLiteral("brimstow")} + arguments));
    // The answer depends on the arguments alone and comes after parse(), before any window is
    // made.
    QCOMPARE(commandLine.needsNoWindow(), noWindow);
}

#ifndef _WIN32
void TestCommandLine::namedPrefixNotThere_data() {
    QTest::addColumn<QString>("option"); // "-" for none
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("said"); // "@" stands for the test's folder
    QTest::newRow("--prefix gone") << "@/gone"
                                   << "-"
                                   << "brimstow: no Wine prefix at @/gone";
    QTest::newRow("WINEPREFIX gone") << "-"
                                     << "@/gone"
                                     << "brimstow: no Wine prefix at @/gone";
    // Set but empty is not the same as unset: it counts as a named prefix and is reported, while
    // the unset variable in the last row is not.
    QTest::newRow("WINEPREFIX empty")
        << "-"
        << ""
        << "brimstow: no Wine prefix at \"\" (WINEPREFIX is set but empty)";
    // The folder exists, but system.reg lies only in its subfolder "real", and that does not make
    // the folder itself a prefix.
    QTest::newRow("folder without system.reg") << "@"
                                               << "-"
                                               << "brimstow: no Wine prefix at @";
    QTest::newRow("a real prefix") << "@/real"
                                   << "-"
                                   << "";
    // An empty text means no complaint. Finding no prefix is an error only when one was named.
    QTest::newRow("nothing named, nothing found") << "-"
                                                  << "-"
                                                  << "";
}

void TestCommandLine::namedPrefixNotThere() {
    QFETCH(QString, option);
    QFETCH(QString, variable);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/real")));
    // Opening the file for writing creates it. It stays empty, as its presence is enough for the
    // folder to pass as a prefix.
    QFile reg(dir.path() + QStringLiteral("/real/system.reg"));
    QVERIFY(reg.open(QIODevice::WriteOnly));
    // The search below the home folder must not meet prefixes of the user who runs the tests, or
    // the row that finds nothing would depend on the machine.
    qputenv("HOME", QFile::encodeName(dir.path()));
    if (variable == QLatin1String("-"))
        qunsetenv("WINEPREFIX");
    else
        qputenv("WINEPREFIX", QFile::encodeName(variable.replace(QLatin1Char('@'), dir.path())));
    // std::nullopt stands for a command line without --prefix, which leaves the choice to
    // WINEPREFIX and the search.
    const std::optional<QString> named =
        option == QLatin1String("-") ? std::nullopt
                                     : std::optional(option.replace(QLatin1Char('@'), dir.path()));
    // The answer is the error text itself, with "@" replaced in the expected one just as in the
    // input.
    QCOMPARE(startup::choosePrefix(named), said.replace(QLatin1Char('@'), dir.path()));
}
#endif

void TestCommandLine::programFolderIsTheExecutablesOwn_data() {
    QTest::addColumn<QByteArray>("folder"); // the name's bytes
    QTest::newRow("plain name") << QByteArray("Brimstow");
    // The accented letters take two bytes each in UTF-8, so a path passed through the wrong
    // encoding would name another folder.
    QTest::newRow("UTF-8 name with a space")
        << QByteArray("Programme d\xc3\xa9j\xc3\xa0 l\xc3\xa0");
#ifndef _WIN32 // Windows names are UTF-16, never bytes in no encoding
    // In UTF-8 the byte 0xE9 must be followed by two more. Here it ends the name, so a QString
    // cannot carry the name without loss.
    QTest::newRow("name that is not UTF-8") << QByteArray("Programm\xe9");
#endif
}

// The report goes into the folder the executable really lives in, whatever
// bytes its name holds: never the root, the current or the data folder.
#ifdef _WIN32
void TestCommandLine::programFolderIsTheExecutablesOwn() {
    QFETCH(QByteArray, folder);
    QTemporaryDir dir;
    const QString program = dir.path() + QLatin1Char('/') + QString::fromUtf8(folder);
    QVERIFY(QDir().mkpath(program));
    QVERIFY(QFile::copy(QStringLiteral(BRIMSTOW_EXE), program + QStringLiteral("/brimstow.exe")));
    // A small simulator folder: an empty fs2002.exe, an empty GAUGES folder and one panel that
    // names a gauge not found there, which gives find something to report.
    const QString sim = dir.path() + QStringLiteral("/FS2002");
    for (const QString& sub :
         {sim + QStringLiteral("/AIRCRAFT/C172"), sim + QStringLiteral("/GAUGES"),
          dir.path() + QStringLiteral("/home"), dir.path() + QStringLiteral("/data")})
        QVERIFY(QDir().mkpath(sub));
    QFile marker(sim + QStringLiteral("/fs2002.exe"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QFile panel(sim + QStringLiteral("/AIRCRAFT/C172/panel.cfg"));
    QVERIFY(panel.open(QIODevice::WriteOnly));
    panel.write("gauge00=Missing, 1,1\r\n");
    // Closing writes the buffered line to disk, which must happen before the program reads the
    // panel.
    panel.close();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The data folder and the working directory both lie apart from the executable's folder, so a
    // report written to either place is noticed.
    env.insert(QStringLiteral("APPDATA"),
               QDir::toNativeSeparators(dir.path() + QStringLiteral("/data")));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path() + QStringLiteral("/home"));
    process.start(
        program + QStringLiteral("/brimstow.exe"),
        {QStringLiteral("find"), QStringLiteral("--sim"), sim, QStringLiteral("--write")});
    QVERIFY(process.waitForFinished(-1));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    QVERIFY2(QFileInfo::exists(program + QStringLiteral("/MISSINGGAUGES.TXT")),
             process.readAllStandardOutput().constData());
    QCOMPARE(QDir(dir.path() + QStringLiteral("/home")).entryList(QDir::Files), QStringList());
    // Even an empty subfolder counts here, as the program should leave nothing at all in the data
    // folder.
    QCOMPARE(QDir(dir.path() + QStringLiteral("/data"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}
#else
void TestCommandLine::programFolderIsTheExecutablesOwn() {
    QFETCH(QByteArray, folder);
    QTemporaryDir dir;
    // Paths below the program folder are kept as bytes and handed to system calls, because a
    // QString could not hold the third row's name.
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray program = root + '/' + folder;
    QCOMPARE(::mkdir(program.constData(), 0755), 0);
    QFile exe(QStringLiteral(BRIMSTOW_EXE));
    QVERIFY(exe.open(QIODevice::ReadOnly));
    const QByteArray bytes = exe.readAll();
    // Mode 0755 makes the copy executable. The descriptor must be closed before the start, as
    // Linux refuses to run a file that is open for writing.
    const int fd = ::open((program + "/brimstow").constData(), O_WRONLY | O_CREAT, 0755);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
    // Started through a link of a plain name, as a name that is not UTF-8
    // cannot be handed to QProcess; the system still names the real file.
    QCOMPARE(::symlink((program + "/brimstow").constData(), (root + "/run").constData()), 0);
    const QString sim = dir.path() + QStringLiteral("/FS2002");
    for (const QString& sub :
         {sim + QStringLiteral("/AIRCRAFT/C172"), sim + QStringLiteral("/GAUGES"),
          dir.path() + QStringLiteral("/prefix"), dir.path() + QStringLiteral("/home"),
          dir.path() + QStringLiteral("/data")})
        QVERIFY(QDir().mkpath(sub));
    QFile marker(sim + QStringLiteral("/fs2002.exe"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QFile panel(sim + QStringLiteral("/AIRCRAFT/C172/panel.cfg"));
    QVERIFY(panel.open(QIODevice::WriteOnly));
    panel.write("gauge00=Missing, 1,1\r\n");
    panel.close();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This prefix is an empty folder without system.reg. As --sim names the simulator folder
    // directly, the run must still end with 0.
    env.insert(QStringLiteral("WINEPREFIX"), dir.path() + QStringLiteral("/prefix"));
    env.insert(QStringLiteral("HOME"), dir.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path() + QStringLiteral("/home"));
    process.start(
        dir.path() + QStringLiteral("/run"),
        {QStringLiteral("find"), QStringLiteral("--sim"), sim, QStringLiteral("--write")});
    QVERIFY(process.waitForFinished(-1));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    struct stat st;
    // stat() takes the name's bytes as they are, where QFileInfo would need them as a QString.
    QVERIFY2(::stat((program + "/MISSINGGAUGES.TXT").constData(), &st) == 0,
             process.readAllStandardOutput().constData());
    // Both lists are read now but compared only after the cleaning up, since a failing QCOMPARE
    // leaves the function and would skip the removal.
    const QStringList inHome = QDir(dir.path() + QStringLiteral("/home")).entryList(QDir::Files);
    const QStringList inData = QDir(dir.path() + QStringLiteral("/data"))
                                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // A name that is not UTF-8 defeats QTemporaryDir's removal.
    for (const char* file : {"/MISSINGGAUGES.TXT", "/brimstow"})
        ::unlink((program + file).constData());
    ::rmdir(program.constData());
    QCOMPARE(inHome, QStringList());
    QCOMPARE(inData, QStringList());
}
#endif

// A QCoreApplication is enough, as the executable runs in a process of its own and the parser
// needs no window. The .moc include after it is needed because the Q_OBJECT class is declared in a
// source file.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
