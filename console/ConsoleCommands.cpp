#include "ConsoleCommands.h"

#include "ConsoleWindow.h"
#include "Json.h"
#include "Terminal.h"

#include "commands/CleanLog.h"
#include "commands/CleanPlan.h"
#include "commands/Runs.h"
#include "engine/EngineState.h"
#include "engine/GauModule.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

#include <QStringList>

namespace console {
namespace {

namespace fs = platform::fs;
using platform::kSep;

const QString kNoUnused = QStringLiteral("There aren't gauges to remove...");
const QString kSpacePrefix = QStringLiteral("Deleting unused gauges, you will free up to ");

QString simulatorPath(const Settings& settings) {
    return platform::withTrailingSep(settings.simulator);
}

// Scan's steps as the window runs them; the progress line is gone after.
void runScan(ConsoleWindow& window, const Settings& settings) {
    commands::scanInstallation(window, simulatorPath(settings), [] {});
    window.clearProgress();
}

struct Gauge {
    QString name;
    QString file;
    qint64 bytes = 0;
    bool unused = false;
};

// Every list item with its file on disk, in list order.
QList<Gauge> listedGauges(const ConsoleWindow& window, const QString& simulator) {
    QList<Gauge> gauges;
    for (const ConsoleWindow::Item& item : window.items()) {
        // Each item is its own file (twins are items of their own).
        Gauge gauge{item.text, QString(), 0, item.checked};
        if (!item.file.isEmpty()) {
            gauge.file = fs::exactEntryPath(item.file, QStringLiteral("Cannot find"));
        } else {
            const QString path = commands::gaugeFilePath(simulator, item.text);
            gauge.file = fs::resolvePath(path);
            if (gauge.file.isEmpty())
                throw platform::Error::fromErrno(platform::errors::kNotFound,
                                                 QStringLiteral("Cannot find"), path);
        }
        gauge.bytes = fs::fileLength(gauge.file);
        gauges.append(gauge);
    }
    return gauges;
}

// Every panel file that names `gauge`, in the order found, as Find reports
// panel paths.
QStringList panelsNaming(const QHash<QString, int>& positions, const QString& gauge) {
    QStringList panels;
    const int k = positions.value(gauge, -1);
    if (k >= 0 && k < GauModule::colGauPanels.size())
        for (const int p : GauModule::colGauPanels[k])
            panels.append(GauModule::colPanelFiles.value(p));
    return panels;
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

// "48 Kb" of "Deleting unused gauges, you will free up to 48 Kb".
QString amountOf(const QString& spaceText) {
    return spaceText.startsWith(kSpacePrefix) ? spaceText.mid(kSpacePrefix.size())
                                              : QStringLiteral("0 Kb");
}

bool answeredYes(const QString& answer) {
    const QString word = answer.trimmed().toLower();
    return word == QLatin1String("y") || word == QLatin1String("yes");
}

} // namespace

int scan(const Settings& settings) {
    ConsoleWindow window(settings.allPanels, terminal::stderrIsTerminal());
    runScan(window, settings);
    const QList<Gauge> gauges = listedGauges(window, simulatorPath(settings));

    QString out;
    if (settings.json) {
        qint64 unusedBytes = 0;
        const QHash<QString, int> positions = GauModule::UsedNamePositions();
        QStringList entries;
        for (const Gauge& gauge : gauges) {
            if (gauge.unused)
                unusedBytes += gauge.bytes;
            entries.append(
                QStringLiteral("    {\"name\": %1, \"file\": %2, \"bytes\": %3, \"unused\": %4, "
                               "\"panels\": %5}")
                    .arg(jsonText(gauge.name), jsonText(gauge.file), QString::number(gauge.bytes),
                         gauge.unused ? QStringLiteral("true") : QStringLiteral("false"),
                         jsonList(panelsNaming(positions, gauge.name))));
        }
        out = QStringLiteral("{\n  \"simulator\": %1,\n  \"gauges\": [%2],\n  \"unused_bytes\": "
                             "%3,\n  \"space_text\": %4\n}\n")
                  .arg(jsonText(settings.simulator),
                       entries.isEmpty()
                           ? QString()
                           : u'\n' + entries.join(QStringLiteral(",\n")) + QStringLiteral("\n  "),
                       QString::number(unusedBytes), jsonText(window.space()));
    } else {
        // One line of four fields per gauge, whatever its file is named.
        for (const Gauge& gauge : gauges)
            out += (gauge.unused ? QStringLiteral("unused") : QStringLiteral("used")) + u'\t' +
                   commands::oneField(gauge.name) + u'\t' + QString::number(gauge.bytes) + u'\t' +
                   commands::oneField(gauge.file) + u'\n';
        if (!window.space().isEmpty())
            out += window.space() + u'\n';
    }
    terminal::writeOut(out);
    return kDone;
}

int find(const Settings& settings) {
    ConsoleWindow window(settings.allPanels, terminal::stderrIsTerminal());
    // Unlike the window's Find, which keeps the exclusion list of the last
    // Scan of the run, a command has no earlier Scan: it loads sysgau.txt
    // as Scan does.
    GauModule::ResetForScan();
    GauModule::LoadExclusionList();
    const int count = commands::findMissing(window, simulatorPath(settings), [] {});
    window.clearProgress();
    const QStringList& lines = GauModule::colGauMissing;

    if (settings.json) {
        // The report lines are made in the order of the names the panels
        // use, each from its name and first panel: walking both in step
        // gives every line back its two parts.
        QStringList entries;
        qsizetype next = 0;
        for (qsizetype k = 0; k < GauModule::colGauUsed.size() && next < lines.size(); ++k) {
            const QString name = GauModule::detail::trimSpaces(GauModule::colGauUsed[k]);
            const QString& panel = GauModule::colGauPanel[k];
            if (lines[next] != name + QStringLiteral(" [") + panel + u']')
                continue;
            entries.append(QStringLiteral("    {\"name\": %1, \"panel\": %2}")
                               .arg(jsonText(name), jsonText(panel)));
            ++next;
        }
        terminal::writeOut(
            QStringLiteral("{\n  \"missing\": [%1]\n}\n")
                .arg(entries.isEmpty()
                         ? QString()
                         : u'\n' + entries.join(QStringLiteral(",\n")) + QStringLiteral("\n  ")));
    } else {
        QString out;
        for (const QString& line : lines)
            out += line + u'\n';
        terminal::writeOut(out);
        if (count == 0)
            terminal::writeErr(QStringLiteral("There aren't missing gauges\n"));
    }

    if (settings.write) {
        // An empty list is written too: a report left from an earlier Find
        // would name gauges that are no longer missing.
        commands::writeMissingReport(lines);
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

    ConsoleWindow window(settings.allPanels, terminal::stderrIsTerminal());
    runScan(window, settings);

    QList<commands::CheckedGauge> checked;
    for (const ConsoleWindow::Item& item : window.items())
        if (item.checked)
            checked.append({item.text, item.file});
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
        if (!window.space().isEmpty())
            out += window.space() + u'\n';
        terminal::writeOut(out);
        return kDone;
    }

    if (!settings.yes) {
        const qsizetype n = items.size();
        terminal::writeErr(QStringLiteral("Delete %1 %2 (%3)? [y/N] ")
                               .arg(n)
                               .arg(n == 1 ? QStringLiteral("gauge") : QStringLiteral("gauges"),
                                    amountOf(window.space())));
        QString answer;
        if (!terminal::readLine(answer) || !answeredYes(answer)) {
            terminal::writeOut(QStringLiteral("Nothing deleted.\n"));
            return kDone;
        }
    }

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
