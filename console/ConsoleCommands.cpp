#include "ConsoleCommands.h"

#include "ConsoleWindow.h"
#include "Json.h"
#include "Terminal.h"

#include "commands/CleanLog.h"
#include "commands/CleanPlan.h"
#include "commands/Runs.h"
#include "engine/GauModule.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

#include <QStringList>

namespace console {
namespace {

namespace fs = platform::fs;

const QString kNoUnused = QStringLiteral("There aren't gauges to remove...");

QString simulatorPath(const Settings& settings) {
    return platform::withTrailingSep(settings.simulator);
}

// Scan's steps as the window runs them; the progress line is gone after.
void runScan(const Settings& settings) {
    ConsoleWindow window(settings.allPanels, terminal::stderrIsTerminal());
    commands::scanInstallation(window, simulatorPath(settings), [] {});
}

// The file of a listed gauge on disk, and its length; a gauge gone since
// the Scan listed it is the error that says so.
struct Gauge {
    GauModule::ListedGauge row;
    QString file;
    qint64 bytes = 0;
};

QList<Gauge> listedGauges(const QString& simulator) {
    QList<Gauge> gauges;
    gauges.reserve(GauModule::listedGauges.size());
    for (const GauModule::ListedGauge& row : GauModule::listedGauges) {
        QString file = row.file;
        if (file.isEmpty()) {
            const QString path = commands::gaugeFilePath(simulator, row.name);
            file = fs::resolvePath(path);
            if (file.isEmpty())
                throw platform::Error::fromErrno(platform::errors::kNotFound,
                                                 QStringLiteral("Cannot find"), path);
        }
        // A row the engine could not measure is measured again for the reason.
        gauges.append({row, file, row.bytes >= 0 ? row.bytes : fs::fileLength(file)});
    }
    return gauges;
}

// JSON carries text, not bytes: a name whose bytes are not UTF-8 is given in
// the reading Brimstow shows it in.
QString jsonText(const QString& text) {
    return json::quoted(fs::readableName(text));
}

QString jsonList(const QStringList& texts) {
    QStringList quoted;
    for (const QString& text : texts)
        quoted.append(jsonText(text));
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

QString jsonBool(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The entries of a JSON array, one a line, indented under its key.
QString jsonEntries(const QStringList& entries) {
    return entries.isEmpty() ? QString()
                             : u'\n' + entries.join(QStringLiteral(",\n")) + QStringLiteral("\n  ");
}

bool answeredYes(const QString& answer) {
    const QString word = answer.trimmed().toLower();
    return word == QLatin1String("y") || word == QLatin1String("yes");
}

} // namespace

int scan(const Settings& settings) {
    runScan(settings);
    const QList<Gauge> gauges = listedGauges(simulatorPath(settings));
    const QString space = GauModule::FormatSpaceEstimate(GauModule::unusedBytes);

    QString out;
    if (settings.json) {
        QStringList entries;
        for (const Gauge& gauge : gauges)
            entries.append(
                QStringLiteral("    {\"name\": %1, \"file\": %2, \"bytes\": %3, \"unused\": %4, "
                               "\"panels\": %5}")
                    .arg(jsonText(gauge.row.name), jsonText(gauge.file),
                         QString::number(gauge.bytes), jsonBool(gauge.row.unused),
                         jsonList(GauModule::PanelFiles(gauge.row.panels))));
        out = QStringLiteral("{\n  \"simulator\": %1,\n  \"gauges\": [%2],\n  \"unused_bytes\": "
                             "%3,\n  \"space_text\": %4\n}\n")
                  .arg(jsonText(settings.simulator), jsonEntries(entries),
                       QString::number(GauModule::unusedBytes), jsonText(space));
    } else {
        // One line of four fields per gauge, whatever its file is named.
        for (const Gauge& gauge : gauges)
            out += (gauge.row.unused ? QStringLiteral("unused") : QStringLiteral("used")) + u'\t' +
                   commands::oneField(gauge.row.name) + u'\t' + QString::number(gauge.bytes) +
                   u'\t' + commands::oneField(gauge.file) + u'\n';
        if (!space.isEmpty())
            out += space + u'\n';
    }
    terminal::writeOut(out);
    return kDone;
}

int find(const Settings& settings) {
    // Unlike the window's Find, which keeps the exclusion list of the last
    // Scan of the run, a command has no earlier Scan: it loads sysgau.txt
    // as Scan does.
    GauModule::ResetForScan();
    GauModule::LoadExclusionList();
    int count = 0;
    {
        ConsoleWindow window(settings.allPanels, terminal::stderrIsTerminal());
        count = commands::findMissing(window, simulatorPath(settings), [] {});
    }

    if (settings.json) {
        // Every panel naming each gauge; "panel" is the first, the one the
        // report names.
        QStringList entries;
        for (const GauModule::MissingGauge& gauge : GauModule::missingGauges) {
            const QStringList panels = GauModule::PanelFiles(gauge.panels);
            entries.append(
                QStringLiteral("    {\"name\": %1, \"cut\": %2, \"panel\": %3, \"panels\": %4}")
                    .arg(jsonText(gauge.name), jsonBool(gauge.cut), jsonText(panels.value(0)),
                         jsonList(panels)));
        }
        terminal::writeOut(QStringLiteral("{\n  \"missing\": [%1]\n}\n").arg(jsonEntries(entries)));
    } else {
        QString out;
        for (const QString& line : GauModule::colGauMissing)
            out += line + u'\n';
        terminal::writeOut(out);
        if (count == 0)
            terminal::writeErr(QStringLiteral("There aren't missing gauges\n"));
    }

    if (settings.write) {
        // An empty list is written too: a report left from an earlier Find
        // would name gauges that are no longer missing.
        commands::writeMissingReport(GauModule::colGauMissing);
        terminal::writeErr(commands::missingReportWrittenText() + u'\n');
    }
    return kDone;
}

int clean(const Settings& settings) {
    // Told before the Scan, so a script learns at once that it must answer.
    if (!settings.yes && !settings.dryRun && !terminal::stdinIsTerminal()) {
        terminal::writeErr(QStringLiteral(
            "brimstow: clean asks before deleting, and standard input is no terminal; give "
            "--yes to delete without asking, or --dry-run to see what would go\n"));
        return kUsage;
    }

    runScan(settings);

    // The gauges the window's list would check.
    QList<commands::CheckedGauge> checked;
    for (const GauModule::ListedGauge& gauge : GauModule::listedGauges)
        if (gauge.unused)
            checked.append({gauge.name, gauge.file});
    const QList<commands::CleanItem> items =
        commands::planClean(checked, simulatorPath(settings), settings.backup);

    if (items.isEmpty()) {
        terminal::writeOut(kNoUnused + u'\n');
        return kDone;
    }

    if (settings.dryRun) {
        QString out;
        for (const commands::CleanItem& item : items)
            out += QStringLiteral("would delete\t") + commands::oneField(item.source) + u'\t' +
                   QString::number(item.bytes) + u'\n';
        const QString space = GauModule::FormatSpaceEstimate(GauModule::unusedBytes);
        if (!space.isEmpty())
            out += space + u'\n';
        terminal::writeOut(out);
        return kDone;
    }

    if (!settings.yes) {
        const qsizetype n = items.size();
        terminal::writeErr(QStringLiteral("Delete %1 %2 (%3)? [y/N] ")
                               .arg(n)
                               .arg(n == 1 ? QStringLiteral("gauge") : QStringLiteral("gauges"),
                                    GauModule::FormatAmount(commands::totalBytes(items))));
        QString answer;
        if (!terminal::readLine(answer) || !answeredYes(answer)) {
            terminal::writeOut(QStringLiteral("Nothing deleted.\n"));
            return kDone;
        }
    }

    ConsoleWindow window(settings.allPanels, terminal::stderrIsTerminal());
    commands::runClean(window, items, simulatorPath(settings), settings.backup, {},
                       [&window](const commands::CleanItem& item) {
                           window.clearProgress();
                           terminal::writeOut(QStringLiteral("deleted\t") +
                                              commands::oneField(item.source) + u'\t' +
                                              QString::number(item.bytes) + u'\n');
                       });
    window.clearProgress();
    terminal::writeOut(QStringLiteral("Operation complete\n"));
    return kDone;
}

} // namespace console
