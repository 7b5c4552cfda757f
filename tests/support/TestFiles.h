#pragma once

#include <QByteArray>
#include <QString>

// Files the tests lay out and read back. Paths are absolute; "/" serves as
// a separator everywhere.
namespace testsupport {

// `path` as the program spells it: native separators.
QString native(const QString& path);

// `name` as Brimstow shows a name it found on Windows: in capitals, as the
// simulator's own tools show them; elsewhere as it is.
QString shown(const QString& name);

// The name the backup copy of the gauge file `file` takes: on Windows the
// gauge's own NAME.GAU, elsewhere the file's name as it is on disk.
QString copyName(const QString& file);

// Writes `bytes` to `path`, replacing what is there and making the folders
// on the way. Whether every byte was written: the test checks it.
[[nodiscard]] bool writeFile(const QString& path, const QByteArray& bytes);

// The bytes of `path`, or "" when it cannot be read.
QByteArray readFile(const QString& path);

// Hides the entry at `path`, whose name starts with ".", as the system hides
// one: on Windows by its hidden attribute; on Linux the name hides it
// already. Whether it is hidden.
[[nodiscard]] bool hide(const QString& path);

// Keeps the settings store under `folder`, a test's own, so that no test
// reads or writes the user's: XDG_CONFIG_HOME on Linux; on Windows, whose
// store is the registry, an INI file under `folder` instead (<folder>/
// Brimstow/Brimstow.ini). XDG_CONFIG_HOME is set on both, so that a child
// process can call this with the same folder.
void isolateSettings(const QString& folder);

// For a fixture's set-up, which has no test to return to: a failure ends the
// test program at once, naming `what`, instead of letting the cases run on a
// tree that is not there.
void requireSetUp(bool ok, const QString& what);

} // namespace testsupport
