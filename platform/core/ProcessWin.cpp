#include "Process.h"

#include "platform/win32/Win32Console.h"

#include <QCoreApplication>

#include <cstdio>

namespace platform::process {

QStringList earlyArguments(int argc, char* argv[]) {
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

QStringList arguments(int argc, char* argv[]) {
    (void)argc;
    (void)argv;
    return QCoreApplication::arguments();
}

void attachParentConsole() {
    static const bool attached = win32::attachParentConsole();
    (void)attached;
}

bool stdinIsTerminal() {
    return win32::stdinIsConsole();
}

bool stdoutIsTerminal() {
    return win32::stdoutIsConsole();
}

bool stderrIsTerminal() {
    return win32::stderrIsConsole();
}

bool stderrTakesEscapes() {
    return win32::stderrTakesEscapes();
}

int stderrColumns(int fallback) {
    return win32::stderrConsoleColumns(fallback);
}

QByteArray streamBytes(const QString& text) {
    return text.toUtf8();
}

void returnFreedMemory() {
    // One heap serves every thread there, and it gives large free ranges
    // back to the system by itself.
}

void holdAllocatorThresholds() {
    // The heap keeps no thresholds of that kind.
}

} // namespace platform::process
