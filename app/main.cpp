#include "MainForm.h"

#include "commands/Commands.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brimstow"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/brimstow.png")));

    MainForm form;
    commands::connectCommands(form);
    form.Load();
    form.show();
    return app.exec();
}
