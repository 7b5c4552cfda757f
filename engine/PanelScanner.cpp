#include "EngineState.h"
#include "GauModule.h"
#include "PanelWalk.h"

#include "platform/core/FileSystem.h"
#include "platform/core/NameRules.h"
#include "platform/core/Paths.h"
#include "platform/core/ReadAhead.h"

namespace GauModule {

namespace {

namespace fs = platform::fs;
using detail::PanelNames;
using detail::PanelWalk;
using detail::WalkNode;
using detail::WalkNodePtr;

// What one top-level scan keeps beside the module lists.
struct ScanRun {
    fs::RunCache cache;
    detail::NameIndex used;   // the names of colGauUsed and their positions
    detail::NameSet excluded; // slots 1..nSysGau of cSysGau
    QSet<QString> entered;    // identities of the folders entered so far
    // Per name number of the walk: its position in colGauUsed, -1 for a name
    // not recorded (yet), -2 for one not met yet.
    std::vector<int> positions;
};

QString panelPattern(const GauWindow& window) {
    return window.allPanelsChecked() ? QStringLiteral("*.cfg") : QStringLiteral("panel.cfg");
}

// Records what one panel file names, as far as it could be read.
void applyPanelNames(ScanRun& run, const QString& panelPath, const PanelNames& found) {
    // The panel's position in colPanelFiles, given when it first names a
    // recorded name. Each name comes once per panel file.
    int panel = -1;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const size_t id = size_t(found.ids.at(i));
        if (id >= run.positions.size())
            run.positions.resize(std::max(id + 1, run.positions.size() * 2), -2);
        int& k = run.positions[id];
        // A name is looked up by its text once per scan: the first time it
        // is met, among the names recorded before the scan.
        if (k == -2)
            k = run.used.find(found.name(i));
        if (k < 0) {
            const QString recorded = found.name(i).toString();
            k = int(colGauUsed.size());
            run.used.insert(recorded, k);
            colGauUsed.append(recorded);
            colGauPanel.append(panelPath);
            if (found.cut.at(i))
                detail::cutNames.insert(recorded);
        }
        if (panel < 0) {
            panel = int(colPanelFiles.size());
            colPanelFiles.append(panelPath);
        }
        if (colGauPanels.size() <= k)
            colGauPanels.resize(k + 1);
        colGauPanels[k].append(panel);
    }
    if (found.failure)
        std::rethrow_exception(found.failure);
}

// The folder as "Searching for panels..." names it (each system's rule in
// NameRules.h).
QString folderShown(const QString& cFolder) {
    return platform::names::ofFolderShown(cFolder.left(cFolder.size() - 1));
}

// `listed`: a listing returned the folder (a subfolder, or a folder at the
// simulator folder's top), so it exists.
void scanFolder(GauWindow& window, ScanRun& run, PanelWalk& walk, const WalkNodePtr& node,
                bool listed) {
    WalkNode& folder = walk.take(node);
    const QString& cFolder = folder.path;
    // A folder reached again through a link or junction is not entered a
    // second time: it would otherwise be scanned without end.
    const QString& identity = folder.identity;
    if (!identity.isEmpty() && run.entered.contains(identity)) {
        walk.drop(node);
        return;
    }

    // The listing never holds the folder's own and parent entries, so an
    // empty folder lists nothing although it exists. A starting folder that
    // does not exist yields nothing; a folder that exists and cannot be
    // listed (no permission, an I/O error, gone since its parent's listing,
    // a path beyond what the system takes) ends the scan: passing over it
    // would offer its aircraft's gauges for deletion. (The panel files are a
    // part of this listing, so they need no guard listing of their own.)
    const fs::Listing& all = *folder.listing;
    if (all.error() != 0) {
        if (listed || !identity.isEmpty())
            throw platform::Error::fromErrno(all.error(), QStringLiteral("Cannot list the folder"),
                                             cFolder.chopped(1));
        walk.drop(node);
        return;
    }
    if (!identity.isEmpty())
        run.entered.insert(identity);

    window.setMsg(QStringLiteral("Searching for panels...") + QChar(13) + folderShown(cFolder));

    // Every subfolder before any panel file of this folder.
    for (WalkNodePtr& sub : folder.subfolders) {
        const WalkNodePtr child = std::move(sub);
        scanFolder(window, run, walk, child, true);
    }

    // The panel files come from the same listing: the folder is listed once.
    // The workers read the files of the pattern the scan began with; should
    // the box have changed since, the files are read here.
    const QString pattern = panelPattern(window);
    const bool readAhead = pattern == walk.rules().panelPattern;
    std::size_t next = 0;
    fs::Listing panels = all.filtered(pattern, fs::maskFiles);
    for (QString name = panels.next(); !name.isEmpty(); name = panels.next()) {
        if (window.yield())
            throw Stopped{};
        if (!detail::isPassedOverFile(fs::nameKey(name))) {
            const QString panelPath = cFolder + detail::entryName(name);
            if (readAhead && next < folder.panels.size()) {
                const WalkNodePtr file = std::move(folder.panels[next++]);
                applyPanelNames(run, panelPath, walk.take(file).names);
            } else {
                applyPanelNames(run, panelPath, walk.readHere(panelPath));
            }
        }
        // Unchecked now, the listing of every *.cfg ends here. A listing of
        // panel.cfg goes on: on Linux, Panel.cfg and PANEL.CFG may be there
        // beside it, each a file of its own (on Windows there is one).
        if (!window.allPanelsChecked() && pattern != QLatin1String("panel.cfg"))
            break;
    }
    // Files read ahead that this walk passed over no longer count against the
    // workers' allowance.
    if (next < folder.panels.size())
        walk.drop(node);
}

void prepare(ScanRun& run) {
    run.used.reserve(colGauUsed.size());
    for (qsizetype k = 0; k < colGauUsed.size(); ++k)
        run.used.insert(colGauUsed[k], int(k));
    run.excluded = detail::setOfSlots(cSysGau, detail::filledSlots(cSysGau, nSysGau));
}

// The inventory and the marking that follow list the GAUGES folders beside
// the aircraft folders and measure their gauges: threads of their own bring
// those in while the panels are read, for the first Scan after the computer
// starts.
void startReadAhead(fs::ReadAhead& ahead, const QString& simulatorPath) {
    ahead.warmFolders(simulatorPath, QStringLiteral("GAUGES"), QStringLiteral(".GAU"));
}

// Scans `folders` in order as one run.
void scanFolders(GauWindow& window, const QStringList& folders, bool bFindMode, bool listed) {
    ScanRun run;
    prepare(run);
    PanelWalk walk({bFindMode, panelPattern(window), &run.excluded},
                   PanelWalk::workersFor(detail::scanWorkers));
    std::vector<WalkNodePtr> roots;
    for (qsizetype i = 0; i < folders.size(); ++i)
        roots.push_back(walk.addRoot(folders.at(i), int(i)));
    for (const WalkNodePtr& root : roots)
        scanFolder(window, run, walk, root, listed);
    window.flush();
}

} // namespace

void ScanPanelFolder(GauWindow& window, const QString& cFolder, bool bFindMode) {
    // It ends with the scan, however the scan ends.
    fs::ReadAhead ahead;
    const QString folder = cFolder.chopped(1);
    startReadAhead(ahead, folder.left(folder.lastIndexOf(platform::kSep) + 1));
    scanFolders(window, {cFolder}, bFindMode, false);
}

void ScanAircraftFolders(GauWindow& window, const QString& simulatorPath, bool bFindMode) {
    fs::ReadAhead ahead;
    startReadAhead(ahead, simulatorPath);
    scanFolders(window, TopFolders(simulatorPath, QStringLiteral("AIRCRAFT")), bFindMode, true);
}

} // namespace GauModule
