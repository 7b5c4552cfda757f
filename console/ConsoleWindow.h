#pragma once

#include "engine/GauWindow.h"

#include <QElapsedTimer>
#include <QString>

namespace console {

// What a terminal shows while the engine works: the progress text of a
// step, one line on standard error rewritten in place, when standard error
// is a terminal (never in a pipe or a file). The results are the engine's
// values (GauModule::listedGauges, missingGauges), not this window's.
class ConsoleWindow : public GauWindow {
public:
    ConsoleWindow(bool allPanels, bool showProgress);
    ~ConsoleWindow() override;

    // Takes the progress line off the terminal.
    void clearProgress();

    void setMsg(const QString& text) override;
    void setMsgBottom(const QString& text) override;
    bool showsProgress() const override { return showProgress_; }
    void setSpace(const QString&) override {}
    void flush() override;
    bool allPanelsChecked() const override { return allPanels_; }
    void setCleanEnabled(bool) override {}
    void hideList() override {}
    void showList() override {}
    void clearList() override {}
    void addListItem(const QString&) override {}
    int listCount() const override { return 0; }
    void setListItemChecked(int, bool) override {}
    bool yield() override { return false; }

private:
    void showPending(bool now);

    QString msg_, msgBottom_;
    QString shown_;
    bool allPanels_;
    bool showProgress_;
    bool pending_ = false;
    QElapsedTimer clock_;
};

} // namespace console
