// Renders the main window, as it looks after a Scan, into a PNG file for the
// documentation:  QT_QPA_PLATFORM=offscreen app_window_picture docs/main-window.png
// It works in a temporary Wine-style prefix, never the user's.

#include "app/GaugeList.h"
#include "app/MainForm.h"
#include "engine/GauModule.h"
#include "platform/core/Paths.h"
#include "platform/core/TestHooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Creates missing parent folders and replaces an existing file. The result of mkpath needs no
// check, as opening fails if the folder is absent. Empty content succeeds, with 0 bytes written of
// 0.
bool makeFile(const QString& path, const QByteArray& content = {}) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brimstow"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: app_window_picture OUTPUT.png\n");
        return 2;
    }
    // Made absolute before the current folder changes below. Otherwise "docs/main-window.png"
    // would land in the temporary folder and be deleted with it.
    const QString output = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QTemporaryDir temp;
    const QString root = QFileInfo(temp.path()).canonicalFilePath();
    QStandardPaths::setTestModeEnabled(true);
    // These variables must be set before the form exists, so that its start-up looks in the
    // temporary tree.
    qputenv("HOME", QFile::encodeName(root + "/home"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
    qputenv("WINEPREFIX", QFile::encodeName(root + "/wine"));

    const QString fs = root + "/wine/drive_c/Program Files/Microsoft Games/FS2002";
    QDir().mkpath(fs + "/aircraft/c172/panel");
    QDir().mkpath(fs + "/gauges");
    QDir().mkpath(root + "/wine/dosdevices");
    QDir().mkpath(root + "/brimstow");
    // The link target is relative to dosdevices, so it leads to wine/drive_c, which is how Wine
    // maps drive C:.
    QFile::link("../drive_c", root + "/wine/dosdevices/c:");
    // Four backslashes in this source give two in the file, where Wine's text format reads them as
    // one.
    bool ok = makeFile(fs + "/fs2002.exe") &&
              makeFile(root + "/wine/system.reg",
                       "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n"
                       "#arch=win64\n\n"
                       "[Software\\\\Wow6432Node\\\\Microsoft\\\\DirectPlay\\\\Applications\\\\"
                       "Flight Simulator 2002] 1797893850\n"
                       "\"Path\"=\"C:\\\\Program Files\\\\Microsoft Games\\\\FS2002\\\\\"\n");
    for (const char* folder : {"Airplanes", "Effects", "Scenery", "Weather"})
        ok = ok && QDir().mkpath(fs + "/" + folder);
    if (!ok) {
        std::fprintf(stderr, "cannot build the sample folder\n");
        return 1;
    }
    platform::setProgramFolderForTesting(root + "/brimstow");
    QDir::setCurrent(root);

    MainForm form;
    form.Load();
    int row = 0;
    for (const char* gauge : {"ATTITUDE_INDICATOR", "CESSNA_ADF", "DC3_FUEL", "LEARJET_EFIS",
                              "OLD_RADIO_STACK", "SPITFIRE_BOOST", "WEATHER_RADAR"}) {
        form.addListItem(QLatin1String(gauge));
        // Rows 2 and 5, DC3_FUEL and SPITFIRE_BOOST, stay unchecked and the other five are
        // checked. The names are in alphabetical order, so the row numbers would also hold in a
        // sorted list.
        form.setListItemChecked(row, row % 3 != 2);
        ++row;
    }
    form.GauList->setCurrentRow(0);
    // No scan runs: the figures and messages from here on are samples put straight into the form.
    form.setSpace(GauModule::FormatSpaceEstimate(1437000));
    form.setMsg(QStringLiteral("Searching for panels...\r") +
                platform::lowerCase(platform::displayPath(fs) + platform::kSep + "AIRCRAFT"));
    form.setMsgBottom(QStringLiteral(" 412 of  1024 [40%]"));
    form.flush();
    form.show();
    // Lets the pending show and layout events take effect before the window is grabbed.
    QApplication::processEvents();

    const QImage picture = form.grab().toImage();
    // Qt picks the image format from the file suffix, so a name without a known one fails here.
    if (!picture.save(output)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
