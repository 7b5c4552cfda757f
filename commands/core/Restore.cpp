#include "Restore.h"

#include "CleanLog.h"

#include "engine/GauModule.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/FileSystem.h"
#include "platform/core/NameRules.h"
#include "platform/core/Paths.h"
#include "platform/core/StopRequest.h"

#include <QHash>
#include <QSet>
#include <QStringEncoder>
#include <algorithm>

namespace commands {

namespace {

namespace fs = platform::fs;
using platform::kSep;

// No Clean names more backup folders than this; a log that does is not
// allowed to make Restore list folders without end.
constexpr qsizetype kMostLoggedFolders = 256;

const QByteArray kNoBackup = "no backup";

// What paths are compared by: each name in its reading, upper-cased, so a
// path as the log writes it matches the same path as the system gives it.
QString pathKey(const QString& path) {
    return platform::upperCase(fs::readableText(path));
}

// The gauge file's own name on disk, from the reading the log keeps of it
// and the name of its backup copy. A name in Windows-1252 bytes and the same
// text in UTF-8 read alike; the copy keeps the gauge file's own bytes, so a
// copy of that reading, or a version of it in other bytes, tells which.
QString nameOnDisk(const QString& logged, const QString& copyName) {
    if (!fs::hasRawBytes(copyName))
        return logged;
    if (fs::readableName(copyName) == logged)
        return copyName;
    QStringEncoder encoder("windows-1252");
    if (!encoder.isValid())
        return logged;
    const QString native = fs::fromNative(QByteArray(encoder.encode(logged)));
    return !encoder.hasError() && fs::hasRawBytes(native) && fs::readableName(native) == logged
               ? native
               : logged;
}

// The installed gauge file named `name` in any letter case, in the first of
// `gaugeFolders` that holds one, or "". A gauge is installed when any GAUGES
// folder holds it, so putting a copy back beside a twin folder's file would
// install that gauge twice.
QString installedAs(const QStringList& gaugeFolders, const QString& name) {
    for (const QString& folder : gaugeFolders) {
        const QString entry = fs::dirEntry(platform::withTrailingSep(folder) + name, fs::maskFiles);
        if (!entry.isEmpty())
            return platform::withTrailingSep(folder) + entry;
    }
    return {};
}

bool isSep(QChar c) {
    return platform::isSeparator(c);
}

// A single file name a gauge may be restored under: a name of its own
// ending in .GAU, no separator of any system, no NUL, not hidden, and on
// Windows none of the characters its names cannot hold.
bool isGaugeFileName(const QString& name) {
    if (name.size() <= 4 || name.startsWith(u'.') ||
        !fs::nameKey(name).endsWith(QLatin1String(".GAU")))
        return false;
    for (const QChar c : name) {
        if (c.unicode() == 0 || c == u'/' || c == u'\\')
            return false;
        if (platform::names::refusedInNames(c))
            return false;
    }
    return true;
}

// A logged gauge file split into <simulator folder>, <GAUGES folder> and
// <file name>: false when it has any other form (a "." or ".." anywhere, an
// empty name, a folder not named GAUGES, a file that is not one .GAU name).
bool splitGaugeFile(const QString& logged, QString& simulator, QString& gauges, QString& file) {
    QStringList parts;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= logged.size(); ++i) {
        if (i < logged.size() && !isSep(logged[i]))
            continue;
        parts.append(logged.mid(from, i - from));
        from = i + 1;
    }
    if (parts.size() < 3)
        return false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        // Only a root (the first part: "" before "/", "C:") may be empty.
        if (part.isEmpty() && i > 0)
            return false;
    }
    file = parts.takeLast();
    gauges = parts.takeLast();
    if (platform::upperCase(gauges) != QLatin1String("GAUGES") || !isGaugeFileName(file))
        return false;
    simulator = parts.join(kSep);
    if (simulator.isEmpty() || (parts.size() == 1 && parts[0].size() == 2 && parts[0][1] == u':'))
        simulator += kSep;
    return true;
}

qsizetype lastSep(QByteArrayView path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (platform::isSeparator(QLatin1Char(path[i])))
            return i;
    return -1;
}

QString text(QByteArrayView bytes) {
    return fs::fromNative(bytes.data(), bytes.size());
}

struct Logged {
    QString gaugeFile;
    qint64 bytes = -1;
};

// A copy as the log is matched to it: its real folder's place among those
// listed, and its name as it reads, exactly or case-blind.
QString copyKey(int folder, const QString& name, bool exact) {
    return QString::number(folder) + (exact ? QStringLiteral("\n=") + fs::readableName(name)
                                            : QStringLiteral("\n~") + fs::nameKey(name));
}

class Catalog {
public:
    Catalog(const QString& simulatorPath, const QString& currentBackupFolder)
        : simulatorPath_(simulatorPath) {
        try {
            readFolders();
        } catch (const platform::Error& error) {
            list_.logError = error.description();
        }
        addFolder(currentBackupFolder);
        for (const QString& folder : std::as_const(loggedFolders_))
            addFolder(folder);
        if (list_.logError.isEmpty()) {
            try {
                readCopies();
            } catch (const platform::Error& error) {
                list_.logError = error.description();
                logged_.clear();
            }
        }
        classify();
    }

    RestoreList take() { return std::move(list_); }

private:
    // First pass: the backup folders the log names, each text once.
    void readFolders() {
        QSet<QByteArray> seen;
        forEachLogLine([&](const QList<QByteArrayView>& fields) {
            QByteArrayView folder;
            if (fields.size() == 4 && fields[1] == "clean" && fields[3] != kNoBackup)
                folder = fields[3];
            else if (fields.size() == 5 && (fields[1] == "deleted" || fields[1] == "to delete") &&
                     fields[4] != kNoBackup)
                folder = fields[4].first(std::max<qsizetype>(0, lastSep(fields[4])));
            if (folder.isEmpty() || seen.size() >= kMostLoggedFolders)
                return;
            const QByteArray bytes = QByteArray::fromRawData(folder.data(), folder.size());
            if (!seen.contains(bytes)) {
                seen.insert(folder.toByteArray());
                loggedFolders_.append(text(bytes));
            }
        });
    }

    // A backup folder to list, once however it is reached.
    void addFolder(const QString& folder) {
        const QString resolved = fs::resolvePath(folder);
        if (resolved.isEmpty())
            return;
        const QString identity = fs::folderIdentity(resolved);
        if (identity.isEmpty() || folderIndex_.contains(identity))
            return;
        QList<fs::EntryAsItIs> entries;
        try {
            entries = fs::entriesAsTheyAre(resolved);
        } catch (const platform::Error&) {
            return; // a folder that cannot be listed holds nothing to restore
        }
        const int index = int(list_.folders.size());
        folderIndex_.insert(identity, index);
        folderOfText_.insert(pathKey(folder), index);
        list_.folders.append(resolved);
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return fs::nameKey(a.name) < fs::nameKey(b.name) ||
                   (fs::nameKey(a.name) == fs::nameKey(b.name) && a.name < b.name);
        });
        for (const fs::EntryAsItIs& entry : entries) {
            if (!fs::nameKey(entry.name).endsWith(QLatin1String(".GAU")) ||
                entry.kind == fs::EntryAsItIs::Folder)
                continue;
            RestoreEntry copy;
            copy.copy = platform::withTrailingSep(resolved) + entry.name;
            copy.name = entry.name;
            copy.bytes = entry.bytes;
            copy.modified = entry.modified;
            copy.state = entry.kind == fs::EntryAsItIs::File ? RestoreEntry::NotInLog
                                                             : RestoreEntry::NotACopy;
            wanted_.insert(copyKey(index, entry.name, true));
            wanted_.insert(copyKey(index, entry.name, false));
            list_.entries.append(copy);
            folderOf_.append(index);
        }
    }

    int indexOfFolder(const QString& folder) {
        const QString key = pathKey(folder);
        const auto known = folderOfText_.constFind(key);
        if (known != folderOfText_.constEnd())
            return *known;
        // Another spelling or path of a listed folder.
        const QString identity = fs::folderIdentity(folder);
        const int index = identity.isEmpty() ? -1 : folderIndex_.value(identity, -1);
        if (folderOfText_.size() < kMostLoggedFolders * 4)
            folderOfText_.insert(key, index);
        return index;
    }

    // Second pass: the last line naming each listed copy.
    void readCopies() {
        forEachLogLine([&](const QList<QByteArrayView>& fields) {
            if (fields.size() != 5 || (fields[1] != "deleted" && fields[1] != "to delete") ||
                fields[4] == kNoBackup)
                return;
            // The folder by its bytes first: a log names few folders in
            // many lines.
            const qsizetype cut = lastSep(fields[4]);
            const QByteArrayView folderBytes = fields[4].first(std::max<qsizetype>(0, cut));
            auto known = folderOfBytes_.constFind(
                QByteArray::fromRawData(folderBytes.data(), folderBytes.size()));
            int folder = -1;
            if (known != folderOfBytes_.constEnd()) {
                folder = *known;
            } else {
                folder = indexOfFolder(text(folderBytes));
                if (folderOfBytes_.size() < kMostLoggedFolders * 4)
                    folderOfBytes_.insert(folderBytes.toByteArray(), folder);
            }
            if (folder < 0)
                return;
            const QString name = text(fields[4].sliced(cut + 1));
            for (const bool exact : {true, false}) {
                const QString key = copyKey(folder, name, exact);
                if (!wanted_.contains(key))
                    continue;
                // The last line wins: a later Clean made the copy anew. A "to
                // delete" line without its "deleted" line names the gauge all
                // the same; whether it went is told by looking (installed).
                Logged& entry = logged_[key];
                entry.gaugeFile = text(fields[2]);
                bool ok = false;
                entry.bytes = fields[3].toLongLong(&ok);
                if (!ok)
                    entry.bytes = -1;
            }
        });
    }

    void classify() {
        const QStringList gaugeFolders =
            simulatorPath_.isEmpty()
                ? QStringList()
                : GauModule::TopFolders(simulatorPath_, QStringLiteral("GAUGES"));
        for (qsizetype i = 0; i < list_.entries.size(); ++i) {
            RestoreEntry& entry = list_.entries[i];
            if (entry.state == RestoreEntry::NotACopy)
                continue;
            const int folder = folderOf_[i];
            auto found = logged_.constFind(copyKey(folder, entry.name, true));
            if (found == logged_.constEnd())
                found = logged_.constFind(copyKey(folder, entry.name, false));
            QString simulator, gauges, file;
            if (found != logged_.constEnd() &&
                splitGaugeFile(found->gaugeFile, simulator, gauges, file)) {
                entry.loggedBytes = found->bytes;
                if (!sameInstallation(simulator)) {
                    entry.state = RestoreEntry::OtherInstallation;
                    entry.installation = simulator;
                    continue;
                }
                entry.gaugesFolder = gaugesFolderOf(gaugeFolders, gauges);
                entry.fileName = nameOnDisk(file, entry.name);
                entry.state = entry.loggedBytes >= 0 && entry.loggedBytes != entry.bytes
                                  ? RestoreEntry::Changed
                                  : RestoreEntry::Ready;
            } else {
                // Under its own name into the first GAUGES folder, when the
                // user says so.
                entry.state = RestoreEntry::NotInLog;
                entry.gaugesFolder =
                    gaugeFolders.isEmpty()
                        ? QStringLiteral("GAUGES")
                        : platform::namePart(platform::withoutTrailingSep(gaugeFolders.first()));
                entry.fileName = isGaugeFileName(entry.name) ? entry.name : QString();
            }
            if (simulatorPath_.isEmpty() || entry.fileName.isEmpty()) {
                entry.fileName.clear();
                continue;
            }
            entry.target = simulatorPath_ + entry.gaugesFolder + kSep + entry.fileName;
            entry.installed = installedAs(gaugeFolders, entry.fileName);
            if (!entry.installed.isEmpty())
                entry.state = RestoreEntry::Installed;
        }
    }

    bool sameInstallation(const QString& simulator) const {
        if (simulatorPath_.isEmpty())
            return false;
        const QString open = platform::withoutTrailingSep(simulatorPath_);
        if (pathKey(platform::withoutTrailingSep(simulator)) == pathKey(open))
            return true;
        const QString identity = fs::folderIdentity(simulator);
        return !identity.isEmpty() && identity == fs::folderIdentity(open);
    }

    // The installation's GAUGES folder the log names: that spelling when it
    // is there, else the one of another case.
    static QString gaugesFolderOf(const QStringList& gaugeFolders, const QString& logged) {
        for (const QString& folder : gaugeFolders)
            if (fs::readableName(platform::namePart(platform::withoutTrailingSep(folder))) ==
                logged)
                return platform::namePart(platform::withoutTrailingSep(folder));
        return gaugeFolders.isEmpty()
                   ? logged
                   : platform::namePart(platform::withoutTrailingSep(gaugeFolders.first()));
    }

    QString simulatorPath_;
    RestoreList list_;
    QStringList loggedFolders_;
    QHash<QString, int> folderIndex_;      // folder identity -> index in list_.folders
    QHash<QString, int> folderOfText_;     // pathKey of a folder text -> index, -1: none listed
    QHash<QByteArray, int> folderOfBytes_; // a folder as the log spells it -> index, -1: none
    QList<int> folderOf_;                  // per entry: its folder's index
    QSet<QString> wanted_;                 // copyKey of every listed copy
    QHash<QString, Logged> logged_;        // copyKey -> the last line naming it
};

} // namespace

QString defaultBackupFolder() {
    return platform::programFolder() + kSep + QStringLiteral("backup");
}

QString stateText(const RestoreEntry& entry) {
    switch (entry.state) {
    case RestoreEntry::Ready:
        return QStringLiteral("ready");
    case RestoreEntry::Installed:
        return QStringLiteral("installed already");
    case RestoreEntry::OtherInstallation:
        return QStringLiteral("from another installation: ") +
               platform::displayPath(entry.installation);
    case RestoreEntry::NotInLog:
        return QStringLiteral("not in the log");
    case RestoreEntry::Changed:
        return QStringLiteral("changed since its Clean (%1 bytes, logged %2)")
            .arg(entry.bytes)
            .arg(entry.loggedBytes);
    case RestoreEntry::NotACopy:
        return QStringLiteral("not a backup copy");
    }
    return {};
}

bool needsQuestion(const RestoreEntry& entry) {
    return entry.state == RestoreEntry::NotInLog || entry.state == RestoreEntry::Changed;
}

bool restorable(const RestoreEntry& entry) {
    return !entry.target.isEmpty() && (entry.state == RestoreEntry::Ready || needsQuestion(entry));
}

RestoreList listRestorable(const QString& simulatorPath, const QString& currentBackupFolder) {
    return Catalog(simulatorPath, currentBackupFolder).take();
}

RestoreOutcome restoreEntries(const QList<RestoreEntry>& chosen, const QString& simulatorPath) {
    RestoreOutcome outcome;
    QList<RestoreEntry> going;
    for (const RestoreEntry& entry : chosen)
        if (restorable(entry))
            going.append(entry);
    if (going.isEmpty())
        return outcome;
    const QStringList gaugeFolders = GauModule::TopFolders(simulatorPath, QStringLiteral("GAUGES"));
    CleanLog log;
    // A signal stops Restore between copies, never in the middle of one.
    const platform::StopRequest stop;
    for (const RestoreEntry& entry : going) {
        if (platform::StopRequest::requested())
            throw platform::Error(platform::errors::kStopped,
                                  QStringLiteral("Restore stopped by a signal: %1 of %2 put back")
                                      .arg(outcome.restored)
                                      .arg(going.size()));
        // Looked up anew for each copy: the second version of one gauge
        // finds the first one put back in this run.
        QString existing = installedAs(gaugeFolders, entry.fileName);
        if (existing.isEmpty() && fs::copyIntoFolderAsItIs(entry.copy, simulatorPath,
                                                           entry.gaugesFolder, entry.fileName)) {
            ++outcome.restored;
            log.restored(entry.copy, entry.bytes, entry.target);
            continue;
        }
        if (existing.isEmpty())
            existing = fs::resolvePath(entry.target);
        outcome.leftAlone.append(
            QStringLiteral("%1 (%2 is installed)")
                .arg(platform::displayPath(entry.name),
                     platform::displayPath(existing.isEmpty() ? entry.target : existing)));
    }
    return outcome;
}

} // namespace commands
