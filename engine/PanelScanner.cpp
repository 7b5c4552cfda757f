#include "EngineState.h"
#include "GauModule.h"
#include "GaugeLine.h"

#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/core/ReadAhead.h"

namespace GauModule {

namespace {

namespace fs = platform::fs;

// What one top-level scan keeps beside the module lists.
struct ScanRun {
    fs::RunCache cache;
    detail::NameIndex used;   // the names of colGauUsed and their positions
    detail::NameSet excluded; // slots 1..nSysGau of cSysGau
    QSet<QString> entered;    // identities of the folders entered so far
    GaugeLineParser parser;   // its buffers are reused line after line
};

// A file name holds at most 255 characters, ".GAU" included.
constexpr qsizetype kLongestGaugeName = 255 - 4;

bool isPassedOverFolder(const QString& upperName) {
    return upperName == QLatin1String("SOUND") || upperName == QLatin1String("MODEL") ||
           upperName.startsWith(QLatin1String("TEXTURE"));
}

bool isPassedOverFile(const QString& upperName) {
    return upperName == QLatin1String("AIRCRAFT.CFG") || upperName == QLatin1String("MODEL.CFG") ||
           upperName == QLatin1String("SOUND.CFG");
}

QString panelPattern(const GauWindow& window) {
    return window.allPanelsChecked() ? QStringLiteral("*.cfg") : QStringLiteral("panel.cfg");
}

void readPanelFile(ScanRun& run, const QString& panelPath, bool bFindMode) {
    fs::TextReader reader(panelPath);
    // The panel's position in colPanelFiles, given when it first names a
    // recorded name. A panel is read in one go, so a name it already named
    // ends with this position.
    int panel = -1;
    GaugeLineParser& parser = run.parser;
    bool begun = false;
    const std::function<void(QStringView)> feed = [&](QStringView piece) {
        if (!begun) {
            parser.begin(bFindMode);
            begun = true;
        }
        parser.feed(piece);
    };
    for (;;) {
        // A line comes whole unless it is too long to hold, and then in
        // pieces; both give the same names.
        QStringView line;
        begun = false;
        const fs::TextReader::Line got = reader.readLine(line, feed);
        if (got == fs::TextReader::Line::End)
            break;
        if (got == fs::TextReader::Line::Whole ? !parser.parseWhole(line, bFindMode)
                                               : !begun || !parser.finish())
            continue;
        const qsizetype whole = parser.text().size();
        VisitGaugeLineNames(parser, [&](QStringView name) {
            // A scan-mode line of n parts yields n names of growing length.
            // A shorter name than the whole text that is longer than any file
            // name can match no installed gauge; recording them all would make
            // one hostile line cost the square of its length.
            if (!bFindMode && name.size() > kLongestGaugeName && name.size() < whole)
                return;
            // Both tests are plain membership: a walk until the first equal
            // name gives the same answer.
            if (run.excluded.contains(name))
                return;
            int k = run.used.find(name);
            if (k < 0) {
                const QString recorded = name.toString();
                k = int(colGauUsed.size());
                run.used.insert(recorded, k);
                colGauUsed.append(recorded);
                colGauPanel.append(panelPath);
                if (parser.cut() && name.size() == whole)
                    detail::cutNames.insert(recorded);
            }
            if (panel < 0) {
                panel = int(colPanelFiles.size());
                colPanelFiles.append(panelPath);
            }
            if (colGauPanels.size() <= k)
                colGauPanels.resize(k + 1);
            QList<int>& panels = colGauPanels[k];
            if (panels.isEmpty() || panels.last() != panel)
                panels.append(panel);
        });
    }
}

// The name by which an entry that a listing returned is used. On Linux the
// entry's own name: two entries may share an upper-cased name there, and the
// upper-cased one would reach the first of them every time. On Windows the
// upper-cased name, which reaches the one entry there is and is what the
// panel paths record.
QString entryName(const QString& name) {
#ifdef _WIN32
    return platform::upperCase(name);
#else
    return name;
#endif
}

// "Searching for panels..." names the folder as it is found on Linux, where
// a path in other letters names nothing; Windows shows it in lower case.
QString folderShown(const QString& cFolder) {
    const QString folder = cFolder.left(cFolder.size() - 1);
#ifdef _WIN32
    return platform::lowerCase(folder);
#else
    return platform::displayPath(folder);
#endif
}

// `listed`: a listing returned the folder (a subfolder, or a folder at the
// simulator folder's top), so it exists.
void scanFolder(GauWindow& window, ScanRun& run, const QString& cFolder, bool bFindMode,
                bool listed) {
    // A folder reached again through a link or junction is not entered a
    // second time: it would otherwise be scanned without end.
    const QString identity = fs::folderIdentity(cFolder);
    if (!identity.isEmpty() && run.entered.contains(identity))
        return;

    // The listing never holds the folder's own and parent entries, so an
    // empty folder lists nothing although it exists. A starting folder that
    // does not exist yields nothing; a folder that exists and cannot be
    // listed (no permission, an I/O error, gone since its parent's listing,
    // a path beyond what the system takes) ends the scan: passing over it
    // would offer its aircraft's gauges for deletion. (The panel files are a
    // part of this listing, so they need no guard listing of their own.)
    const fs::Listing all(cFolder, fs::maskFilesAndFolders);
    if (all.error() != 0) {
        if (listed || !identity.isEmpty())
            throw platform::Error::fromErrno(all.error(), QStringLiteral("Cannot list the folder"),
                                             cFolder.chopped(1));
        return;
    }
    if (!identity.isEmpty())
        run.entered.insert(identity);

    window.setMsg(QStringLiteral("Searching for panels...") + QChar(13) + folderShown(cFolder));

    // The listing is finished before any recursion starts; it knows which of
    // its entries are folders.
    QStringList subFolders;
    for (qsizetype i = 0; i < all.names().size(); ++i) {
        if (!all.isFolder(i))
            continue;
        const QString& name = all.names().at(i);
        if (!isPassedOverFolder(fs::nameKey(name)))
            subFolders.append(entryName(name));
    }
    for (const QString& name : subFolders)
        scanFolder(window, run, cFolder + name + platform::kSep, bFindMode, true);

    // The panel files come from the same listing: the folder is listed once.
    const QString pattern = panelPattern(window);
    fs::Listing panels = all.filtered(pattern, fs::maskFiles);
    for (QString name = panels.next(); !name.isEmpty(); name = panels.next()) {
        if (window.yield())
            throw Stopped{};
        if (!isPassedOverFile(fs::nameKey(name)))
            readPanelFile(run, cFolder + entryName(name), bFindMode);
        // Unchecked now, the listing of every *.cfg ends here. A listing of
        // panel.cfg goes on: on Linux, Panel.cfg and PANEL.CFG may be there
        // beside it, each a file of its own (on Windows there is one).
        if (!window.allPanelsChecked() && pattern != QLatin1String("panel.cfg"))
            break;
    }
}

ScanRun& prepare(ScanRun& run) {
    run.used.reserve(colGauUsed.size());
    for (qsizetype k = 0; k < colGauUsed.size(); ++k)
        run.used.insert(colGauUsed[k], int(k));
    run.excluded = detail::setOfSlots(cSysGau, detail::filledSlots(cSysGau, nSysGau));
    return run;
}

// Lists and reads ahead of the scan by the scan's own rules, on threads of
// its own, so that the scan finds in memory what it would otherwise wait for
// the disk to give, one request at a time. The inventory and the marking
// that follow list the GAUGES folders beside cFolder and measure their
// gauges: those are warmed too. The scan itself lists and reads everything
// as before.
void startReadAhead(fs::ReadAhead& ahead, const QString& cFolder) {
    ahead.warmTree(cFolder,
                   {[](const QString& upperName) { return !isPassedOverFolder(upperName); },
                    [](const QString& upperName) {
                        return upperName.endsWith(QLatin1String(".CFG")) &&
                               !isPassedOverFile(upperName);
                    }});
    const QString folder = cFolder.chopped(1);
    ahead.warmFolders(folder.left(folder.lastIndexOf(platform::kSep) + 1), QStringLiteral("GAUGES"),
                      QStringLiteral(".GAU"));
}

} // namespace

void ScanPanelFolder(GauWindow& window, const QString& cFolder, bool bFindMode) {
    // It ends with the scan, however the scan ends.
    fs::ReadAhead ahead;
    startReadAhead(ahead, cFolder);
    ScanRun run;
    scanFolder(window, prepare(run), cFolder, bFindMode, false);
    window.flush();
}

void ScanAircraftFolders(GauWindow& window, const QString& simulatorPath, bool bFindMode) {
#ifdef _WIN32
    ScanPanelFolder(window, simulatorPath + QStringLiteral("AIRCRAFT") + platform::kSep, bFindMode);
#else
    fs::ReadAhead ahead;
    startReadAhead(ahead, simulatorPath + QStringLiteral("AIRCRAFT") + platform::kSep);
    ScanRun run;
    prepare(run);
    for (const QString& folder : TopFolders(simulatorPath, QStringLiteral("AIRCRAFT")))
        scanFolder(window, run, folder, bFindMode, true);
    window.flush();
#endif
}

} // namespace GauModule
