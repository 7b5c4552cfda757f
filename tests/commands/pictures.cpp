// Renders the README's pictures of the sample installation (made by
// scripts/make-sample.sh) into <docs dir>: scan.png and scan-dark.png, the
// main window after a Scan in a light and in a dark palette, and
// missing-gauges.png, the window a Find then opens. scripts/pictures.sh runs
// it; by hand:
//   QT_QPA_PLATFORM=offscreen brimstow_pictures <sample dir> <docs dir> [scan]
// With "scan", only scan.png.
// WINEPREFIX is set to the sample's prefix.
#include "app/MainForm.h"
#include "commands/gui/Commands.h"
#include "platform/core/Paths.h"
#include "platform/core/TestHooks.h"
#include "platform/gui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <cstdio>

namespace {

// A dark palette as dark desktop themes set one.
QPalette darkPalette() {
    QPalette p;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230), dim(127, 127, 127);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dim);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, QColor(80, 80, 80));
    p.setColor(QPalette::Midlight, QColor(66, 66, 66));
    p.setColor(QPalette::Mid, QColor(40, 40, 40));
    p.setColor(QPalette::Dark, QColor(25, 25, 25));
    p.setColor(QPalette::Shadow, QColor(20, 20, 20));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(42, 130, 218));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dim);
    return p;
}

// Scans the sample in a fresh main window and saves it; with `missing`, also
// runs Find and saves the window it opens.
bool picture(const QString& scanPng, const QString& missingPng = QString()) {
    MainForm form;
    commands::connectCommands(form);
    form.Load();
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        return false;
    form.cmdScan->click();
    QTest::qWait(100);
    if (!form.grab().save(scanPng))
        return false;
    if (missingPng.isEmpty())
        return true;

    bool saved = false;
    platform::ui::setDialogHandler([&](QDialog* dialog) {
        dialog->show();
        if (QTest::qWaitForWindowExposed(dialog)) {
            QTest::qWait(100);
            saved = dialog->grab().save(missingPng);
        }
        dialog->accept();
        return int(QDialog::Accepted);
    });
    form.cmdFind->click();
    platform::ui::setDialogHandler(nullptr);
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    const bool scanOnly = argc == 4 && QByteArray(argv[3]) == "scan";
    if (argc != 3 && !scanOnly) {
        std::fprintf(stderr, "usage: %s <sample dir> <docs dir> [scan]\n", argv[0]);
        return 2;
    }
    const QString sample = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString docs = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    qputenv("WINEPREFIX", QFile::encodeName(sample + "/prefix"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brimstow"));
    platform::setProgramFolderForTesting(sample + "/program");

    // The sample has unused gauges: a box would mean the Scan went wrong.
    bool boxShown = false;
    platform::ui::setMessageHandler([&](const platform::ui::Message& m) {
        std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
        boxShown = true;
        return platform::ui::Answer::Ok;
    });

    if (scanOnly)
        return picture(docs + "/scan.png") && !boxShown ? 0 : 1;
    if (!picture(docs + "/scan.png", docs + "/missing-gauges.png") || boxShown)
        return 1;
    QApplication::setPalette(darkPalette());
    if (!picture(docs + "/scan-dark.png") || boxShown)
        return 1;
    return 0;
}
