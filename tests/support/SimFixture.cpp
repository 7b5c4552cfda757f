/*
 * Lays out a temporary simulator tree for a test and points the process at it. The constructor
 * builds the folders and redirects the Wine prefix and program folder; gauge(), panel() and
 * exclusions() then add files to that tree, and the static helpers read results back.
 * setUpTestEnvironment() needs no fixture and redirects the settings store.
 */
#include "SimFixture.h"

#include "TestFiles.h"

#include "platform/core/TestHooks.h"
#include "platform/core/Yield.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// The set-up has no test to return to: a tree it cannot make ends the run.
SimFixture::SimFixture() {
    using testsupport::requireSetUp;
    requireSetUp(tmp_.isValid(), QStringLiteral("a temporary folder"));
    QDir dir(root());
    for (const char* sub : {"FS2002/AIRCRAFT", "FS2002/GAUGES", "program/backup", "prefix"})
        requireSetUp(dir.mkpath(QString::fromLatin1(sub)), root() + "/" + sub);
    requireSetUp(writeFile(fs2002() + "/fs2002.exe", "MZ"), fs2002() + "/fs2002.exe");
    // The environment belongs to the process, so with two fixtures alive the later one's prefix
    // holds.
    qputenv("WINEPREFIX", QFile::encodeName(root() + "/prefix"));
    platform::setProgramFolderForTesting(program());
    platform::resetStopForTesting();
}

// The bytes repeat the name's first character: A.gau and B.gau of 5 bytes hold AAAAA and BBBBB,
// but names sharing letter and size get equal contents. `fileName` must not be empty.
void SimFixture::gauge(const QString& fileName, qint64 size, bool readOnly) {
    const QString path = gauges() + "/" + fileName;
    testsupport::requireSetUp(writeFile(path, QByteArray(size, fileName.at(0).toLatin1())), path);
    if (readOnly)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

// Gauges stand 50 apart: a second name Alt (i = 1) gives "gauge01=Alt, 50,10,40,40".
void SimFixture::panel(const QString& relativePath, const QStringList& gaugeNames) {
    QByteArray text = "[Window00]\r\nsize_mm=640,480\r\n";
    for (int i = 0; i < gaugeNames.size(); ++i)
        text += QStringLiteral("gauge%1=%2, %3,10,40,40\r\n")
                    .arg(i, 2, 10, QLatin1Char('0'))
                    .arg(gaugeNames[i])
                    .arg(i * 50)
                    .toUtf8();
    const QString path = aircraft() + "/" + relativePath;
    testsupport::requireSetUp(writeFile(path, text), path);
}

void SimFixture::exclusions(const QStringList& lines) {
    const QString path = program() + "/sysgau.txt";
    testsupport::requireSetUp(writeFile(path, (lines.join("\r\n") + "\r\n").toUtf8()), path);
}

bool SimFixture::writeFile(const QString& path, const QByteArray& bytes) {
    return testsupport::writeFile(path, bytes);
}

QByteArray SimFixture::readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool SimFixture::exists(const QString& path) {
    return QFileInfo::exists(path);
}

// Hidden and system entries are listed too, so a leftover temporary file shows up in a comparison.
QStringList SimFixture::names(const QString& folder) {
    QStringList list = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    list.sort();
    return list;
}

// Test mode comes first because it changes the location the next call asks for.
void setUpTestEnvironment() {
    QStandardPaths::setTestModeEnabled(true);
    testsupport::isolateSettings(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}
