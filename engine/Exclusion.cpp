#include "GauModule.h"

#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

namespace GauModule {

void LoadExclusionList() {
    const QString path = platform::programFolder() + platform::kSep + QStringLiteral("sysgau.txt");
    // Mask 0: a folder, or a hidden or system file, of that name is no list.
    if (DirEntry(path, 0).isEmpty())
        return;

    platform::fs::TextReader reader(path);
    bool anyLine = false;
    while (!reader.atEnd()) {
        QString line = reader.readLine();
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
