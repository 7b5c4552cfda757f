#include "EngineState.h"
#include "GauModule.h"

#include "platform/core/FileSystem.h"
#include "platform/core/NameRules.h"
#include "platform/core/Paths.h"

#include <algorithm>
#include <numeric>

namespace GauModule {

namespace {
constexpr int kGauGrowth = 10000;
}

QStringList TopFolders(const QString& simulatorPath, const QString& upperName) {
    return platform::names::foldersNamed(simulatorPath, upperName);
}

void LoadInstalledGauges(GauWindow& window, const QString& simulatorPath) {
    namespace fs = platform::fs;
    detail::inventoryPath = simulatorPath;
    detail::inventoryFolders = TopFolders(simulatorPath, QStringLiteral("GAUGES"));

    // LoadExclusionList sorts the list, and on a sorted list the walk that
    // stops at the first greater name finds exactly the names the list
    // holds: a set answers the same.
    const detail::NameSet excluded =
        detail::setOfSlots(cSysGau, detail::filledSlots(cSysGau, nSysGau));

    for (const QString& folder : detail::inventoryFolders) {
        fs::Listing listing(folder + QStringLiteral("*.GAU"), fs::maskFiles);
        // A gauge folder that is there but cannot be listed would hide its
        // gauges: Find would report them missing and Scan show a list that
        // is not the installation's.
        if (listing.error() != 0)
            throw platform::Error::fromErrno(
                listing.error(), QStringLiteral("Cannot list the folder"), folder.chopped(1));
        for (QString name = listing.next(); !name.isEmpty(); name = listing.next()) {
            if (window.yield())
                throw Stopped{};
            if (platform::upperCase(name.right(3)) != QLatin1String("GAU"))
                continue;
            window.setMsg(QStringLiteral("Found ") + fs::readableName(name));
            const QString gauge = fs::nameKey(name.left(std::max<qsizetype>(0, name.size() - 4)));
            if (excluded.contains(gauge))
                continue;
            ++nGau;
            if (nGau > nGauMax)
                nGauMax += kGauGrowth;
            if (cGau.size() <= nGauMax)
                cGau.resize(nGauMax + 1);
            if (cGauFile.size() <= nGauMax)
                cGauFile.resize(nGauMax + 1);
            cGau[nGau] = gauge;
            cGauFile[nGau] = folder + name;
        }
    }
    window.flush();
    if (nGau < 2)
        return;

    // Ascending by name; twins by their file's own name, then by their GAUGES
    // folder in listing order (the order they were found in, which a stable
    // sort keeps).
    constexpr int first = 1;
    QList<int> order(nGau);
    std::iota(order.begin(), order.end(), first);
    const auto fileName = [](int i) {
        const QString& path = cGauFile[i];
        return QStringView(path).mid(path.lastIndexOf(platform::kSep) + 1);
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (const int c = QString::compare(cGau[a], cGau[b], Qt::CaseSensitive))
            return c < 0;
        return fileName(a).compare(fileName(b), Qt::CaseSensitive) < 0;
    });
    QStringList names(order.size()), files(order.size());
    for (qsizetype k = 0; k < order.size(); ++k) {
        names[k] = std::move(cGau[order[k]]);
        files[k] = std::move(cGauFile[order[k]]);
    }
    for (qsizetype k = 0; k < order.size(); ++k) {
        cGau[first + k] = std::move(names[k]);
        cGauFile[first + k] = std::move(files[k]);
    }
}

} // namespace GauModule
