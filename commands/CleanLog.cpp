#include "CleanLog.h"

#include "platform/core/Paths.h"

#include <QTimeZone>

namespace commands {

namespace {

const QString kNoBackup = QStringLiteral("no backup");
const QChar kTab = QLatin1Char('\t');

// A folder as the log names it: without a trailing separator except at a
// root.
QString folderText(const QString& folder) {
    return platform::withoutTrailingSep(folder);
}

} // namespace

QString cleanLogPath() {
    return platform::programFolder() + platform::kSep + QStringLiteral("CLEANLOG.TXT");
}

QString logTime(const QDateTime& when) {
    const QDateTime local = when.toLocalTime();
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

CleanLog::CleanLog() : file_(cleanLogPath()) {}

void CleanLog::clean(const QString& simulatorFolder, const QString& backupFolder) {
    write({QStringLiteral("clean"), folderText(simulatorFolder),
           backupFolder.isEmpty() ? kNoBackup : folderText(backupFolder)});
}

QString oneField(QString text) {
    return text.replace(kTab, QLatin1Char('?'))
        .replace(QLatin1Char('\r'), QLatin1Char('?'))
        .replace(QLatin1Char('\n'), QLatin1Char('?'));
}

void CleanLog::toDelete(const QString& gaugeFile, qint64 bytes, const QString& backupCopy) {
    write({QStringLiteral("to delete"), gaugeFile, QString::number(bytes),
           backupCopy.isEmpty() ? kNoBackup : backupCopy});
}

void CleanLog::deleted(const QString& gaugeFile, qint64 bytes, const QString& backupCopy) {
    write({QStringLiteral("deleted"), gaugeFile, QString::number(bytes),
           backupCopy.isEmpty() ? kNoBackup : backupCopy});
}

void CleanLog::stopped(const QString& simulatorFolder, qsizetype deleted, qsizetype planned) {
    write({QStringLiteral("stopped"), folderText(simulatorFolder), QString::number(deleted),
           QString::number(planned)});
}

void CleanLog::restored(const QString& backupCopy, qint64 bytes, const QString& gaugeFile) {
    write({QStringLiteral("restored"), backupCopy, QString::number(bytes), gaugeFile});
}

void CleanLog::write(const QStringList& fields) {
    QString line = logTime(QDateTime::currentDateTime());
    for (const QString& path : fields) {
        // The log is text for the user: a name whose bytes are not UTF-8 is
        // written as Brimstow shows it, its Windows-1252 reading, which the
        // case-blind lookup matches to the file again.
        line += kTab + oneField(platform::fs::readableText(path));
    }
    file_.appendLine(line);
}

QList<LoggedCopy> loggedCopies() {
    QList<LoggedCopy> copies;
    if (platform::fs::resolvePath(cleanLogPath()).isEmpty())
        return copies;
    for (const QString& line : platform::fs::readUtf8Lines(cleanLogPath())) {
        const QStringList fields = line.split(kTab);
        // A copy that a "to delete" line names is that gauge file's copy
        // whether or not the file went after it.
        if (fields.size() != 5 ||
            (fields[1] != QLatin1String("deleted") && fields[1] != QLatin1String("to delete")) ||
            fields[4] == kNoBackup)
            continue;
        copies.append({fields[4], fields[2]});
    }
    return copies;
}

} // namespace commands
