#pragma once

#include "platform/core/Paths.h"
#include "platform/core/TestHooks.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Keeps the user's home, settings and Wine prefix out of reach of a test
// executable: call once, before anything reads settings (initTestCase).
inline void isolateFromUserFiles(const QTemporaryDir& home) {
    QStandardPaths::setTestModeEnabled(true);
    qputenv("HOME", QFile::encodeName(home.path() + QStringLiteral("/home")));
    testsupport::isolateSettings(home.path() + QStringLiteral("/config"));
    qputenv("WINEPREFIX", QFile::encodeName(home.path() + QStringLiteral("/no-prefix")));
    QDir().mkpath(home.path() + QStringLiteral("/home"));
    QDir().mkpath(home.path() + QStringLiteral("/config"));
}

// A folder tree of one test: a Wine prefix ("prefix", drive C: = drive_c), a
// program folder ("program") and a working folder ("work", the current
// folder). Paths given to it are relative to its root, "/" separated; the
// paths it gives are native, as the program's own are. What it
// cannot lay out ends the test program (testsupport::requireSetUp): the
// cases would otherwise run on a tree that is not there.
class AppSandbox {
public:
    AppSandbox() {
        root_ = QDir::toNativeSeparators(QFileInfo(dir_.path()).canonicalFilePath());
        create({QStringLiteral("prefix/drive_c/"), QStringLiteral("prefix/dosdevices/"),
                QStringLiteral("program/"), QStringLiteral("work/")});
        addDrive(QStringLiteral("c:"), QStringLiteral("../drive_c"));
        qputenv("WINEPREFIX", QFile::encodeName(path(QStringLiteral("prefix"))));
        setRegistryPath(QString());
        platform::setProgramFolderForTesting(path(QStringLiteral("program")));
        previousCurrent_ = QDir::currentPath();
        QDir::setCurrent(path(QStringLiteral("work")));
    }
    ~AppSandbox() { QDir::setCurrent(previousCurrent_); }
    AppSandbox(const AppSandbox&) = delete;
    AppSandbox& operator=(const AppSandbox&) = delete;

    QString path(const QString& relative) const {
        return relative.isEmpty() ? root_
                                  : root_ + platform::kSep + QDir::toNativeSeparators(relative);
    }

    // "a/b/" makes a folder, "a/b" an empty file (with its folders).
    void create(const QStringList& entries) const {
        for (const QString& entry : entries) {
            const QString full = path(entry);
            testsupport::requireSetUp(entry.endsWith(QLatin1Char('/'))
                                          ? QDir().mkpath(full)
                                          : testsupport::writeFile(full, QByteArray()),
                                      full);
        }
    }

    // dosdevices/<letter> -> target, as Wine links its drives.
    void addDrive(const QString& letter, const QString& target) const {
        const QString link = path(QStringLiteral("prefix/dosdevices/") + letter);
        testsupport::requireSetUp(QFile::link(target, link), link);
    }

    // Writes the prefix's system.reg with the simulator's "Path" where a
    // 32-bit installer leaves it in a 64-bit prefix; "" writes no key.
    void setRegistryPath(const QString& windowsPath) const {
        QString text = QStringLiteral("WINE REGISTRY Version 2\n"
                                      ";; All keys relative to REGISTRY\\\\Machine\n\n"
                                      "#arch=win64\n\n");
        if (!windowsPath.isEmpty()) {
            QString escaped = windowsPath;
            escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
            text += QStringLiteral("[Software\\\\Wow6432Node\\\\Microsoft\\\\DirectPlay\\\\"
                                   "Applications\\\\Flight Simulator 2002] 1797893850\n"
                                   "#time=1dd919ea83676e6\n"
                                   "\"Path\"=\"%1\"\n")
                        .arg(escaped);
        }
        const QString systemReg = path(QStringLiteral("prefix/system.reg"));
        testsupport::requireSetUp(testsupport::writeFile(systemReg, text.toUtf8()), systemReg);
    }

private:
    QTemporaryDir dir_;
    QString root_;
    QString previousCurrent_;
};
