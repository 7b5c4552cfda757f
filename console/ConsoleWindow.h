#pragma once

#include "engine/GauWindow.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

namespace console {

// The engine's window on a terminal: the gauge list and the space text are
// kept for the command to print, and while a step runs its progress text is
// one line on standard error, rewritten in place, when standard error is a
// terminal (never in a pipe or a file).
class ConsoleWindow : public GauWindow {
public:
    struct Item {
        QString text;
        bool checked = false;
        QString file; // as the inventory listed it; "" when it named none
    };

    ConsoleWindow(bool allPanels, bool showProgress);
    ~ConsoleWindow() override;

    const QList<Item>& items() const { return items_; }
    const QString& space() const { return space_; }
    // Takes the progress line off the terminal.
    void clearProgress();

    void setMsg(const QString& text) override;
    void setMsgBottom(const QString& text) override;
    void setSpace(const QString& text) override;
    void flush() override;
    bool allPanelsChecked() const override { return allPanels_; }
    void setCleanEnabled(bool) override {}
    void hideList() override {}
    void showList() override {}
    void clearList() override { items_.clear(); }
    void addListItem(const QString& text) override { items_.append({text, false, QString()}); }
    int listCount() const override { return int(items_.size()); }
    void setListItemChecked(int index, bool checked) override;
    void setListItemFile(int index, const QString& path) override;
    bool yield() override { return false; }

private:
    void showPending(bool now);

    QList<Item> items_;
    QString space_;
    QString msg_, msgBottom_;
    QString shown_;
    bool allPanels_;
    bool showProgress_;
    bool pending_ = false;
    QElapsedTimer clock_;
};

} // namespace console
