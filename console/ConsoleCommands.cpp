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

#include <QHash>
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

// The file and length of a listed gauge that the engine left without one:
// its file looked up again, or for a row it could not measure, measured
// again for the reason. The rows that have both are taken as they are.
struct Fix {
    QString file;
    qint64 bytes = 0;
};

// The fixes by row, found before anything is written, so that a gauge gone
// since the Scan listed it is the error that says so and nothing else is
// printed.
QHash<qsizetype, Fix> rowFixes(const QString& simulator) {
    QHash<qsizetype, Fix> fixes;
    const QList<GauModule::ListedGauge>& rows = GauModule::listedGauges;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const GauModule::ListedGauge& row = rows.at(i);
        if (!row.file.isEmpty() && row.bytes >= 0)
            continue;
        QString file = row.file;
        if (file.isEmpty()) {
            const QString path = commands::gaugeFilePath(simulator, row.name);
            file = fs::resolvePath(path);
            if (file.isEmpty())
                throw platform::Error::fromErrno(platform::errors::kNotFound,
                                                 QStringLiteral("Cannot find"), path);
        }
        const qint64 bytes = row.bytes >= 0 ? row.bytes : fs::fileLength(file);
        fixes.insert(i, {file, bytes});
    }
    return fixes;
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

// The panel files of the lists as JSON, each file's texts made once per
// command, in the bytes of `out`: a panel file names dozens of gauges, and a
// large installation's lists hold a million entries.
class PanelJson {
public:
    explicit PanelJson(terminal::Output& out) : out_(out) {}

    // `"key": "text"`, and `, "key_bytes": "base64"` when the text is not
    // the name's bytes, for the panel file at position `p` of colPanelFiles
    // ("" past its end), as jsonField writes it.
    void putField(QLatin1StringView key, int p) {
        const Texts& texts = textsOf(p);
        out_ << u'"' << key << QLatin1StringView("\": ");
        out_.put(texts.text);
        if (!texts.bytes.isEmpty()) {
            out_ << QLatin1StringView(", \"") << key << QLatin1StringView("_bytes\": ");
            out_.put(texts.bytes);
        }
    }

    // `"key": [...]` for the panel files at `positions`, and
    // `, "key_bytes": [...]` (null for a name its text gives exactly) when
    // any of them is not its name's bytes.
    void putList(QLatin1StringView key, const QList<int>& positions) {
        out_ << u'"' << key << QLatin1StringView("\": [");
        bool any = false;
        for (qsizetype i = 0; i < positions.size(); ++i) {
            const Texts& texts = textsOf(positions.at(i));
            if (i > 0)
                out_ << QLatin1StringView(", ");
            out_.put(texts.text);
            any = any || !texts.bytes.isEmpty();
        }
        out_ << u']';
        if (!any)
            return;
        out_ << QLatin1StringView(", \"") << key << QLatin1StringView("_bytes\": [");
        for (qsizetype i = 0; i < positions.size(); ++i) {
            const Texts& texts = textsOf(positions.at(i));
            if (i > 0)
                out_ << QLatin1StringView(", ");
            if (texts.bytes.isEmpty())
                out_ << QLatin1StringView("null");
            else
                out_.put(texts.bytes);
        }
        out_ << u']';
    }

private:
    struct Texts {
        QByteArray text;  // jsonText of the file
        QByteArray bytes; // its exact bytes quoted, or "" when the text gives them
        bool made = false;
    };

    const Texts& textsOf(int p) {
        const bool listed = p >= 0 && p < GauModule::colPanelFiles.size();
        // The last place stands for a position past the list's end.
        if (texts_.isEmpty())
            texts_.resize(GauModule::colPanelFiles.size() + 1);
        Texts& texts = texts_[listed ? p : texts_.size() - 1];
        if (!texts.made) {
            const QString file = listed ? GauModule::colPanelFiles.at(p) : QString();
            texts.text = out_.encoded(jsonText(file));
            const QString exact = exactBytes(file);
            if (!exact.isEmpty())
                texts.bytes = out_.encoded(json::quoted(exact));
            texts.made = true;
        }
        return texts;
    }

    terminal::Output& out_;
    QList<Texts> texts_;
};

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
    const QList<GauModule::ListedGauge>& rows = GauModule::listedGauges;
    const QHash<qsizetype, Fix> fixes = rowFixes(simulatorPath(settings));
    const QString space = GauModule::FormatSpaceEstimate(GauModule::unusedBytes);

    terminal::Output out;
    PanelJson panels(out);
    if (settings.json)
        out << QLatin1StringView("{\n  ")
            << jsonField(QStringLiteral("simulator"), settings.simulator)
            << QLatin1StringView(",\n  \"gauges\": [");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const GauModule::ListedGauge& row = rows.at(i);
        const auto fix = fixes.constFind(i);
        const QString& file = fix == fixes.cend() ? row.file : fix->file;
        const qint64 bytes = fix == fixes.cend() ? row.bytes : fix->bytes;
        if (settings.json) {
            out << (i == 0 ? QLatin1StringView("\n    ") : QLatin1StringView(",\n    "))
                << QLatin1StringView("{\"name\": ") << jsonText(row.name) << QLatin1StringView(", ")
                << jsonField(QStringLiteral("file"), file) << QLatin1StringView(", \"bytes\": ")
                << bytes << QLatin1StringView(", \"unused\": ") << jsonBool(row.unused)
                << QLatin1StringView(", ");
            panels.putList(QLatin1StringView("panels"), row.panels);
            out << u'}';
        } else {
            // One line of four fields per gauge, whatever its file is named.
            out << (row.unused ? QLatin1StringView("unused") : QLatin1StringView("used")) << u'\t'
                << commands::oneField(row.name) << u'\t' << bytes << u'\t'
                << commands::oneField(file) << u'\n';
        }
        out.lineDone();
    }
    if (settings.json) {
        out << (rows.isEmpty() ? QLatin1StringView("") : QLatin1StringView("\n  "))
            << QLatin1StringView("],\n  \"unused_bytes\": ") << GauModule::unusedBytes
            << QLatin1StringView(",\n  \"space_text\": ") << jsonText(space)
            << QLatin1StringView("\n}\n");
    } else if (!space.isEmpty()) {
        out << space << u'\n';
    }
    out.flush();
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

    terminal::Output out;
    if (settings.json) {
        // Every panel naming each gauge; "panel" is the first, the one the
        // report names.
        PanelJson panels(out);
        const QList<GauModule::MissingGauge>& missing = GauModule::missingGauges;
        out << QLatin1StringView("{\n  \"missing\": [");
        for (qsizetype i = 0; i < missing.size(); ++i) {
            const GauModule::MissingGauge& gauge = missing.at(i);
            out << (i == 0 ? QLatin1StringView("\n    ") : QLatin1StringView(",\n    "))
                << QLatin1StringView("{\"name\": ") << jsonText(gauge.name)
                << QLatin1StringView(", \"cut\": ") << jsonBool(gauge.cut)
                << QLatin1StringView(", ");
            panels.putField(QLatin1StringView("panel"), gauge.panels.value(0, -1));
            out << QLatin1StringView(", ");
            panels.putList(QLatin1StringView("panels"), gauge.panels);
            out << u'}';
            out.lineDone();
        }
        out << (missing.isEmpty() ? QLatin1StringView("]\n}\n") : QLatin1StringView("\n  ]\n}\n"));
    } else {
        for (const QString& line : GauModule::colGauMissing) {
            out << line << u'\n';
            out.lineDone();
        }
    }
    out.flush();
    if (!settings.json && count == 0)
        terminal::writeErr(QStringLiteral("There aren't missing gauges\n"));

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
