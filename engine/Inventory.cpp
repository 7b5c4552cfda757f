#include "EngineState.h"
#include "GauModule.h"

#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

namespace GauModule {

namespace {
constexpr int kGauGrowth = 10000;
}

void LoadInstalledGauges(GauWindow& window, const QString& simulatorPath) {
    namespace fs = platform::fs;
    detail::inventoryPath = simulatorPath;

    // On a sorted list the walk that stops at the first greater name finds
    // exactly the names the list holds, so a set answers the same. A list
    // that is not sorted (never loaded by LoadExclusionList) keeps the walk.
    const int nExcluded = detail::filledSlots(cSysGau, nSysGau);
    const bool sorted = detail::slotsAscending(cSysGau, nExcluded);
    const detail::NameSet excluded =
        sorted ? detail::setOfSlots(cSysGau, nExcluded) : detail::NameSet();
    const auto isExcluded = [&](const QString& name) {
        return sorted ? excluded.contains(name) : detail::walkFindsName(cSysGau, nExcluded, name);
    };

    fs::Listing listing(simulatorPath + QStringLiteral("GAUGES") + platform::kSep +
                            QStringLiteral("*.GAU"),
                        fs::maskFiles);
    for (QString name = listing.next(); !name.isEmpty(); name = listing.next()) {
        if (window.yield())
            throw Stopped{};
        if (platform::upperCase(name.right(3)) != QLatin1String("GAU"))
            continue;
        window.setMsg(QStringLiteral("Found ") + name);
        const QString gauge =
            platform::upperCase(name.left(std::max<qsizetype>(0, name.size() - 4)));
        if (isExcluded(gauge))
            continue;
        ++nGau;
        if (nGau > nGauMax)
            nGauMax += kGauGrowth;
        if (cGau.size() <= nGauMax)
            cGau.resize(nGauMax + 1);
        cGau[nGau] = gauge;
    }
    window.flush();
    SortStrings(cGau, false, 1, nGau);
}

} // namespace GauModule
