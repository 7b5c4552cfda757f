#pragma once

#include "engine/GauWindow.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// A window that logs every call the engine makes, in order, as one text per
// call: "msg:", "bottom:" and "space:" with the text, "flush", "all?",
// "clean:0|1", "hide", "show", "clear", "add:" with the text, "check:i:0|1",
// "yield". With keepLog off it logs nothing, for scans of trees so large
// that only the list and the count of yields are looked at.
class Recorder : public GauWindow {
public:
    bool keepLog = true;
    bool progress = true; // what showsProgress answers
    QStringList log;
    QStringList items; // the list as filled
    QList<bool> checked;
    bool allPanels = true;
    std::function<bool()> allPanelsSource; // when set, answers allPanelsChecked
    int stopAtYield = -1;                  // 1-based yield that answers "closing"
    int yields = 0;
    std::function<void(int)> onYield; // called with the yield's number
    std::function<void(int)> onCheck; // called with the item's index

    void setMsg(const QString& text) override { note(QStringLiteral("msg:") + text); }
    void setMsgBottom(const QString& text) override { note(QStringLiteral("bottom:") + text); }
    bool showsProgress() const override { return progress; }
    void setSpace(const QString& text) override { note(QStringLiteral("space:") + text); }
    void flush() override { note(QStringLiteral("flush")); }
    bool allPanelsChecked() const override {
        const_cast<Recorder*>(this)->note(QStringLiteral("all?"));
        return allPanelsSource ? allPanelsSource() : allPanels;
    }
    void setCleanEnabled(bool enabled) override {
        note(QStringLiteral("clean:%1").arg(enabled ? 1 : 0));
    }
    void hideList() override { note(QStringLiteral("hide")); }
    void showList() override { note(QStringLiteral("show")); }
    void clearList() override {
        note(QStringLiteral("clear"));
        items.clear();
        checked.clear();
    }
    void addListItem(const QString& text) override {
        note(QStringLiteral("add:") + text);
        items << text;
        checked << false;
    }
    int listCount() const override { return int(items.size()); }
    void setListItemChecked(int index, bool on) override {
        note(QStringLiteral("check:%1:%2").arg(index).arg(on ? 1 : 0));
        checked[index] = on;
        if (onCheck)
            onCheck(index);
    }
    bool yield() override {
        note(QStringLiteral("yield"));
        ++yields;
        if (onYield)
            onYield(yields);
        return yields == stopAtYield;
    }

    // The list items that are checked (or, with `on` false, unchecked).
    QStringList checkedItems(bool on = true) const {
        QStringList out;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (checked[i] == on)
                out << items[i];
        return out;
    }

    // The entries of the log that start with `prefix`, prefix removed.
    QStringList with(const QString& prefix) const {
        QStringList out;
        for (const QString& entry : log)
            if (entry.startsWith(prefix))
                out << entry.mid(prefix.size());
        return out;
    }
    int count(const QString& entry) const { return int(log.count(entry)); }

private:
    void note(const QString& entry) {
        if (keepLog)
            log << entry;
    }
};
