#pragma once

// Running the built executable as a user would, on the trees the command
// line's suites share.

#include "engine/GauModule.h"
#include "engine/GaugeLine.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstdio>

#ifdef _WIN32
#include <QElapsedTimer>

#include <windows.h>
#else
#include "../robustness/TreeBuilder.h"

#include <ftw.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace cltest {

struct Run {
    int code = -1;
    QByteArray out, err;
    QString outText() const { return QString::fromUtf8(out); }
    QStringList lines() const { return outText().split(u'\n', Qt::SkipEmptyParts); }
};

// Text goes out in the Windows C runtime's text mode, each line ending in
// CR LF; the checks compare lines.
inline void toLineFeeds(QByteArray& text) {
#ifdef _WIN32
    text.replace("\r\n", "\n");
#else
    (void)text;
#endif
}

// The executable with standard input, output and error as pipes: no
// terminal anywhere. With `input`, standard input is that file instead.
inline Run brimstow(const QStringList& arguments, const QString& input = {}) {
    QProcess process;
    if (!input.isEmpty())
        process.setStandardInputFile(input);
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
    toLineFeeds(run.out);
    toLineFeeds(run.err);
    return run;
}

#ifdef _WIN32
// On Windows a terminal is a console. The test program keeps one of its own,
// wide enough that no line wraps, and the executable attaches to it as to
// the console a command was typed in: standard input and error are that
// console, standard output a pipe (or the console too). `typed` goes in as
// keystrokes once the question is on the screen; `terminal` gets the screen
// as it was then and as it is at the end.
namespace testconsole {

inline constexpr SHORT kColumns = 300;
inline constexpr SHORT kRows = 500;

struct TestConsole {
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE out = INVALID_HANDLE_VALUE;
    bool ok = false;

    TestConsole() {
        // The test's own output stays where the test runner reads it.
        const HANDLE streams[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                                  GetStdHandle(STD_ERROR_HANDLE)};
        FreeConsole();
        if (!AllocConsole())
            return;
        SetStdHandle(STD_INPUT_HANDLE, streams[0]);
        SetStdHandle(STD_OUTPUT_HANDLE, streams[1]);
        SetStdHandle(STD_ERROR_HANDLE, streams[2]);
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
        out =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
        ok = in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
             SetConsoleScreenBufferSize(out, COORD{kColumns, kRows});
    }

    void clear() const {
        DWORD written = 0;
        FillConsoleOutputCharacterW(out, L' ', DWORD(kColumns) * DWORD(kRows), COORD{0, 0},
                                    &written);
        SetConsoleCursorPosition(out, COORD{0, 0});
        FlushConsoleInputBuffer(in);
    }

    // The rows down to the cursor's, each without the blanks that end it;
    // the cursor's row keeps what lies before the cursor (a question's last
    // space).
    QByteArray screen() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        if (!GetConsoleScreenBufferInfo(out, &info))
            return {};
        const int width = info.dwSize.X;
        const int rows = info.dwCursorPosition.Y + 1;
        std::wstring cells(size_t(width) * size_t(rows), L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(out, cells.data(), DWORD(cells.size()), COORD{0, 0}, &read);
        QStringList lines;
        for (int y = 0; y < rows; ++y) {
            const QString row =
                QString::fromWCharArray(cells.data() + size_t(y) * size_t(width), width);
            qsizetype end = row.size();
            while (end > 0 && row.at(end - 1) == u' ')
                --end;
            if (y == info.dwCursorPosition.Y && end < info.dwCursorPosition.X)
                end = info.dwCursorPosition.X;
            lines << row.left(end);
        }
        return lines.join(u'\n').toUtf8() + '\n';
    }

    // Each character as a key pressed and let go; "\n" is Enter, a control
    // character its letter with Ctrl held.
    void type(const QByteArray& typed) const {
        std::vector<INPUT_RECORD> keys;
        for (const char c : typed) {
            const bool enter = c == '\n';
            const bool control = c > 0 && c < 0x20 && !enter;
            for (const BOOL down : {TRUE, FALSE}) {
                INPUT_RECORD key{};
                key.EventType = KEY_EVENT;
                key.Event.KeyEvent.bKeyDown = down;
                key.Event.KeyEvent.wRepeatCount = 1;
                key.Event.KeyEvent.wVirtualKeyCode =
                    enter ? VK_RETURN : WORD(control ? '@' + c : QChar::toUpper(char16_t(c)));
                key.Event.KeyEvent.uChar.UnicodeChar = enter ? L'\r' : WCHAR(c);
                key.Event.KeyEvent.dwControlKeyState = control ? LEFT_CTRL_PRESSED : 0;
                keys.push_back(key);
            }
        }
        DWORD written = 0;
        WriteConsoleInputW(in, keys.data(), DWORD(keys.size()), &written);
    }
};

// `argument` as the command line's parser reads it back whole.
inline QString quoted(const QString& argument) {
    QString text = QStringLiteral("\"");
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        text += QString(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\') + c;
        backslashes = 0;
    }
    return text + QString(backslashes * 2, u'\\') + u'"';
}

} // namespace testconsole

inline Run onTerminal(const QStringList& arguments, const QByteArray& typed, QByteArray* terminal,
                      bool outputOnTerminal = false) {
    Run run;
    static const testconsole::TestConsole screen;
    if (!screen.ok)
        return run;
    screen.clear();
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inherited, 0))
        return run;
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    const QString exe = QDir::toNativeSeparators(QStringLiteral(BRIMSTOW_EXE));
    QString commandLine = testconsole::quoted(exe);
    for (const QString& a : arguments)
        commandLine += u' ' + testconsole::quoted(a);
    std::wstring command = commandLine.toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = screen.in;
    startup.hStdOutput = outputOnTerminal ? screen.out : outWrite;
    startup.hStdError = screen.out;
    PROCESS_INFORMATION child{};
    const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &child);
    CloseHandle(outWrite);
    if (!started) {
        CloseHandle(outRead);
        return run;
    }
    CloseHandle(child.hThread);

    const auto readOut = [&](bool toTheEnd) {
        char buffer[4096];
        DWORD available = 0, n = 0;
        while ((toTheEnd || (PeekNamedPipe(outRead, nullptr, 0, nullptr, &available, nullptr) &&
                             available > 0)) &&
               ReadFile(outRead, buffer, sizeof buffer, &n, nullptr) && n > 0)
            run.out.append(buffer, qsizetype(n));
    };
    QByteArray asked;
    QElapsedTimer clock;
    clock.start();
    bool ended = true;
    while (WaitForSingleObject(child.hProcess, 20) != WAIT_OBJECT_0) {
        readOut(false);
        if (asked.isEmpty()) {
            const QByteArray now = screen.screen();
            if (now.contains("[y/N] ")) {
                asked = now;
                screen.type(typed);
            }
        }
        if (clock.hasExpired(120000)) {
            TerminateProcess(child.hProcess, 1);
            WaitForSingleObject(child.hProcess, INFINITE);
            ended = false;
            break;
        }
    }
    readOut(true);
    CloseHandle(outRead);
    DWORD code = 0;
    if (ended && GetExitCodeProcess(child.hProcess, &code))
        run.code = int(code);
    CloseHandle(child.hProcess);
    toLineFeeds(run.out);
    *terminal += asked + screen.screen();
    return run;
}
#else
// The executable with standard input and error on a terminal and standard
// output in a pipe; `typed` is written once the question has been asked.
// `terminal` is everything the terminal showed.
inline Run onTerminal(const QStringList& arguments, const QByteArray& typed, QByteArray* terminal,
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
#endif

// The worked example: CESSNA and BENDIX used, BENDIX and SIM_ICONS
// excluded, OLD_RADIO unused, a panel naming a gauge that is not installed.
inline void workedExample(SimFixture& sim) {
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

#ifndef _WIN32 // Windows names are UTF-16, never bytes in no encoding
// A file by the bytes of its path, which need not be UTF-8.
[[nodiscard]] inline bool writeRaw(const QByteArray& path, const QByteArray& bytes) {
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
[[nodiscard]] inline bool twinsAndOtherBytes(SimFixture& sim) {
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
#endif

inline QStringList where(const SimFixture& sim) {
    return {"--sim", sim.fs2002(), "--program", sim.program()};
}

// Names and bytes of a folder's files.
inline QMap<QString, QByteArray> contents(const QString& folder) {
    QMap<QString, QByteArray> map;
    for (const QString& name : SimFixture::names(folder))
        map.insert(name, SimFixture::readFile(folder + "/" + name));
    return map;
}

} // namespace cltest
