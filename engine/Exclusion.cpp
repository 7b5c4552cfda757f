#include "GauModule.h"

#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

namespace GauModule {

namespace {

// Adds the names of `folder`'s sysgau.txt to cSysGau; the table has exactly
// slots 0..nSysGau from the first line read on.
void loadListIn(const QString& folder) {
    const QString path = folder + platform::kSep + QStringLiteral("sysgau.txt");
    // Mask 0: a folder, or a hidden or system file, of that name is no list.
    if (DirEntry(path, 0).isEmpty()) {
        // Only a list that is not there counts as none. A folder that cannot
        // be looked into may hold one, and taking it as empty would offer
        // the gauges it names for deletion.
        const platform::fs::Listing listing(platform::withTrailingSep(folder),
                                            platform::fs::maskFilesAndFolders);
        if (listing.error() != 0 && !platform::fs::isNotThere(listing.error()))
            throw platform::Error::fromErrno(
                listing.error(), QStringLiteral("Cannot look for sysgau.txt in"), folder);
        return;
    }

    // A gauge's name holds at most 251 characters (255 with ".GAU"): a line
    // longer than that can match none, and is kept only to its first
    // kLineKept characters, so a file without line ends costs no more.
    constexpr qsizetype kLineKept = 256;
    platform::fs::TextReader reader(path);
    QString line;
    const std::function<void(QStringView)> piece = [&](QStringView text) {
        line.append(text.first(std::min(text.size(), kLineKept - line.size())));
    };
    for (;;) {
        line.resize(0);
        if (!reader.readLine(piece))
            break;
        cSysGau.resize(nSysGau + 1);
        // Nothing is trimmed: " ;x" is a name, and so is an empty line.
        if (line.startsWith(u';'))
            continue;
        QString name = platform::upperCase(line);
        // "Cessna.gau" means the gauge of Cessna.gau, as a user would read it.
        if (name.size() > 4 && name.endsWith(QLatin1String(".GAU")))
            name.chop(4);
        cSysGau.append(name);
        ++nSysGau;
    }
}

} // namespace

void LoadExclusionList() {
    loadListIn(platform::programFolder());
    // A copy that keeps its files in the per-user data folder still heeds
    // the list beside its executable.
    const QString beside = platform::besideExecutableFolder();
    if (!beside.isEmpty())
        loadListIn(beside);
    SortStrings(cSysGau, false, 1, nSysGau);
}

} // namespace GauModule
