/*
 * Drives GauModule through a Scan or a Find in a fixed order: state reset, panels scanned, window
 * repainted, installed gauges loaded, then the result worked out from both. The steps pass each
 * other nothing here but the window and the path; apart from the returned counts, what they find
 * stays in GauModule's state and the window. The remaining functions check the folder before a
 * run, or write and name the report after a Find.
 */
#include "Runs.h"

#include "engine/GauModule.h"
#include "platform/core/FileSystem.h"
#include "platform/core/NameRules.h"
#include "platform/core/Paths.h"

namespace commands {

using platform::kSep;

int scanInstallation(GauWindow& window, const QString& simulatorPath,
                     const std::function<void()>& repaint) {
    GauModule::ResetForScan();
    GauModule::LoadExclusionList();

    window.clearList();
    window.setSpace(QString());

    GauModule::ScanAircraftFolders(window, simulatorPath, false);
    repaint();

    window.setMsg(QStringLiteral("Retrieving .GAU files information..."));
    GauModule::LoadInstalledGauges(window, simulatorPath);
    // Which gauges are unused can be told only once the panels are scanned and the installed
    // gauges loaded; the count is held until the list is filled.
    const int unused = GauModule::MarkUnusedGauges(window, simulatorPath);

    GauModule::ListGauges();
    GauModule::FillGaugeList(window);
    return unused;
}

int findMissing(GauWindow& window, const QString& simulatorPath,
                const std::function<void()>& repaint) {
    GauModule::ResetForFind();
    window.clearList();
    window.setSpace(QString());

    GauModule::ScanAircraftFolders(window, simulatorPath, true);
    repaint();

    window.setMsg(QStringLiteral("Retrieving .GAU files information..."));
    GauModule::LoadInstalledGauges(window, simulatorPath);
    return GauModule::FindMissingGauges(window);
}

QString missingTopFolder(const QString& simulatorPath, const QString& upperName) {
    if (!GauModule::TopFolders(simulatorPath, upperName).isEmpty())
        return {};
    return QStringLiteral("No %1 folder in %2: choose the simulator's folder")
        .arg(upperName, platform::displayPath(platform::withoutTrailingSep(simulatorPath)));
}

QString scanCannotRun(const QString& simulatorPath) {
    const QString gauges = missingTopFolder(simulatorPath, QStringLiteral("GAUGES"));
    // GAUGES is named first: when both folders are absent, the user hears of AIRCRAFT only once
    // GAUGES is there.
    return gauges.isEmpty() ? missingTopFolder(simulatorPath, QStringLiteral("AIRCRAFT")) : gauges;
}

QString findCannotRun(const QString& simulatorPath) {
    return missingTopFolder(simulatorPath, QStringLiteral("AIRCRAFT"));
}

QString missingReportPath() {
    return platform::programFolder() + kSep + QStringLiteral("MISSINGGAUGES.TXT");
}

void writeMissingReport(const QStringList& lines) {
    platform::fs::writeTextFile(missingReportPath(), lines);
}

QString missingReportWrittenText() {
    return QStringLiteral("WRITTEN FILE ") + platform::names::ofWrittenFile(missingReportPath());
}

} // namespace commands
