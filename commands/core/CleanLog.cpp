/*
 * Writes the Clean and Restore events as tab-separated lines and splits them into fields again for
 * readers. Each event method only lays out its fields; write puts the time in front, makes every
 * field fit for one line and appends the result through file_. Reading is separate from the
 * CleanLog object: forEachLogLine opens the file by its path and hands over raw bytes, not decoded
 * text.
 */
#include "CleanLog.h"

#include "platform/core/Paths.h"

#include <QTimeZone>

namespace commands {

namespace {

// Fills the backup field when there is no copy, so a line has the same number of fields either
// way.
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

// The sign is chosen from the offset itself and the digits from its absolute value. An offset of
// -12600 seconds gives 210 minutes, written as "-03:30"; UTC gives "+00:00".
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

// Has the same field layout as toDelete, so the two lines of one gauge can be matched by path.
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
    // The line is handed over in one call, once all its fields are joined.
    file_.appendLine(line);
}

void forEachLogLine(const std::function<void(const QList<QByteArrayView>& fields)>& line) {
    const QString path = cleanLogPath();
    if (platform::fs::resolvePath(path).isEmpty())
        return;
    platform::fs::ByteLines lines(path, kLongestLogLine);
    QList<QByteArrayView> fields;
    for (QByteArrayView text; lines.next(text);) {
        // The list is reused from line to line, so a callback that keeps fields must copy their
        // bytes.
        fields.clear();
        qsizetype from = 0;
        // Each tab ends a field and the next starts just after it. In "t", tab, "clean", tab, "A"
        // the tabs are at 1 and 7, giving "t" and "clean" here and "A" below.
        for (qsizetype tab = text.indexOf('\t'); tab >= 0; tab = text.indexOf('\t', from)) {
            fields.append(text.sliced(from, tab - from));
            from = tab + 1;
        }
        // What follows the last tab is a field even when empty, so the callback gets at least one
        // field, also for a line without tabs.
        fields.append(text.sliced(from));
        line(fields);
    }
}

} // namespace commands
