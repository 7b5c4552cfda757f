// Grabs the main window after a Scan of a sample installation, for the
// README's docs/scan.png:
//   cmake --build <build> --target brimstow brimstow_scan_screenshot
//   scripts/make-sample.sh /tmp/brimstow-sample <build>/app/brimstow
//   cd <build>/tests/commands && QT_QPA_PLATFORM=offscreen
//       ./brimstow_scan_screenshot /tmp/brimstow-sample <source>/docs/scan.png
// WINEPREFIX is set to the sample's prefix.
#include "app/MainForm.h"
#include "commands/Commands.h"
#include "platform/core/Paths.h"
#include "platform/gui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <sample dir> <out.png>\n", argv[0]);
        return 2;
    }
    const QString sample = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    qputenv("WINEPREFIX", QFile::encodeName(sample + "/prefix"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brimstow"));
    platform::setProgramFolderForTesting(sample + "/program");

    bool boxShown = false;
    platform::ui::setMessageHandler([&](const platform::ui::Message& m) {
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        boxShown = true;
        return platform::ui::Answer::Ok;
    });

    MainForm form;
    commands::connectCommands(form);
    form.Load();
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        return 1;
    form.cmdScan->click();
    QTest::qWait(100);
    if (boxShown)
        return 1;
    return form.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
