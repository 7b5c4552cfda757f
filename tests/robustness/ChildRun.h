#pragma once

// Runs one hostile case in a child process, so that a crash, a hang or a
// runaway allocation is reported as an outcome instead of taking the test
// program down, and so that the child's peak memory belongs to that case alone.
//
// On POSIX systems the child is a fork() of the test, the tree already laid
// out. Windows has no fork(): the test program starts itself again on the
// same case (function and data row), which lays its tree out again over the
// parent's (the folder shareFolder() named, which the child's
// inheritedFolder() gives) and, on reaching run(), does the work and leaves
// its reply in a file instead. One run() per case, so that the child knows
// which work is meant.

#include "platform/core/Error.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <functional>

#ifdef _WIN32
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on
#else
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace child {

struct Outcome {
    enum Kind { Done, Error, Crashed, TimedOut } kind = Crashed;
    QString text; // Done: what the checks found wrong ("" = all good); Error: the error
    int errorNumber = 0;
    double peakMb = 0;   // growth of the resident set over the parent's at the start
    double maxRssMb = 0; // the child's peak resident set
    double seconds = 0;

    QString describe() const {
        static const char* kinds[] = {"done", "error", "crashed", "timed out"};
        return QStringLiteral("%1 after %2 s, peak +%3 MB (%4 MB): %5")
            .arg(QLatin1String(kinds[kind]))
            .arg(seconds, 0, 'f', 2)
            .arg(peakMb, 0, 'f', 1)
            .arg(maxRssMb, 0, 'f', 1)
            .arg(text.left(300));
    }
};

namespace detail {

// The child's reply: "kind number peak-kB base-kB text", base being the
// resident set the growth is measured from.
inline QByteArray reply(const std::function<QString()>& work, qlonglong (*peakKb)(),
                        qlonglong baseKb) {
    int kind = Outcome::Done, number = 0;
    QString text;
    try {
        text = work();
    } catch (const platform::Error& error) {
        kind = Outcome::Error;
        number = error.number();
        text = error.description();
    }
    return QByteArray::number(kind) + ' ' + QByteArray::number(number) + ' ' +
           QByteArray::number(peakKb()) + ' ' + QByteArray::number(baseKb) + ' ' + text.toUtf8();
}

inline void readReply(const QByteArray& reply, Outcome& outcome) {
    const QList<QByteArray> parts = reply.split(' ');
    outcome.kind = Outcome::Kind(parts.value(0).toInt());
    outcome.errorNumber = parts.value(1).toInt();
    outcome.maxRssMb = parts.value(2).toDouble() / 1024.0;
    outcome.peakMb = qMax(0.0, outcome.maxRssMb - parts.value(3).toDouble() / 1024.0);
    qsizetype head = 4;
    for (int i = 0; i < 4; ++i)
        head += parts.value(i).size();
    outcome.text = QString::fromUtf8(reply.mid(head));
}

} // namespace detail

#ifdef _WIN32

// Where the parent tells the child to leave its reply, and where the case's
// tree is.
inline constexpr char kReplyVariable[] = "BRIMSTOW_CHILD_REPLY";
inline constexpr char kFolderVariable[] = "BRIMSTOW_CHILD_FOLDER";

inline QString& sharedFolder() {
    static QString folder;
    return folder;
}

// The case's folder, for a child to lay its tree out in again: names made
// once already are found at once (Wine looks a new name up case-blind
// through the whole folder). Nothing in the parent.
inline QString inheritedFolder() {
    return qEnvironmentVariable(kReplyVariable).isEmpty() ? QString()
                                                          : qEnvironmentVariable(kFolderVariable);
}

// Names the case's folder, for the child that run() starts.
inline void shareFolder(const QString& folder) {
    sharedFolder() = folder;
}

inline qlonglong workingSetKb(bool peak) {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return qlonglong(peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize) / 1024;
}

inline double residentMb() {
    return double(workingSetKb(false)) / 1024.0;
}

// `work` returns "" when its checks pass, else what was wrong; it may throw
// platform::Error.
inline Outcome run(const std::function<QString()>& work, int timeoutSeconds) {
    Outcome outcome;
    const QString replyPath = qEnvironmentVariable(kReplyVariable);
    if (!replyPath.isEmpty()) {
        // The child: the tree was laid out by this process, so the peak it
        // reports counts that too, an upper bound of the work's own.
        const QByteArray bytes = detail::reply(
            work, [] { return workingSetKb(true); }, workingSetKb(false));
        QFile file(replyPath);
        const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        file.close();
        // The parent removes the tree and the child's temporary folder.
        std::_Exit(written ? 0 : 3);
    }
    // The child's reply and any temporary file of its own live in a folder
    // of the parent's, removed whatever became of the child.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        outcome.text = QStringLiteral("no temporary folder for the child");
        return outcome;
    }
    const QString replyFile = QDir::toNativeSeparators(scratch.filePath(QStringLiteral("reply")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kReplyVariable), replyFile);
    environment.insert(QString::fromLatin1(kFolderVariable), sharedFolder());
    environment.insert(QStringLiteral("TMP"), QDir::toNativeSeparators(scratch.path()));
    environment.insert(QStringLiteral("TEMP"), QDir::toNativeSeparators(scratch.path()));
    QString testCase = QString::fromLatin1(QTest::currentTestFunction());
    if (const char* tag = QTest::currentDataTag(); tag && *tag)
        testCase += u':' + QString::fromUtf8(tag);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(QCoreApplication::applicationFilePath(), {testCase});
    if (!process.waitForStarted(30000)) {
        outcome.text = QStringLiteral("cannot start the child: ") + process.errorString();
        return outcome;
    }
    const bool finished = process.waitForFinished(timeoutSeconds * 1000);
    if (!finished) {
        process.kill();
        process.waitForFinished(30000);
    }
    outcome.seconds = double(clock.elapsed()) / 1000.0;
    if (!finished) {
        outcome.kind = Outcome::TimedOut;
        outcome.text = QStringLiteral("killed after %1 s").arg(timeoutSeconds);
        return outcome;
    }
    QFile file(replyFile);
    const QByteArray reply = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        reply.isEmpty()) {
        // A crash ends a Windows process with its exception code as status.
        const QByteArray said = process.readAll().trimmed();
        outcome.kind = Outcome::Crashed;
        outcome.text = QStringLiteral("exit status 0x%1; %2")
                           .arg(quint32(process.exitCode()), 8, 16, QLatin1Char('0'))
                           .arg(QString::fromLocal8Bit(said.right(300)));
        return outcome;
    }
    detail::readReply(reply, outcome);
    return outcome;
}

#else

// A forked child sees the parent's tree as it is.
inline QString inheritedFolder() {
    return {};
}
inline void shareFolder(const QString&) {}

inline double residentMb() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// `work` returns "" when its checks pass, else what was wrong; it may throw
// platform::Error.
inline Outcome run(const std::function<QString()>& work, int timeoutSeconds) {
    Outcome outcome;
    int fds[2];
    if (::pipe(fds) != 0) {
        outcome.text = QStringLiteral("pipe failed");
        return outcome;
    }
    const double baseMb = residentMb();
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const QByteArray bytes = detail::reply(
            work,
            [] {
                rusage usage{};
                ::getrusage(RUSAGE_SELF, &usage);
                return qlonglong(usage.ru_maxrss);
            },
            qlonglong(baseMb * 1024.0));
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n =
                ::write(fds[1], bytes.constData() + sent, size_t(bytes.size() - sent));
            if (n <= 0)
                break;
            sent += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray reply;
    bool timedOut = false;
    for (;;) {
        const qint64 left = qint64(timeoutSeconds) * 1000 - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, int(qMin<qint64>(left, 1000))) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        reply.append(buffer, n);
    }
    ::close(fds[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.seconds = double(clock.elapsed()) / 1000.0;
    if (timedOut) {
        outcome.kind = Outcome::TimedOut;
        outcome.text = QStringLiteral("killed after %1 s").arg(timeoutSeconds);
        return outcome;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || reply.isEmpty()) {
        outcome.kind = Outcome::Crashed;
        outcome.text = WIFSIGNALED(status)
                           ? QStringLiteral("signal %1 (%2)")
                                 .arg(WTERMSIG(status))
                                 .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))))
                           : QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
        return outcome;
    }
    detail::readReply(reply, outcome);
    return outcome;
}

#endif

} // namespace child
