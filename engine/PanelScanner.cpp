#include "EngineState.h"
#include "GauModule.h"
#include "GaugeLine.h"

#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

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
    const std::function<void(QStringView)> feed = [&](QStringView piece) { parser.feed(piece); };
    for (;;) {
        parser.begin(bFindMode);
        if (!reader.readLine(feed))
            break;
        if (!parser.finish())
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

// `listed`: the folder was found as a subfolder of the folder scanned before.
void scanFolder(GauWindow& window, ScanRun& run, const QString& cFolder, bool bFindMode,
                bool listed) {
    // A folder reached again through a link or junction is not entered a
    // second time: it would otherwise be scanned without end.
    const QString identity = fs::folderIdentity(cFolder);
    if (!identity.isEmpty() && run.entered.contains(identity))
        return;
    // A subfolder that was listed but cannot be reached by its name (a path
    // beyond what the system takes, a name it cannot spell back): asking for
    // its attributes raises the error.
    if (identity.isEmpty() && listed)
        fs::attributes(cFolder);

    // The listing never holds the folder's own and parent entries, so an
    // empty folder lists nothing although it exists; only a folder that
    // cannot be listed is passed over. (The panel files are a part of this
    // listing, so they need no guard listing of their own.)
    const fs::Listing all(cFolder, fs::maskFilesAndFolders);
    if (all.names().isEmpty() && identity.isEmpty())
        return;
    if (!identity.isEmpty())
        run.entered.insert(identity);

    window.setMsg(QStringLiteral("Searching for panels...") + QChar(13) +
                  platform::lowerCase(cFolder.left(cFolder.size() - 1)));

    // The listing is finished before any recursion starts; it knows which of
    // its entries are folders.
    QStringList subFolders;
    for (qsizetype i = 0; i < all.names().size(); ++i) {
        if (!all.isFolder(i))
            continue;
        const QString upperName = platform::upperCase(all.names().at(i));
        if (!isPassedOverFolder(upperName))
            subFolders.append(upperName);
    }
    for (const QString& name : subFolders)
        scanFolder(window, run, cFolder + name + platform::kSep, bFindMode, true);

    // The panel files come from the same listing: the folder is listed once.
    fs::Listing panels = all.filtered(panelPattern(window), fs::maskFiles);
    for (QString name = panels.next(); !name.isEmpty(); name = panels.next()) {
        const QString upperName = platform::upperCase(name);
        if (window.yield())
            throw Stopped{};
        if (!isPassedOverFile(upperName))
            readPanelFile(run, cFolder + upperName, bFindMode);
        // Unchecked, only the first panel.cfg the folder lists is read.
        if (!window.allPanelsChecked())
            break;
    }
}

} // namespace

void ScanPanelFolder(GauWindow& window, const QString& cFolder, bool bFindMode) {
    ScanRun run;
    run.used.reserve(colGauUsed.size());
    for (qsizetype k = 0; k < colGauUsed.size(); ++k)
        run.used.insert(colGauUsed[k], int(k));
    run.excluded = detail::setOfSlots(cSysGau, detail::filledSlots(cSysGau, nSysGau));
    scanFolder(window, run, cFolder, bFindMode, false);
    window.flush();
}

} // namespace GauModule
