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
    detail::NameIndex used;   // the names colGauUsed held before the scan, and their positions
    detail::NameSet excluded; // slots 1..nSysGau of cSysGau
    QSet<QString> entered;    // identities of the folders entered so far
    // Per name number of the walk: its position in colGauUsed, -1 for a name
    // not recorded (yet), -2 for one not met yet.
    std::vector<int> positions;
    // What colGauPanels gains, gathered in the order found and added to it
    // at the end in one pass: the positions in colGauUsed that the panel
    // files name, file after file, and where each file's begin. Appending
    // to one of many thousand lists per name costs far more.
    std::vector<int> named;
    std::vector<qsizetype> fileStarts; // per panel position from firstPanel on
    int firstPanel = 0;
};

// Adds what `run` gathered to colGauPanels, as appending it name by name in
// the order found would have.
void addNamedPanels(ScanRun& run) {
    if (run.fileStarts.empty())
        return;
    // Every position named is one of colGauUsed's.
    std::vector<int> counts(size_t(colGauUsed.size()), 0);
    for (const int k : run.named)
        ++counts[size_t(k)];
    // The table reaches the last position named, as appending name by name
    // makes it.
    qsizetype top = 0;
    for (size_t k = 0; k < counts.size(); ++k)
        if (counts[k] > 0)
            top = qsizetype(k) + 1;
    if (colGauPanels.size() < top)
        colGauPanels.resize(top);
    // Each list grown once to its new size, then filled through a cursor.
    std::vector<int*> next(counts.size(), nullptr);
    QList<int>* lists = colGauPanels.data();
    for (size_t k = 0; k < counts.size(); ++k) {
        if (counts[k] == 0)
            continue;
        QList<int>& list = lists[k];
        const qsizetype had = list.size();
        list.resize(had + counts[k]);
        next[k] = list.data() + had;
    }
    run.fileStarts.push_back(qsizetype(run.named.size()));
    for (size_t f = 0; f + 1 < run.fileStarts.size(); ++f) {
        const int panel = run.firstPanel + int(f);
        for (qsizetype i = run.fileStarts[f]; i < run.fileStarts[f + 1]; ++i)
            *next[size_t(run.named[size_t(i)])]++ = panel;
    }
    run.named.clear();
    run.fileStarts.clear();
}

QString panelPattern(const GauWindow& window) {
    return window.allPanelsChecked() ? QStringLiteral("*.cfg") : QStringLiteral("panel.cfg");
}

// Records what one panel file names, as far as it could be read.
void applyPanelNames(ScanRun& run, const QString& panelPath, const PanelNames& found) {
    // The panel's position in colPanelFiles, given when it first names a
    // recorded name. Each name comes once per panel file.
    int panel = -1;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const PanelNames::Name& name = found.names[size_t(i)];
        const size_t id = size_t(name.id);
        if (id >= run.positions.size())
            run.positions.resize(std::max(id + 1, run.positions.size() * 2), -2);
        int& k = run.positions[id];
        // A name is looked up by its text once per scan: the first time it
        // is met, among the names recorded before the scan. One recorded
        // since is known by its number, which is the name's alone.
        if (k == -2)
            k = run.used.find(name.entry->name(), name.entry->hash);
        if (k < 0) {
            const QString recorded = name.entry->name().toString();
            k = int(colGauUsed.size());
            colGauUsed.append(recorded);
            colGauPanel.append(panelPath);
            if (found.isCut(i))
                detail::cutNames.insert(recorded);
        }
        if (panel < 0) {
            panel = int(colPanelFiles.size());
            colPanelFiles.append(panelPath);
            run.fileStarts.push_back(qsizetype(run.named.size()));
        }
        run.named.push_back(k);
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
    // second time: it would otherwise be scanned without end. It counts as
    // entered at once: one that cannot be listed ends the scan below.
    const QString& identity = folder.identity;
    if (!identity.isEmpty()) {
        const qsizetype had = run.entered.size();
        run.entered.insert(identity);
        if (run.entered.size() == had) {
            walk.drop(node);
            return;
        }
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

    if (window.showsProgress())
        window.setMsg(QStringLiteral("Searching for panels...") + QChar(13) + folderShown(cFolder));

    // Every subfolder before any panel file of this folder.
    for (WalkNodePtr& sub : folder.subfolders) {
        WalkNodePtr child = std::move(sub);
        scanFolder(window, run, walk, child, true);
        walk.retire(std::move(child));
    }

    // The panel files come from the same listing: the folder is listed once.
    // The workers read the files of the pattern the scan began with; should
    // the box have changed since, the files are read here.
    const QString pattern = panelPattern(window);
    const bool readAhead = pattern == walk.rules().panelPattern && folder.children;
    std::size_t next = 0;
    // The files of the walk's own pattern were picked out with the listing.
    std::optional<fs::Listing> picked;
    if (!readAhead)
        picked.emplace(all.filtered(pattern, fs::maskFiles));
    const fs::Listing& panels = readAhead ? *folder.children->panelFiles : *picked;
    for (qsizetype j = 0; j < panels.names().size(); ++j) {
        const QString& name = panels.names()[j];
        if (window.yield())
            throw Stopped{};
        const bool passedOver = readAhead ? bool(folder.children->passedOver[size_t(j)])
                                          : detail::isPassedOverFile(panels.key(j));
        if (!passedOver) {
            if (readAhead && next < folder.panels.size()) {
                // The node's path is this folder's and the entry's name, as
                // the walk made it with the node.
                WalkNodePtr file = std::move(folder.panels[next++]);
                const WalkNode& read = walk.take(file);
                applyPanelNames(run, read.path, read.names);
                walk.retire(std::move(file));
            } else {
                const QString panelPath = cFolder + detail::entryName(name);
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

// Scans `folders` in order as one run. With `inventoryOf`, the inventory of
// that simulator folder is taken beside the walk, for LoadInstalledGauges.
void scanFolders(GauWindow& window, const QStringList& folders, bool bFindMode, bool listed,
                 const QString* inventoryOf = nullptr) {
    ScanRun run;
    prepare(run);
    run.firstPanel = int(colPanelFiles.size());
    // Before the walk, whose workers may write it until the walk ends.
    std::optional<detail::GaugeInventory> inventory;
    PanelWalk walk({bFindMode, panelPattern(window), &run.excluded},
                   PanelWalk::workersFor(detail::scanWorkers));
    if (inventoryOf) {
        walk.setSideTask([&inventory, simulatorPath = *inventoryOf,
                          gauges = TopFolders(*inventoryOf, QStringLiteral("GAUGES")),
                          excluded = detail::exclusionNames(),
                          findMode = bFindMode](const std::atomic<bool>& stop) {
            inventory =
                detail::TakeInventory(simulatorPath, gauges, excluded, !findMode, findMode, stop);
        });
    }
    std::vector<WalkNodePtr> roots;
    for (qsizetype i = 0; i < folders.size(); ++i)
        roots.push_back(walk.addRoot(folders.at(i), int(i)));
    try {
        for (const WalkNodePtr& root : roots)
            scanFolder(window, run, walk, root, listed);
    } catch (...) {
        // What was found before an error or a stop is kept, as ever.
        addNamedPanels(run);
        throw;
    }
    addNamedPanels(run);
    if (walk.finishSideTask())
        detail::inventoryAhead = std::move(inventory);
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
    // With workers, one of them takes the inventory while the others read
    // the panels; alone, the scanner has the gauge folders brought in by
    // the read-ahead.
    fs::ReadAhead ahead;
    if (PanelWalk::workersFor(detail::scanWorkers) == 0)
        startReadAhead(ahead, simulatorPath);
    scanFolders(window, TopFolders(simulatorPath, QStringLiteral("AIRCRAFT")), bFindMode, true,
                &simulatorPath);
}

} // namespace GauModule
