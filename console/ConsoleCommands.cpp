#include "ConsoleCommands.h"

#include "ConsoleWindow.h"
#include "Json.h"
#include "Terminal.h"

#include "commands/core/CleanLog.h"
#include "commands/core/CleanPlan.h"
#include "commands/core/Restore.h"
#include "commands/core/Runs.h"
#include "engine/GauModule.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

#include <QStringList>
#include <algorithm>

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
    return json::quoted(fs::readableText(text));
}

// The exact bytes of a name that is not UTF-8, in base64, or "" for a name
// that its text gives exactly (two files whose names read alike, R\xe9g.gau
// and Rég.gau, are told apart by these).
QString exactBytes(const QString& text) {
    return fs::hasRawBytes(text) ? QString::fromLatin1(fs::toNative(text).toBase64()) : QString();
}

// `"key": "text"`, and `, "key_bytes": "base64"` when the text is not the
// name's bytes.
QString jsonField(const QString& key, const QString& text) {
    QString field = json::quoted(key) + QStringLiteral(": ") + jsonText(text);
    const QString bytes = exactBytes(text);
    if (!bytes.isEmpty())
        field += QStringLiteral(", ") + json::quoted(key + QStringLiteral("_bytes")) +
                 QStringLiteral(": ") + json::quoted(bytes);
    return field;
}

QString jsonList(const QStringList& texts) {
    QStringList quoted;
    for (const QString& text : texts)
        quoted.append(jsonText(text));
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

// `"key": [...]`, and `, "key_bytes": [...]` (null for a name its text gives
// exactly) when any of them is not its name's bytes.
QString jsonListField(const QString& key, const QStringList& texts) {
    QString field = json::quoted(key) + QStringLiteral(": ") + jsonList(texts);
    QStringList bytes;
    bool any = false;
    for (const QString& text : texts) {
        const QString exact = exactBytes(text);
        any = any || !exact.isEmpty();
        bytes.append(exact.isEmpty() ? QStringLiteral("null") : json::quoted(exact));
    }
    if (any)
        field += QStringLiteral(", ") + json::quoted(key + QStringLiteral("_bytes")) +
                 QStringLiteral(": [") + bytes.join(QStringLiteral(", ")) + u']';
    return field;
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
                QStringLiteral("    {\"name\": %1, %2, \"bytes\": %3, \"unused\": %4, %5}")
                    .arg(jsonText(gauge.row.name), jsonField(QStringLiteral("file"), gauge.file),
                         QString::number(gauge.bytes), jsonBool(gauge.row.unused),
                         jsonListField(QStringLiteral("panels"),
                                       GauModule::PanelFiles(gauge.row.panels))));
        out = QStringLiteral("{\n  %1,\n  \"gauges\": [%2],\n  \"unused_bytes\": "
                             "%3,\n  \"space_text\": %4\n}\n")
                  .arg(jsonField(QStringLiteral("simulator"), settings.simulator),
                       jsonEntries(entries), QString::number(GauModule::unusedBytes),
                       jsonText(space));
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
            entries.append(QStringLiteral("    {\"name\": %1, \"cut\": %2, %3, %4}")
                               .arg(jsonText(gauge.name), jsonBool(gauge.cut),
                                    jsonField(QStringLiteral("panel"), panels.value(0)),
                                    jsonListField(QStringLiteral("panels"), panels)));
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

namespace {

// The state as one word, for scripts.
QString stateWord(const commands::RestoreEntry& entry) {
    switch (entry.state) {
    case commands::RestoreEntry::Ready:
        return QStringLiteral("ready");
    case commands::RestoreEntry::Installed:
        return QStringLiteral("installed");
    case commands::RestoreEntry::OtherInstallation:
        return QStringLiteral("other-installation");
    case commands::RestoreEntry::NotInLog:
        return QStringLiteral("not-in-log");
    case commands::RestoreEntry::Changed:
        return QStringLiteral("changed");
    case commands::RestoreEntry::NotACopy:
        return QStringLiteral("not-a-copy");
    }
    return {};
}

// Where the entry goes back, or for another installation's copy, that
// installation.
QString whereTo(const commands::RestoreEntry& entry) {
    return entry.state == commands::RestoreEntry::OtherInstallation ? entry.installation
                                                                    : entry.target;
}

// Whether `name` (a copy's file name, or a gauge name without .GAU, any
// case) names the entry.
bool names(const commands::RestoreEntry& entry, const QString& name) {
    const QString key = fs::nameKey(name);
    const QString copy = fs::nameKey(entry.name);
    const QString gauge = fs::nameKey(platform::namePart(entry.target));
    return key == copy || key + QStringLiteral(".GAU") == copy ||
           (!gauge.isEmpty() && (key == gauge || key + QStringLiteral(".GAU") == gauge));
}

void listCopies(const Settings& settings, const commands::RestoreList& list) {
    QString out;
    if (settings.json) {
        QStringList entries;
        for (const commands::RestoreEntry& entry : list.entries)
            entries.append(QStringLiteral("    {%1, \"state\": %2, \"bytes\": %3, "
                                          "\"logged_bytes\": %4, %5}")
                               .arg(jsonField(QStringLiteral("copy"), entry.copy),
                                    json::quoted(stateWord(entry)), QString::number(entry.bytes),
                                    entry.loggedBytes >= 0 ? QString::number(entry.loggedBytes)
                                                           : QStringLiteral("null"),
                                    jsonField(QStringLiteral("goes_to"), whereTo(entry))));
        out = QStringLiteral("{\n  %1,\n  \"log_error\": %2,\n  \"copies\": [%3]\n}\n")
                  .arg(jsonField(QStringLiteral("simulator"), settings.simulator),
                       list.logError.isEmpty() ? QStringLiteral("null") : jsonText(list.logError),
                       jsonEntries(entries));
    } else {
        // One line of four fields per copy: state, copy, bytes, where it goes.
        for (const commands::RestoreEntry& entry : list.entries)
            out += stateWord(entry) + u'\t' + commands::oneField(entry.copy) + u'\t' +
                   QString::number(entry.bytes) + u'\t' + commands::oneField(whereTo(entry)) +
                   u'\n';
    }
    terminal::writeOut(out);
}

} // namespace

int restore(const Settings& settings) {
    const QString simulator = simulatorPath(settings);
    const commands::RestoreList list = commands::listRestorable(simulator, settings.backup);
    if (!list.logError.isEmpty())
        terminal::writeErr(QStringLiteral("brimstow: the Clean log cannot be read, so no copy is "
                                          "known from it: ") +
                           list.logError + u'\n');
    if (settings.list) {
        listCopies(settings, list);
        return kDone;
    }

    // What was asked for, and what of it cannot go back.
    QList<commands::RestoreEntry> chosen;
    QStringList refused;
    for (const commands::RestoreEntry& entry : list.entries) {
        const bool wanted =
            settings.all ? commands::restorable(entry)
                         : std::any_of(settings.names.begin(), settings.names.end(),
                                       [&](const QString& name) { return names(entry, name); });
        if (!wanted)
            continue;
        if (commands::restorable(entry))
            chosen.append(entry);
        else
            refused.append(QStringLiteral("left alone\t") + commands::oneField(entry.copy) + u'\t' +
                           commands::stateText(entry));
    }
    for (const QString& name : settings.names)
        if (std::none_of(list.entries.begin(), list.entries.end(),
                         [&](const commands::RestoreEntry& entry) { return names(entry, name); }))
            throw platform::Error(
                platform::errors::kNotFound,
                QStringLiteral("No backup copy of %1 in %2")
                    .arg(platform::displayPath(name),
                         list.folders.isEmpty()
                             ? platform::displayPath(settings.backup)
                             : platform::displayPath(list.folders.join(QStringLiteral(", ")))));
    QString out;
    for (const QString& line : refused)
        out += line + u'\n';
    terminal::writeOut(out);
    if (chosen.isEmpty()) {
        terminal::writeOut(QStringLiteral("Nothing restored.\n"));
        return kDone;
    }

    if (!settings.yes) {
        if (!terminal::stdinIsTerminal()) {
            terminal::writeErr(QStringLiteral(
                "brimstow: restore asks before putting gauges back, and standard input is no "
                "terminal; give --yes to restore without asking, or --list to see what would "
                "go\n"));
            return kUsage;
        }
        // The copies the log does not vouch for are named before the question.
        QString question;
        for (const commands::RestoreEntry& entry : chosen)
            if (commands::needsQuestion(entry))
                question += QStringLiteral("Not as the Clean log has it: %1 (%2) to %3\n")
                                .arg(platform::displayPath(entry.name), commands::stateText(entry),
                                     platform::displayPath(entry.target));
        const qsizetype n = chosen.size();
        terminal::writeErr(question +
                           QStringLiteral("Restore %1 %2? [y/N] ")
                               .arg(n)
                               .arg(n == 1 ? QStringLiteral("gauge") : QStringLiteral("gauges")));
        QString answer;
        if (!terminal::readLine(answer) || !answeredYes(answer)) {
            terminal::writeOut(QStringLiteral("Nothing restored.\n"));
            return kDone;
        }
    }

    const commands::RestoreOutcome outcome = commands::restoreEntries(chosen, simulator);
    out.clear();
    for (const QString& line : outcome.leftAlone)
        out += QStringLiteral("left alone\t") + commands::oneField(line) + u'\n';
    out += outcome.restored == 1 ? QStringLiteral("1 gauge restored.\n")
                                 : QStringLiteral("%1 gauges restored.\n").arg(outcome.restored);
    terminal::writeOut(out);
    return kDone;
}

} // namespace console
