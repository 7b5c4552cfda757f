#pragma once

// Runs one hostile case in a child process, so that a crash, a hang or a
// runaway allocation is reported as an outcome instead of taking the test
// program down, and so that the child's peak memory belongs to that case alone.

#include "platform/core/Error.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <functional>

#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
        int kind = Outcome::Done, number = 0;
        QString text;
        try {
            text = work();
        } catch (const platform::Error& error) {
            kind = Outcome::Error;
            number = error.number();
            text = error.description();
        }
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const QByteArray bytes = QByteArray::number(kind) + ' ' + QByteArray::number(number) + ' ' +
                                 QByteArray::number(qlonglong(usage.ru_maxrss)) + ' ' +
                                 text.toUtf8();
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
    const QList<QByteArray> parts = reply.split(' ');
    outcome.kind = Outcome::Kind(parts.value(0).toInt());
    outcome.errorNumber = parts.value(1).toInt();
    outcome.maxRssMb = parts.value(2).toDouble() / 1024.0;
    outcome.peakMb = qMax(0.0, outcome.maxRssMb - baseMb);
    outcome.text = QString::fromUtf8(
        reply.mid(parts.value(0).size() + parts.value(1).size() + parts.value(2).size() + 3));
    return outcome;
}

} // namespace child
