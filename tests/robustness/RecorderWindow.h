#pragma once

// The engine's view of the window, kept to what the hostile-tree cases check:
// the list as filled, the last status texts and how often the engine yielded.

#include "engine/EngineState.h"
#include "engine/GauModule.h"
#include "platform/core/Error.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "tests/support/Recorder.h"

#include <QString>
#include <exception>
#include <utility>

class RecorderWindow : public Recorder {
public:
    RecorderWindow() { keepLog = false; }
};

namespace recorder {

// What a run of the engine left: its tables, the list as filled, the yields,
// and the error it ended with.
inline QStringList snapshot(const RecorderWindow& window, const QString& error) {
    using namespace GauModule;
    QStringList out{error, QString::number(window.yields), QString::number(nGau),
                    QString::number(nGauUnused)};
    out << colGauUsed << QStringLiteral("|") << colGauPanel << QStringLiteral("|") << colPanelFiles
        << QStringLiteral("|") << cGau.mid(0, nGau + 1) << QStringLiteral("|")
        << cGauFile.mid(0, nGau + 1) << QStringLiteral("|") << colGauMissing << QStringLiteral("|")
        << window.items;
    for (const QList<int>& panels : colGauPanels) {
        QStringList numbers;
        for (int k : panels)
            numbers << QString::number(k);
        out << numbers.join(u',');
    }
    for (bool on : window.checked)
        out << (on ? QStringLiteral("1") : QStringLiteral("0"));
    out << QString::number(unusedBytes);
    for (const ListedGauge& row : listedGauges)
        out << row.file + u' ' + QString::number(row.bytes);
    for (const MissingGauge& row : missingGauges)
        out << row.name + (row.cut ? QStringLiteral(" cut") : QString());
    return out;
}

// Runs `steps` with the panels read by the scanner alone, then with workers
// reading ahead of it on `window`, and ends the process when the two differ:
// the workers must never change what a Scan or Find finds, nor which error
// ends it.
template <typename Steps> auto bothWays(RecorderWindow& window, Steps steps) {
    const auto once = [&](RecorderWindow& w, int workers, QString& error) {
        GauModule::detail::scanWorkers = workers;
        std::exception_ptr failure;
        decltype(steps(w)) result{};
        try {
            result = steps(w);
        } catch (const platform::Error& e) {
            error = QString::number(e.number()) + u' ' + e.description();
            failure = std::current_exception();
        } catch (const GauModule::Stopped&) {
            error = QStringLiteral("stopped");
            failure = std::current_exception();
        }
        GauModule::detail::scanWorkers = -1;
        return std::make_pair(result, failure);
    };
    RecorderWindow alone = window;
    QString aloneError, aheadError;
    const auto first = once(alone, 0, aloneError);
    const QStringList want = snapshot(alone, aloneError);
    const auto second = once(window, -1, aheadError);
    const QStringList got = snapshot(window, aheadError);
    if (got != want || first.first != second.first) {
        qsizetype i = 0;
        while (i < got.size() && i < want.size() && got.at(i) == want.at(i))
            ++i;
        qFatal("with workers: %s; alone: %s (entry %lld)", qPrintable(got.value(i).left(300)),
               qPrintable(want.value(i).left(300)), static_cast<long long>(i));
    }
    if (second.second)
        std::rethrow_exception(second.second);
    return second.first;
}

} // namespace recorder

// The engine steps of Scan and of Find, in their order, on `sim` (the
// simulator folder, with its trailing separator), each run both ways.
inline void engineScan(RecorderWindow& window, const QString& sim) {
    recorder::bothWays(window, [&](RecorderWindow& w) {
        platform::fs::RunCache cache;
        GauModule::ResetForScan();
        GauModule::LoadExclusionList();
        GauModule::ScanAircraftFolders(w, sim, false);
        GauModule::LoadInstalledGauges(w, sim);
        GauModule::MarkUnusedGauges(w, sim);
        GauModule::ListGauges();
        GauModule::FillGaugeList(w);
        return 0;
    });
}

inline int engineFind(RecorderWindow& window, const QString& sim) {
    return recorder::bothWays(window, [&](RecorderWindow& w) {
        platform::fs::RunCache cache;
        GauModule::ResetForFind();
        GauModule::ScanAircraftFolders(w, sim, true);
        GauModule::LoadInstalledGauges(w, sim);
        return GauModule::FindMissingGauges(w);
    });
}
