#pragma once

#include <QString>
#include <QStringList>

// The commands of the command line. Each runs the same engine steps as the
// window's command and prints what the window would show.
namespace console {

enum ExitCode { kDone = 0, kFailed = 1, kUsage = 2 };

struct Settings {
    QString simulator; // the simulator folder, native, no trailing separator
    bool allPanels = true;
    bool json = false;
    // find
    bool write = false;
    // clean
    QString backup; // "" with --no-backup
    bool dryRun = false;
    bool yes = false;
    // restore (and `backup`: the folder looked in besides the logged ones)
    bool list = false;
    bool all = false;
    QStringList names;
};

// Each throws platform::Error for the caller to report; they return an
// ExitCode.
int scan(const Settings& settings);
int find(const Settings& settings);
int clean(const Settings& settings);
int restore(const Settings& settings);

} // namespace console
