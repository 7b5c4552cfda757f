#include "EngineState.h"
#include "GauModule.h"

#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

#include <QSet>

namespace GauModule {

namespace {

QString progressText(int i, int n, int percentage) {
    return QLatin1Char(' ') + QString::number(i) + QLatin1String(" of ") + QLatin1Char(' ') +
           QString::number(n) + QLatin1String(" [") + QString::number(percentage) +
           QLatin1String("%]");
}

// What the inventory measured ahead of slot i's file, when it measured this
// very file; else -1.
qint64 measuredAhead(int i) {
    const detail::MeasuredAhead& ahead = detail::measuredAhead;
    const qsizetype place = i - 1;
    if (place >= 0 && place < ahead.files.size() && i < cGauFile.size() &&
        ahead.files[place] == cGauFile[i])
        return ahead.bytes[place];
    return -1;
}

} // namespace

int MarkUnusedGauges(GauWindow& window, const QString& simulatorPath) {
    // The known names: the exclusion list's and the used ones. The search
    // with an early stop on their sorted list finds a name exactly when the
    // list holds it, which is what a set tells.
    const int nExcluded = detail::filledSlots(cSysGau, nSysGau);
    QSet<QString> known;
    known.reserve(nExcluded + colGauUsed.size());
    for (int i = 1; i <= nExcluded; ++i)
        known.insert(cSysGau[i]);
    for (const QString& name : colGauUsed)
        known.insert(name);

    // Every unused gauge is measured by its own file, as the inventory listed
    // it: the cache lists GAUGES once instead of once per gauge.
    platform::fs::RunCache cache;
    int lastShown = -1;
    nGauUnused = 0;
    qint64 totalBytes = 0;
    // What ListGauges then takes instead of measuring the file again.
    detail::measuredBytes = QList<qint64>(nGau + 1, -1);

    const int n = nGau;
    const bool showsProgress = window.showsProgress();
    for (int i = 1; i <= n; ++i) {
        if (window.yield())
            throw Stopped{};
        const QString name = cGau[i];
        if (showsProgress) {
            window.setMsg(QStringLiteral("Checking ") + name);
            // Division first, then the integer part: 29 / 100 * 100 gives 28.
            const int percentage = int(double(i) / double(n) * 100.0);
            if (percentage != lastShown) {
                lastShown = percentage;
                window.setMsgBottom(progressText(i, n, percentage));
            }
        }

        if (!known.contains(name)) {
            const qint64 ahead = measuredAhead(i);
            const qint64 bytes = ahead >= 0 ? ahead : detail::gaugeFileLength(i, simulatorPath);
            detail::measuredBytes[i] = bytes;
            totalBytes += bytes;
            cGau[i] = QLatin1Char('*') + name;
            ++nGauUnused;
        } else if (const qint64 bytes = measuredAhead(i); bytes >= 0) {
            // The list shows the used gauges' lengths too.
            detail::measuredBytes[i] = bytes;
        }
    }

    unusedBytes = totalBytes;
    window.setSpace(FormatSpaceEstimate(totalBytes));
    window.setMsg(QString());
    window.setMsgBottom(QString());
    window.flush();
    return nGauUnused;
}

QString FormatSpaceEstimate(qint64 totalBytes) {
    if (totalBytes <= 0)
        return QString();
    return QStringLiteral("Deleting unused gauges, you will free up to ") +
           FormatAmount(totalBytes);
}

QString FormatAmount(qint64 totalBytes) {
    // One "Mb" here is 1000 Kb of 1024 bytes.
    if (totalBytes > 1024000)
        return QString::number(totalBytes / 1024000) + QStringLiteral(" Mb");
    return QString::number(totalBytes / 1024) + QStringLiteral(" Kb");
}

} // namespace GauModule
