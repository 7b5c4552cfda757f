#include "EngineState.h"
#include "GauModule.h"
#include "GaugeLine.h"

#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

namespace GauModule {

int FindMissingGauges(GauWindow& window) {
    int count = 0;
    const int n = int(colGauUsed.size());

    // An entry equal to the name, searched by hash instead of a walk over
    // cGau. A name that holds a separator is one name, not a path, and so
    // matches no file of either kind.
    const detail::NameSet installed = detail::setOfSlots(cGau, detail::filledSlots(cGau, nGau));
    // Taken beside the panels' walk, when the inventory was.
    const detail::NameSet cabinets = detail::cabinetsAhead
                                         ? *std::exchange(detail::cabinetsAhead, std::nullopt)
                                         : detail::cabinetGauges(detail::inventoryFolders);
    static const QList<int> none;

    const bool showsProgress = window.showsProgress();
    for (int k = 0; k < n; ++k) {
        const QString& name = colGauUsed[k];
        if (showsProgress)
            window.setMsg(QStringLiteral("Checking ") + name);
        const bool found = installed.contains(name) || cabinets.contains(name);
        if (!found) {
            // A name the scanner kept cut says so: no gauge of that name can
            // exist, and the report shows only its beginning.
            const MissingGauge gauge{detail::trimSpaces(name), detail::cutNames.contains(name),
                                     k < colGauPanels.size() ? colGauPanels[k] : none};
            const QString cut =
                gauge.cut ? QStringLiteral(" (cut after %1 characters)").arg(GaugeLineParser::kKept)
                          : QString();
            colGauMissing.append(gauge.name + cut + QStringLiteral(" [") + colGauPanel[k] +
                                 QStringLiteral("]"));
            missingGauges.append(gauge);
            ++count;
        }
    }

    window.setSpace(QString());
    window.setCleanEnabled(false);
    window.setMsg(QString());
    window.setMsgBottom(QString());
    window.flush();
    return count;
}

} // namespace GauModule
