#include "EngineState.h"
#include "GauModule.h"

#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

#include <utility>

namespace GauModule {

namespace {

constexpr int kPanelsShown = 10;

// The length of slot i's own file: the one MarkUnusedGauges measured, else
// measured now; -1 when there is none to measure.
qint64 measure(int i) {
    if (i < detail::measuredBytes.size() && detail::measuredBytes[i] >= 0)
        return detail::measuredBytes[i];
    if (cGauFile.value(i).isEmpty() && detail::inventoryPath.isEmpty())
        return -1;
    try {
        return detail::gaugeFileLength(i, detail::inventoryPath);
    } catch (const platform::Error&) {
        // Gone since it was listed: the row keeps no size.
        return -1;
    }
}

} // namespace

QHash<QString, int> UsedNamePositions() {
    QHash<QString, int> positions;
    positions.reserve(colGauUsed.size());
    for (qsizetype k = 0; k < colGauUsed.size(); ++k)
        positions.insert(colGauUsed[k], int(k));
    return positions;
}

QString DescribeGauge(const QString& fileName, qint64 bytes, const QList<int>& panels) {
    return DescribeGauge(fileName, bytes, panels, colPanelFiles);
}

QString DescribeGauge(const QString& fileName, qint64 bytes, const QList<int>& panels,
                      const QStringList& panelFiles) {
    QString text = fileName;
    if (bytes >= 0)
        text += QStringLiteral(", %1 bytes").arg(bytes);
    if (panels.isEmpty())
        return text + QStringLiteral("\nNo panel uses this gauge");
    text += QStringLiteral("\nUsed by %1 panel file(s):").arg(panels.size());
    const qsizetype shown = std::min<qsizetype>(panels.size(), kPanelsShown);
    for (qsizetype i = 0; i < shown; ++i)
        text += QLatin1Char('\n') + platform::displayPath(panelFiles.value(panels[i]));
    if (panels.size() > shown)
        text += QStringLiteral("\nand %1 more").arg(panels.size() - shown);
    return text;
}

int PanelCountOf(const QHash<QString, int>& positions, const QString& name) {
    const int k = positions.value(name, -1);
    return k >= 0 && k < colGauPanels.size() ? int(colGauPanels[k].size()) : 0;
}

void ListGauges() {
    const QHash<QString, int> positions = UsedNamePositions();
    // The lookups stay in the one listing of GAUGES.
    platform::fs::RunCache cache;
    listedGauges.clear();
    listedGauges.reserve(nGau);
    for (int i = 1; i <= nGau; ++i) {
        const QString& entry = cGau[i];
        ListedGauge gauge;
        gauge.unused = entry.startsWith(u'*');
        gauge.name = gauge.unused ? entry.mid(1) : entry;
        gauge.file = cGauFile.value(i);
        gauge.bytes = measure(i);
        const int k = positions.value(gauge.name, -1);
        if (k >= 0 && k < colGauPanels.size())
            gauge.panels = colGauPanels[k];
        listedGauges.append(gauge);
    }
}

void FillGaugeList(GauWindow& window) {
    window.setMsg(QStringLiteral("Refreshing gauge list... please wait"));
    window.hideList();
    window.clearList();

    // Raised before the first check mark is set, so that the selection
    // handler takes none of them for a user's click.
    bFillingList = true;
    // The tips are made when the window asks for one, from the rows and the
    // panel files as they are now (both lists are shared, not copied).
    if (detail::inventoryPath.isEmpty()) {
        window.setListDescriber({});
    } else {
        window.setListDescriber([rows = listedGauges, panelFiles = colPanelFiles](int index) {
            if (index < 0 || index >= rows.size())
                return QString();
            const ListedGauge& gauge = rows.at(index);
            const QString file = gauge.file.isEmpty() ? gauge.name + QStringLiteral(".GAU")
                                                      : platform::namePart(gauge.file);
            return DescribeGauge(platform::fs::readableName(file), gauge.bytes, gauge.panels,
                                 panelFiles);
        });
    }
    // Read as const: the describer shares the rows, and a loop that may
    // write would copy them all.
    for (const ListedGauge& gauge : std::as_const(listedGauges)) {
        window.addListItem(gauge.name);
        const int index = window.listCount() - 1;
        if (gauge.unused)
            window.setListItemChecked(index, true);
        if (!gauge.file.isEmpty())
            window.setListItemFile(index, gauge.file);
    }
    // With nothing marked unused the flag stays raised until the next fill.
    if (nGauUnused > 0) {
        bFillingList = false;
        window.setCleanEnabled(true);
    }
    window.showList();

    window.setMsg(QString());
    window.setMsgBottom(QString());
    window.flush();
}

QStringList PanelFiles(const QList<int>& positions) {
    QStringList files;
    files.reserve(positions.size());
    for (const int p : positions)
        files.append(colPanelFiles.value(p));
    return files;
}

} // namespace GauModule
