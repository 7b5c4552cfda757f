#include "MainForm.h"

#include "commands/Commands.h"
#include "console/Console.h"

#include <QApplication>
#include <QCoreApplication>

int main(int argc, char* argv[]) {
    // A command needs no display and creates no widget. Its arguments are
    // looked at before any application object exists, so a QApplication is
    // made only for the window.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (console::isCommand(arguments)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Brimstow"));
        QCoreApplication::setApplicationVersion(QStringLiteral(BRIMSTOW_VERSION));
        return console::run(console::arguments(argc, argv));
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brimstow"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/brimstow.png")));

    MainForm form;
    commands::connectCommands(form);
    form.Load();
    form.show();
    return app.exec();
}
