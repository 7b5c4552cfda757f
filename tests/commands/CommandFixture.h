#pragma once

#include "app/MainForm.h"
#include "platform/core/Paths.h"
#include "platform/gui/Dialogs.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

using testsupport::copyName;

// The main window with the commands connected, the labels recorded and a
// hook into every yield of the engine.
class TestForm : public MainForm {
public:
    TestForm();

    QStringList msgs, msgBottoms, spaces;
    int yields = 0;
    // Runs at the next yield (once), before the window's own yield.
    std::function<void()> atYield;
    // Runs with every lblMsg text as it is set.
    std::function<void(const QString&)> atMsg;

    void setMsg(const QString& text) override;
    void setMsgBottom(const QString& text) override;
    void setSpace(const QString& text) override;
    bool yield() override;

    // Opens `folder` in the folder list (the folder check runs).
    [[nodiscard]] bool openFolder(const QString& folder);
    QStringList items() const;
    QStringList checkedItems() const;
    [[nodiscard]] bool setChecked(const QString& item, bool checked);
};

// Message boxes, dialogs and the program's end, answered and recorded.
struct Seam {
    Seam();
    ~Seam();

    QList<platform::ui::Message> messages;
    QList<platform::ui::Answer> answers; // taken in order; then Ok / Yes / the default choice
    std::function<int(QDialog*)> dialog; // a modal dialog; default: none expected
    int dialogs = 0;
    int exits = 0;

    QStringList texts() const;
    bool fatalShown() const;
};
