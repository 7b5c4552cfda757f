#pragma once

#include <QByteArray>
#include <QString>

// Files the tests lay out and read back. Paths use "/" and are absolute.
namespace testsupport {

// Writes `bytes` to `path`, replacing what is there and making the folders
// on the way. Whether every byte was written: the test checks it.
[[nodiscard]] bool writeFile(const QString& path, const QByteArray& bytes);

// The bytes of `path`, or "" when it cannot be read.
QByteArray readFile(const QString& path);

// For a fixture's set-up, which has no test to return to: a failure ends the
// test program at once, naming `what`, instead of letting the cases run on a
// tree that is not there.
void requireSetUp(bool ok, const QString& what);

} // namespace testsupport
