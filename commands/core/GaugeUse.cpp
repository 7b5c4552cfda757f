/*
 * Turns the checked gauges into one question text: a first pass counts shared names, a second
 * looks up each gauge's panel count and writes its line, and the heading goes on last.
 */
#include "GaugeUse.h"

#include "engine/GauModule.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

#include <QHash>

namespace commands {

namespace {
constexpr int kGaugesShown = 10;
}

QString inUseWarning(const QList<CheckedGauge>& checked) {
    const QHash<QString, int> positions = GauModule::UsedNamePositions();
    QHash<QString, int> items;
    // Counted over the whole list beforehand, so the first of two twins already shows its file.
    for (const CheckedGauge& gauge : checked)
        ++items[gauge.name];
    QStringList lines;
    int used = 0;
    for (const CheckedGauge& gauge : checked) {
        const int panels = GauModule::PanelCountOf(positions, gauge.name);
        // Counting goes on past the limit to keep the total right: with 13 used gauges, ten get
        // lines and `used` ends at 13, giving "and 3 more".
        if (panels == 0 || ++used > kGaugesShown)
            continue;
        // Twins share their name: their files tell the lines apart.
        const QString file = gauge.file.mid(gauge.file.lastIndexOf(platform::kSep) + 1);
        // A shared name without a file of its own gets the plain line.
        lines.append(
            items.value(gauge.name) > 1 && !file.isEmpty()
                ? QStringLiteral("%1 (%2, used by %3 panel files)")
                      .arg(gauge.name, platform::fs::readableName(file))
                      .arg(panels)
                : QStringLiteral("%1 (used by %2 panel files)").arg(gauge.name).arg(panels));
    }
    if (used == 0)
        return QString();
    if (used > kGaugesShown)
        lines.append(QStringLiteral("and %1 more").arg(used - kGaugesShown));
    lines.prepend(
        QStringLiteral("%1 of the checked gauges are used by aircraft panels:").arg(used));
    lines.append(QStringLiteral("Delete them too?"));
    return lines.join(QLatin1Char('\n'));
}

} // namespace commands
