#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Which Wine prefix Brimstow reads the simulator folder and the drive
// letters from (Linux only; Windows has its own registry and drives).
namespace platform::wine {

// Whether the simulator is found through a Wine prefix here: true on Linux,
// false on Windows, where the registry and the drives are the system's own.
bool hasPrefixes();

// The folders where Wine front ends keep their prefixes, in the order they
// are searched: `pattern` as the user would write it ("~/Games/*"), `tool`
// the program that puts prefixes there. "*" stands for every entry of the
// folder, taken in order of name.
struct PrefixPlace {
    QString pattern;
    QString tool;
};
// None on Windows.
const QList<PrefixPlace>& prefixPlaces();

// What the user named as the prefix: `--prefix DIR` wins over WINEPREFIX.
// A variable that is set but empty counts as named (Wine refuses it too).
struct PrefixRequest {
    std::optional<QString> option;   // --prefix
    std::optional<QString> variable; // WINEPREFIX, when set
    QString home;                    // the user's home folder
};

// --prefix `option`, WINEPREFIX and HOME as the system gives them (bytes
// that are not UTF-8 kept, as the file layer keeps them).
PrefixRequest requestFromEnvironment(const std::optional<QString>& option);

struct PrefixChoice {
    QString path;        // the prefix to use; "" only for an empty name
    bool named = false;  // given by the user: nothing else was searched
    bool usable = false; // has a system.reg
};

// The prefix for `request`: the named one (a Steam compatdata/<id> folder
// stands for its pfx); else ~/.wine when its registry records the simulator
// folder; else the first prefix of prefixPlaces() whose registry does; else
// ~/.wine.
PrefixChoice choosePrefix(const PrefixRequest& request);

// The candidates of prefixPlaces() under `home` that exist, in search order.
QStringList candidatePrefixes(const QString& home);

// `folder` itself, or its "pfx" when `folder` is a Steam compatdata/<id>
// folder (no system.reg of its own, a pfx folder inside).
QString prefixFolder(const QString& folder);

// Whether the system.reg of `prefix` records a simulator folder.
bool recordsSimulator(const QString& prefix);

// What every front does at start-up: chooses the prefix for --prefix
// `option` and the environment and uses it. Returns the line to print on
// standard error when the user named a prefix that is not there, else "".
// Windows has no prefix: "".
QString startUpPrefix(const std::optional<QString>& option);

// Makes `path` the prefix that prefixPath() returns from now on.
void usePrefix(const QString& path);

} // namespace platform::wine
