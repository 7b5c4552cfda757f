#pragma once

#include <QString>
#include <QStringList>

// How each system takes the names of files and folders, where the two
// differ: a Linux file system can hold two entries whose names differ only
// in letter case, each an entry of its own; on Windows one name reaches one
// entry whatever its case. One implementation per system, chosen by the
// build.
namespace platform::names {

// The name by which the program uses an entry a listing returned: on Linux
// the entry's own (an upper-cased one would reach the first of two twins
// every time); on Windows the upper-cased name, which reaches the one entry
// there is and is what panel paths record there.
QString ofListedEntry(const QString& name);

// `folder` (without its trailing separator) as the progress of a panel scan
// shows it: as it is found on Linux, where a path in other letters names
// nothing; in lower case on Windows.
QString ofFolderShown(const QString& folder);

// The folders at the top of `folder` (with its trailing separator) whose
// upper-cased name is `upperName`, each as a path with its trailing
// separator, in listing order; a real folder once, by the first of its names
// (a link "GAUGES" to "Gauges" adds nothing). On Windows at most one:
// `folder` + `upperName`, found whatever its case. None when `folder` cannot
// be listed.
QStringList foldersNamed(const QString& folder, const QString& upperName);

// The file name a backup copy of the gauge `gaugeName` takes, whose file is
// `source`: on Linux the gauge file's own, so that twins get copies of their
// own; on Windows NAME.GAU.
QString ofBackupCopy(const QString& gaugeName, const QString& source);

// Whether this system's file names cannot hold `c` beyond "/" and NUL,
// which none can: on Windows <>:"|?* and the backslash; on Linux nothing.
bool refusedInNames(QChar c);

// `path`, a file just written, as a message names it: on Linux its spelling
// on disk (an older file of another case keeps its spelling when it is
// replaced); on Windows upper-cased.
QString ofWrittenFile(const QString& path);

} // namespace platform::names
