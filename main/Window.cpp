#include "Window.h"

#include "app/MainForm.h"
#include "commands/gui/Commands.h"
#include "platform/gui/Dialogs.h"

#include <QApplication>
#include <QIcon>

namespace window {

std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv) {
    return std::make_unique<QApplication>(argc, argv);
}

int run() {
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/brimstow.png")));
    // The desktop matches the window to its menu entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(BRIMSTOW_APP_ID));
    MainForm form;
    commands::connectCommands(form);
    // What start-up could not do is said; the window still opens on what
    // it could.
    platform::ui::guarded(&form, [&form] { form.Load(); });
    form.show();
    return QApplication::exec();
}

void reportFatal(const platform::Error& error) {
    platform::ui::reportFatal(nullptr, error);
}

} // namespace window
