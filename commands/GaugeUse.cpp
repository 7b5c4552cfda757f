/*
 * Builds the question asked before gauges in use are deleted, from the panel counts the engine
 * holds.
 */
#include "GaugeUse.h"

#include "engine/GauModule.h"

namespace commands {

namespace {
constexpr int kGaugesShown = 10;
}

QString inUseWarning(const QStringList& checkedNames) {
    const QHash<QString, int> positions = GauModule::UsedNamePositions();
    QStringList lines;
    int used = 0;
    for (const QString& name : checkedNames) {
        const int panels = GauModule::PanelCountOf(positions, name);
        if (panels == 0)
            continue;
        // Counting goes on past the limit while the lines stop: 13 gauges in use give ten lines,
        // then "and 3 more".
        if (++used <= kGaugesShown)
            lines.append(QStringLiteral("%1 (used by %2 panel files)").arg(name).arg(panels));
    }
    if (used == 0)
        return QString();
    if (used > kGaugesShown)
        lines.append(QStringLiteral("and %1 more").arg(used - kGaugesShown));
    // Added after the loop because the total is not known sooner.
    lines.prepend(
        QStringLiteral("%1 of the checked gauges are used by aircraft panels:").arg(used));
    lines.append(QStringLiteral("Delete them too?"));
    return lines.join(QLatin1Char('\n'));
}

} // namespace commands
