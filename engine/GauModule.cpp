/*
 * Empties the engine's tables before a Scan or Find and holds small lookups for its steps. Both
 * resets start with resetInstalledGauges, which also drops what an inventory taken ahead left
 * behind, so a new run does not pick up the last one's files or lengths. The detail helpers read
 * cGau and cGauFile to find and measure a gauge's file.
 */
#include "GauModule.h"

#include "EngineState.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/core/Registry.h"

namespace GauModule {

namespace {
constexpr int kGauSlots = 30000;

void resetInstalledGauges() {
    nGau = 0;
    nGauMax = kGauSlots;
    // One more than nGauMax, because slot 0 stays empty and names sit in 1..30000.
    cGau = QStringList(nGauMax + 1);
    cGauFile = QStringList(nGauMax + 1);
    detail::inventoryPath.clear();
    detail::inventoryFolders.clear();
    detail::measuredBytes.clear();
    detail::inventoryAhead.reset();
    detail::measuredAhead = {};
    detail::cabinetsAhead.reset();
    listedGauges.clear();
    unusedBytes = 0;
}
} // namespace

void ResetForScan() {
    resetInstalledGauges();
    colGauUsed.clear();
    detail::cutNames.clear();
    colGauPanel.clear();
    colPanelFiles.clear();
    colGauPanels.clear();
    // Slots 0 and 1, both empty. The first line loadListIn reads cuts the table to nSysGau + 1 = 1
    // slot, so the first name lands in slot 1.
    cSysGau = QStringList(2);
    nSysGau = 0;
}

void ResetForFind() {
    resetInstalledGauges();
    colGauUsed.clear();
    detail::cutNames.clear();
    colGauMissing.clear();
    missingGauges.clear();
    colGauPanel.clear();
    colPanelFiles.clear();
    colGauPanels.clear();
}

QString DirEntry(const QString& path, int mask) {
    return platform::fs::dirEntry(path, mask);
}

QString ReadSimulatorPath() {
    return platform::readSimulatorFolder();
}

bool IsSimulatorFolder(const QString& folder) {
    const QString path = platform::withTrailingSep(folder);
    // All three lookups are made, in this order, whatever the first ones give.
    const bool aircraft = !DirEntry(path + QStringLiteral("aircraft"), 16).isEmpty();
    const bool gauges = !DirEntry(path + QStringLiteral("gauges"), 16).isEmpty();
    const bool exe = !DirEntry(path + QStringLiteral("fs2002.exe"), 0).isEmpty();
    return aircraft && gauges && exe;
}

namespace detail {

// Needs a table of at least n + 1 slots; with n of 0 or less the set is empty. Twins share a name
// and become one element.
NameSet setOfSlots(const QStringList& table, int n) {
    NameSet set;
    set.reserve(n > 0 ? n : 0);
    for (int i = 1; i <= n; ++i)
        set.insert(table[i]);
    return set;
}

QString gaugeFile(int i, const QString& simulatorPath) {
    if (i < cGauFile.size() && !cGauFile[i].isEmpty())
        return cGauFile[i];
    QString name = cGau.value(i);
    // The unused marker is not part of the file name: "*CESSNA" leads to CESSNA.GAU.
    if (name.startsWith(u'*'))
        name.remove(0, 1);
    return simulatorPath + QStringLiteral("GAUGES") + platform::kSep + name +
           QStringLiteral(".GAU");
}

qint64 gaugeFileLength(int i, const QString& simulatorPath) {
    namespace fs = platform::fs;
    if (i < cGauFile.size() && !cGauFile[i].isEmpty())
        return gaugeFileLengthOf(cGauFile[i]);
    return fs::fileLength(gaugeFile(i, simulatorPath));
}

qint64 gaugeFileLengthOf(const QString& file) {
    namespace fs = platform::fs;
    return fs::fileLength(fs::exactEntryPath(file, QStringLiteral("Cannot read the length of")));
}

QString trimSpaces(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from] == u' ')
        ++from;
    while (to > from && text[to - 1] == u' ')
        --to;
    // For "  A B " from is 2 and to is 5, giving "A B"; for spaces alone from reaches the end and
    // the slice is empty.
    return text.sliced(from, to - from);
}

} // namespace detail

} // namespace GauModule
