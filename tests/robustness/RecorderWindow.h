#pragma once

// The engine's view of the window, kept to what the hostile-tree cases check:
// the list as filled, the last status texts and how often the engine yielded.

#include "engine/GauModule.h"
#include "engine/GauWindow.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

#include <QList>
#include <QString>
#include <QStringList>

class RecorderWindow : public GauWindow {
public:
    void setMsg(const QString& text) override { msg = text; }
    void setMsgBottom(const QString& text) override { msgBottom = text; }
    void setSpace(const QString& text) override { space = text; }
    void flush() override {}
    bool allPanelsChecked() const override { return allPanels; }
    void setCleanEnabled(bool enabled) override { cleanEnabled = enabled; }
    void hideList() override {}
    void showList() override {}
    void clearList() override {
        items.clear();
        checked.clear();
    }
    void addListItem(const QString& text) override {
        items << text;
        checked << false;
    }
    int listCount() const override { return int(items.size()); }
    void setListItemChecked(int index, bool on) override { checked[index] = on; }
    bool yield() override {
        ++yields;
        return false;
    }

    // The list items that are checked / unchecked.
    QStringList checkedItems(bool on = true) const {
        QStringList out;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (checked[i] == on)
                out << items[i];
        return out;
    }

    bool allPanels = true;
    bool cleanEnabled = false;
    QString msg, msgBottom, space;
    QStringList items;
    QList<bool> checked;
    qint64 yields = 0;
};

// The engine steps of Scan and of Find, in their order, on `sim` (the
// simulator folder, with its trailing separator).
inline void engineScan(RecorderWindow& window, const QString& sim) {
    platform::fs::RunCache cache;
    GauModule::ResetForScan();
    GauModule::LoadExclusionList();
    GauModule::ScanAircraftFolders(window, sim, false);
    GauModule::LoadInstalledGauges(window, sim);
    GauModule::MarkUnusedGauges(window, sim);
    GauModule::FillGaugeList(window);
}

inline int engineFind(RecorderWindow& window, const QString& sim) {
    platform::fs::RunCache cache;
    GauModule::ResetForFind();
    GauModule::ScanAircraftFolders(window, sim, true);
    GauModule::LoadInstalledGauges(window, sim);
    return GauModule::FindMissingGauges(window);
}
