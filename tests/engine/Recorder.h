#pragma once

#include "engine/GauWindow.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <functional>

// A window that logs every call the engine makes, in order, as one text per
// call: "msg:", "bottom:" and "space:" with the text, "flush", "all?",
// "clean:0|1", "hide", "show", "clear", "add:" with the text, "check:i:0|1",
// "yield".
class Recorder : public GauWindow {
public:
    QStringList log;
    QStringList items; // the list as filled
    QList<bool> checked;
    bool allPanels = true;
    std::function<bool()> allPanelsSource; // when set, answers allPanelsChecked
    int stopAtYield = -1;                  // 1-based yield that answers "closing"
    int yields = 0;
    std::function<void(int)> onYield; // called with the yield's number
    std::function<void(int)> onCheck; // called with the item's index

    void setMsg(const QString& text) override { log << QStringLiteral("msg:") + text; }
    void setMsgBottom(const QString& text) override { log << QStringLiteral("bottom:") + text; }
    void setSpace(const QString& text) override { log << QStringLiteral("space:") + text; }
    void flush() override { log << QStringLiteral("flush"); }
    bool allPanelsChecked() const override {
        const_cast<Recorder*>(this)->log << QStringLiteral("all?");
        return allPanelsSource ? allPanelsSource() : allPanels;
    }
    void setCleanEnabled(bool enabled) override {
        log << QStringLiteral("clean:%1").arg(enabled ? 1 : 0);
    }
    void hideList() override { log << QStringLiteral("hide"); }
    void showList() override { log << QStringLiteral("show"); }
    void clearList() override {
        log << QStringLiteral("clear");
        items.clear();
        checked.clear();
    }
    void addListItem(const QString& text) override {
        log << QStringLiteral("add:") + text;
        items << text;
        checked << false;
    }
    int listCount() const override { return int(items.size()); }
    void setListItemChecked(int index, bool on) override {
        log << QStringLiteral("check:%1:%2").arg(index).arg(on ? 1 : 0);
        checked[index] = on;
        if (onCheck)
            onCheck(index);
    }
    bool yield() override {
        log << QStringLiteral("yield");
        ++yields;
        if (onYield)
            onYield(yields);
        return yields == stopAtYield;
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
};

// Writes `bytes` to `path`, making the folders on the way.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}
