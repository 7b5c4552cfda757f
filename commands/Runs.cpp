/*
 * Runs the engine's Scan and Find sequences on a GauWindow, and names and writes the
 * missing-gauges report. Both sequences reset the engine and clear the window, read the panels,
 * then load the installed gauges, and only after that work out their count. The caller supplies
 * the repaint and gets the count back, so telling the user about the result is left to it.
 */
#include "Runs.h"

#include "engine/GauModule.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

namespace commands {

using platform::kSep;

int scanInstallation(GauWindow& window, const QString& simulatorPath,
                     const std::function<void()>& repaint) {
    GauModule::ResetForScan();
    GauModule::LoadExclusionList();

    window.clearList();
    window.setSpace(QString());

    // simulatorPath must end in a separator, as the folder name is appended directly.
    GauModule::ScanPanelFolder(window, simulatorPath + QStringLiteral("AIRCRAFT") + kSep, false);
    // Must hold a callable, since an empty std::function throws when called.
    repaint();

    window.setMsg(QStringLiteral("Retrieving .GAU files information..."));
    GauModule::LoadInstalledGauges(window, simulatorPath);
    const int unused = GauModule::MarkUnusedGauges(window, simulatorPath);

    GauModule::FillGaugeList(window);
    return unused;
}

int findMissing(GauWindow& window, const QString& simulatorPath,
                const std::function<void()>& repaint) {
    GauModule::ResetForFind();
    window.clearList();
    window.setSpace(QString());

    GauModule::ScanPanelFolder(window, simulatorPath + QStringLiteral("AIRCRAFT") + kSep, true);
    repaint();

    window.setMsg(QStringLiteral("Retrieving .GAU files information..."));
    GauModule::LoadInstalledGauges(window, simulatorPath);
    return GauModule::FindMissingGauges(window);
}

QString missingReportPath() {
    return platform::programFolder() + kSep + QStringLiteral("MISSINGGAUGES.TXT");
}

void writeMissingReport(const QStringList& lines) {
    platform::fs::writeTextFile(missingReportPath(), lines);
}

// Only the folder goes through displayPath and upper case, so this is text to show and not a path
// to open.
QString missingReportWrittenText() {
    return QStringLiteral("WRITTEN FILE ") +
           platform::upperCase(platform::displayPath(platform::programFolder())) + kSep +
           QStringLiteral("MISSINGGAUGES.TXT");
}

} // namespace commands
