#include "EngineState.h"
#include "GauModule.h"

#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

namespace GauModule {

namespace {

constexpr int kPanelsShown = 10;

// The tool tip of the gauge in slot i, whose item text is `name`: its own
// file as the latest inventory listed it.
QString describeItem(const QHash<QString, int>& positions, int i, const QString& name) {
    const QString path = detail::gaugeFile(i, detail::inventoryPath);
    QString fileName = platform::fs::readableName(path.mid(path.lastIndexOf(platform::kSep) + 1));
    qint64 bytes = -1;
    try {
        bytes = detail::gaugeFileLength(i, detail::inventoryPath);
    } catch (const platform::Error&) {
        // Gone since it was listed: the tip names it without a size.
    }
    const int k = positions.value(name, -1);
    static const QList<int> none;
    return DescribeGauge(fileName, bytes,
                         k >= 0 && k < colGauPanels.size() ? colGauPanels[k] : none);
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
    QString text = fileName;
    if (bytes >= 0)
        text += QStringLiteral(", %1 bytes").arg(bytes);
    if (panels.isEmpty())
        return text + QStringLiteral("\nNo panel uses this gauge");
    text += QStringLiteral("\nUsed by %1 panel file(s):").arg(panels.size());
    const qsizetype shown = std::min<qsizetype>(panels.size(), kPanelsShown);
    for (qsizetype i = 0; i < shown; ++i)
        text += QLatin1Char('\n') + platform::displayPath(colPanelFiles.value(panels[i]));
    if (panels.size() > shown)
        text += QStringLiteral("\nand %1 more").arg(panels.size() - shown);
    return text;
}

int PanelCountOf(const QHash<QString, int>& positions, const QString& name) {
    const int k = positions.value(name, -1);
    return k >= 0 && k < colGauPanels.size() ? int(colGauPanels[k].size()) : 0;
}

void FillGaugeList(GauWindow& window) {
    window.setMsg(QStringLiteral("Refreshing gauge list... please wait"));
    window.hideList();
    window.clearList();

    const QHash<QString, int> positions = UsedNamePositions();
    // The file lookups of the tips stay in the one listing of GAUGES.
    platform::fs::RunCache cache;

    // Raised before the first check mark is set, so that the selection
    // handler takes none of them for a user's click.
    bFillingList = true;
    for (int i = 1; i <= nGau; ++i) {
        const QString& entry = cGau[i];
        const bool unused = entry.startsWith(u'*');
        const QString name = unused ? entry.mid(1) : entry;
        window.addListItem(name);
        const int index = window.listCount() - 1;
        if (unused)
            window.setListItemChecked(index, true);
        if (!cGauFile.value(i).isEmpty())
            window.setListItemFile(index, cGauFile[i]);
        if (!detail::inventoryPath.isEmpty())
            window.setListItemDescription(index, describeItem(positions, i, name));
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

} // namespace GauModule
