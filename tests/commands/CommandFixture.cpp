#include "CommandFixture.h"

#include "app/FolderList.h"
#include "commands/gui/Commands.h"
#include "platform/core/Paths.h"
#include "platform/core/Yield.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QStandardPaths>
#include <QTest>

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
