#pragma once

#include <QString>

// Paths inside Brimstow are native absolute paths joined by plain
// concatenation with kSep, the platform's separator.
namespace platform {

#ifdef _WIN32
inline const QString kSep = QStringLiteral("\\");
#else
inline const QString kSep = QStringLiteral("/");
#endif

// The folder that holds the running executable as the system names it (on
// Linux the target of /proc/self/exe, its bytes kept whatever they are),
// native, without a trailing separator except at a root. Never another
// folder: throws platform::Error when the system cannot tell.
QString executableFolder();

// The folder for the program's own files: executableFolder() until start-up
// chooses it (ProgramFolder.h). Tests point it at a temporary folder.
QString programFolder();
// Makes `folder` the program folder for the rest of the run (start-up's
// choice, the command line's --program).
void setProgramFolder(const QString& folder);
// The executable's own folder when start-up chose another program folder
// (the per-user data folder), "" otherwise: its sysgau.txt counts as well.
// setProgramFolder clears it; start-up sets it after its choice.
QString besideExecutableFolder();
void setBesideExecutableFolder(const QString& folder);

// Upper- and lower-case one UTF-16 unit at a time (QChar::toUpper), so a name
// keeps its length and still matches the name on disk one for one.
QString upperCase(const QString& text);
QString lowerCase(const QString& text);

// A path as the user should see it (native separators; a name whose bytes
// are not UTF-8 in its Windows-1252 reading).
QString displayPath(const QString& path);

// Path text, the same for every part of the program (PathText.cpp). A
// separator is kSep, and on Windows "/" as well.
bool isSeparator(QChar c);
// The length of the root of an absolute path ("/", "C:\", "C:",
// "\\server\share\"), 0 for a relative one.
qsizetype rootLength(const QString& path);
// `path` with kSep for every separator: on Windows "/" becomes "\\", so a
// path typed or passed with "/" comes back in one spelling.
QString nativeSeparators(const QString& path);
// Ensures a trailing separator (the folder list gives none except at a root).
QString withTrailingSep(const QString& folder);
// Drops trailing separators, except those of the root.
QString withoutTrailingSep(const QString& path);
// `name` in `folder`, with one separator between them ("" folder: `name`).
QString joinPath(const QString& folder, const QString& name);
// Splits a path at its last separator: `folder` keeps the root and loses its
// trailing separators; `name` is "" when the path is a root.
void splitLast(const QString& path, QString& folder, QString& name);
// The folder and the name parts of splitLast, one at a time.
QString folderPart(const QString& path);
QString namePart(const QString& path);

} // namespace platform
