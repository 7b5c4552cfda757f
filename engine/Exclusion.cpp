#include "GauModule.h"

#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

namespace GauModule {

void LoadExclusionList() {
    const QString path = platform::programFolder() + platform::kSep + QStringLiteral("sysgau.txt");
    // Mask 0: a folder, or a hidden or system file, of that name is no list.
    if (DirEntry(path, 0).isEmpty()) {
        // Only a list that is not there counts as none. A program folder that
        // cannot be looked into may hold one, and taking it as empty would
        // offer the gauges it names for deletion.
        const platform::fs::Listing folder(platform::withTrailingSep(platform::programFolder()),
                                           platform::fs::maskFilesAndFolders);
        if (folder.error() != 0 && !platform::fs::isNotThere(folder.error()))
            throw platform::Error::fromErrno(folder.error(),
                                             QStringLiteral("Cannot look for sysgau.txt in"),
                                             platform::programFolder());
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
    bool anyLine = false;
    for (;;) {
        line.resize(0);
        if (!reader.readLine(piece))
            break;
        if (!anyLine) {
            // From the first line on the table has exactly slots 0..nSysGau.
            cSysGau.resize(nSysGau + 1);
            anyLine = true;
        }
        // Nothing is trimmed: " ;x" is a name, and so is an empty line.
        if (line.startsWith(u';'))
            continue;
        cSysGau.append(platform::upperCase(line));
        ++nSysGau;
    }
    SortStrings(cSysGau, false, 1, nSysGau);
}

} // namespace GauModule
