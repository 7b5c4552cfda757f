/*
 * Finds the drive that holds a path by longest matching root, leaving the platform's own matching
 * rules to drives_os.
 */
#include "Drives.h"
#include "DrivesOs.h"

#include "Paths.h"

namespace platform {

Drive driveHolding(const QString& path) {
    Drive best;
    qsizetype bestLength = -1;
    for (const Drive& d : drives()) {
        // The separator test keeps a root "/mnt/c" from leading "/mnt/cd".
        const QString& root = d.root;
        const bool leads =
            path == root ||
            (path.startsWith(root) && (root.endsWith(kSep) || path.mid(root.size(), 1) == kSep));
        // Of equally long roots, the first listed wins.
        if (drives_os::holds(d, path, leads) && root.size() > bestLength) {
            best = d;
            bestLength = root.size();
        }
    }
    return best.name.isEmpty() ? drives_os::none() : best;
}

QString driveOf(const QString& path) {
    return driveHolding(path).name;
}

} // namespace platform
