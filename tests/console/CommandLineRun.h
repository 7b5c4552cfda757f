#pragma once

// Running the built executable as a user would, on the trees the command
// line's suites share.

#include "../robustness/TreeBuilder.h"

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

#include <ftw.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cltest {

struct Run {
    int code = -1;
    QByteArray out, err;
    QString outText() const { return QString::fromUtf8(out); }
    QStringList lines() const { return outText().split(u'\n', Qt::SkipEmptyParts); }
};

// The executable with standard input, output and error as pipes: no
// terminal anywhere.
inline Run brimstow(const QStringList& arguments) {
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
