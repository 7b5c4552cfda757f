/*
 * Lets command tests drive the main form unattended and see what it did. TestForm notes each text
 * and yield, then passes the call on to MainForm, with hooks that let a test act in the middle of
 * a command. Seam takes over messages, dialogs and exits for as long as it lives.
 */
#include "CommandFixture.h"

#include "app/FolderList.h"
#include "app/GaugeList.h"
#include "commands/gui/Commands.h"
#include "platform/core/Paths.h"
#include "platform/core/Yield.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

// Commands are connected before Load, so they are in place for whatever start-up triggers.
TestForm::TestForm() {
    commands::connectCommands(*this);
    Load();
}

// The hook already finds the text in msgs, but the form itself still shows the previous one.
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
    // The hook is cleared before it runs, so it fires once and may install a successor for the
    // next yield.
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
        list << GauList->text(i);
    return list;
}

QStringList TestForm::checkedItems() const {
    QStringList list;
    for (int i = 0; i < GauList->count(); ++i)
        if (GauList->isChecked(i))
            list << GauList->text(i);
    return list;
}

bool TestForm::setChecked(const QString& item, bool checked) {
    const int row = GauList->findRow(item);
    if (row < 0)
        return false;
    GauList->setChecked(row, checked);
    return true;
}

Seam::Seam() {
    using namespace platform::ui;
    // Queued answers are used up in order, then defaults apply. With one queued answer and two OK
    // messages, the first gets the queued answer and the second gets Ok.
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

// The handlers capture this object and must go with it. Since this clears whatever is installed,
// two Seams must not overlap.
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

// A requested exit counts as fatal even without a critical message.
bool Seam::fatalShown() const {
    for (const platform::ui::Message& m : messages)
        if (m.icon == platform::ui::Icon::Critical)
            return true;
    return exits > 0;
}
