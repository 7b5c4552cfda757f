#pragma once

#include "platform/core/FileSystem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

// CLEANLOG.TXT in the program folder: what every Clean deleted and every
// Restore put back, for the user to read (and delete when they like). The
// file is only ever added to. One line per event, fields separated by a tab,
// the time first (local, ISO 8601 with its offset):
//   <time> clean <simulator folder> <backup folder or "no backup">
//   <time> to delete <gauge file> <bytes> <backup copy or "no backup">
//   <time> deleted <gauge file> <bytes> <backup copy or "no backup">
//   <time> stopped <simulator folder> <gauges deleted> <gauges planned>
//   <time> restored <backup copy> <bytes> <gauge file>
// A "to delete" line is on disk before its gauge file is touched and the
// "deleted" line follows once the file is gone, so a "to delete" line
// without its "deleted" line is a gauge that may or may not be gone (the
// program was ended between the two). "stopped" closes a Clean that a
// signal stopped part-way. It is UTF-8 everywhere: a path whose names are in
// other bytes is written in the reading Brimstow shows them in.
namespace commands {

QString cleanLogPath();

// `text` as one field of a tab-separated line: a tab, CR or LF (a Linux file
// name may hold them) each written as "?", so the line keeps its fields and
// stays one line.
QString oneField(QString text);

// "2026-12-24T14:05:09+01:00": `when` in local time with its offset.
QString logTime(const QDateTime& when);

class CleanLog {
public:
    // Opens the log at its end, creating it when missing (never through a
    // link in its place). Throws platform::Error when it cannot, before the
    // caller has touched a file.
    CleanLog();

    // Each call writes one whole line and hands it to the system before it
    // returns, or throws with nothing of the line left in the log.
    void clean(const QString& simulatorFolder, const QString& backupFolder);
    void toDelete(const QString& gaugeFile, qint64 bytes, const QString& backupCopy);
    void deleted(const QString& gaugeFile, qint64 bytes, const QString& backupCopy);
    void stopped(const QString& simulatorFolder, qsizetype deleted, qsizetype planned);
    void restored(const QString& backupCopy, qint64 bytes, const QString& gaugeFile);

private:
    void write(const QStringList& fields);

    platform::fs::AppendFile file_;
};

// The longest line the readers take; a longer one (no path is that long) is
// passed over.
inline constexpr qsizetype kLongestLogLine = 1 << 16;

// Every line of the log in its order, split at its tabs (the time first),
// in bounded memory whatever the log's size; nothing when there is no log.
// The views are valid during the call only. Throws platform::Error when the
// log exists but cannot be read, a link or anything but a regular file in
// its place included.
void forEachLogLine(const std::function<void(const QList<QByteArrayView>& fields)>& line);

} // namespace commands
