#include "CommandFixture.h"

#include "app/FolderList.h"
#include "commands/Commands.h"
#include "platform/core/Paths.h"
#include "platform/core/Yield.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QStandardPaths>
#include <QTest>

// The set-up has no test to return to: a tree it cannot make ends the run.
SimFixture::SimFixture() {
    using testsupport::requireSetUp;
    requireSetUp(tmp_.isValid(), QStringLiteral("a temporary folder"));
    QDir dir(root());
    for (const char* sub : {"FS2002/AIRCRAFT", "FS2002/GAUGES", "program/backup", "prefix"})
        requireSetUp(dir.mkpath(QString::fromLatin1(sub)), root() + "/" + sub);
    requireSetUp(writeFile(fs2002() + "/fs2002.exe", "MZ"), fs2002() + "/fs2002.exe");
    qputenv("WINEPREFIX", QFile::encodeName(root() + "/prefix"));
    platform::setProgramFolderForTesting(program());
    platform::resetStopForTesting();
}

void SimFixture::gauge(const QString& fileName, qint64 size, bool readOnly) {
    const QString path = gauges() + "/" + fileName;
    testsupport::requireSetUp(writeFile(path, QByteArray(size, fileName.at(0).toLatin1())), path);
    if (readOnly)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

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

QStringList SimFixture::names(const QString& folder) {
    QStringList list = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    list.sort();
    return list;
}

TestForm::TestForm() {
    commands::connectCommands(*this);
    Load();
}

void TestForm::setMsg(const QString& text) {
    msgs << text;
    if (atMsg)
        atMsg(text);
    MainForm::setMsg(text);
}

void TestForm::setMsgBottom(const QString& text) {
    msgBottoms << text;
    MainForm::setMsgBottom(text);
}

void TestForm::setSpace(const QString& text) {
    spaces << text;
    MainForm::setSpace(text);
}

bool TestForm::yield() {
    ++yields;
    if (atYield)
        std::exchange(atYield, nullptr)();
    return MainForm::yield();
}

bool TestForm::openFolder(const QString& folder) {
    return Dir->setPath(folder);
}

QStringList TestForm::items() const {
    QStringList list;
    for (int i = 0; i < GauList->count(); ++i)
        list << GauList->item(i)->text();
    return list;
}

QStringList TestForm::checkedItems() const {
    QStringList list;
    for (int i = 0; i < GauList->count(); ++i)
        if (GauList->item(i)->checkState() == Qt::Checked)
            list << GauList->item(i)->text();
    return list;
}

bool TestForm::setChecked(const QString& item, bool checked) {
    const QList<QListWidgetItem*> found = GauList->findItems(item, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    found.first()->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return true;
}

Seam::Seam() {
    using namespace platform::ui;
    setMessageHandler([this](const Message& message) {
        messages << message;
        if (!answers.isEmpty())
            return answers.takeFirst();
        if (message.buttons == Buttons::Choices)
            return choiceAnswer(message.defaultChoice);
        return message.buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
    });
    setDialogHandler([this](QDialog* d) {
        ++dialogs;
        if (!dialog) {
            qWarning("unexpected dialog");
            return 0;
        }
        return dialog(d);
    });
    setExitHandler([this](int) { ++exits; });
}

Seam::~Seam() {
    platform::ui::setMessageHandler(nullptr);
    platform::ui::setDialogHandler(nullptr);
    platform::ui::setExitHandler(nullptr);
}

QStringList Seam::texts() const {
    QStringList list;
    for (const platform::ui::Message& m : messages)
        list << m.text;
    return list;
}

bool Seam::fatalShown() const {
    for (const platform::ui::Message& m : messages)
        if (m.icon == platform::ui::Icon::Critical)
            return true;
    return exits > 0;
}

void setUpTestEnvironment() {
    QStandardPaths::setTestModeEnabled(true);
    testsupport::isolateSettings(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}
