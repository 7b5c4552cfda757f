#pragma once

// The engine's view of the window, kept to what the hostile-tree cases check:
// the list as filled, the last status texts and how often the engine yielded.

#include "engine/GauModule.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "tests/support/Recorder.h"

#include <QString>

class RecorderWindow : public Recorder {
public:
    RecorderWindow() { keepLog = false; }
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
    GauModule::ListGauges();
    GauModule::FillGaugeList(window);
}

inline int engineFind(RecorderWindow& window, const QString& sim) {
    platform::fs::RunCache cache;
    GauModule::ResetForFind();
    GauModule::ScanAircraftFolders(window, sim, true);
    GauModule::LoadInstalledGauges(window, sim);
    return GauModule::FindMissingGauges(window);
}
