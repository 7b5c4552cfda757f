#pragma once

#include "platform/core/Paths.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A simulator installation in a temporary folder: FS2002/ with fs2002.exe,
// AIRCRAFT/ and GAUGES/, a program folder of its own (sysgau.txt, backup,
// the report) and an empty Wine prefix, so nothing of the real home is read.
class SimFixture {
public:
    SimFixture();

    // Native paths, as the program gives them.
    QString root() const { return QDir::toNativeSeparators(tmp_.path()); }
    QString fs2002() const { return root() + platform::kSep + "FS2002"; }
    QString gauges() const { return fs2002() + platform::kSep + "GAUGES"; }
    QString aircraft() const { return fs2002() + platform::kSep + "AIRCRAFT"; }
    QString program() const { return root() + platform::kSep + "program"; }
    QString backup() const { return program() + platform::kSep + "backup"; }

    // GAUGES/<fileName> of `size` bytes (contents tell gauges apart).
    void gauge(const QString& fileName, qint64 size, bool readOnly = false);
    // AIRCRAFT/<relativePath> holding one gauge line per name.
    void panel(const QString& relativePath, const QStringList& gaugeNames);
    void exclusions(const QStringList& lines);

    [[nodiscard]] static bool writeFile(const QString& path, const QByteArray& bytes);
    static QByteArray readFile(const QString& path);
    static bool exists(const QString& path);
    // File names of a folder, sorted.
    static QStringList names(const QString& folder);

private:
    QTemporaryDir tmp_;
};

// Test-wide set-up: test mode for settings, WINEPREFIX at an empty prefix.
void setUpTestEnvironment();
