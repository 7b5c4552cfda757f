#include "Dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace platform::ui {

namespace {
MessageHandler& messageHandler() {
    static MessageHandler handler;
    return handler;
}
DialogHandler& dialogHandler() {
    static DialogHandler handler;
    return handler;
}
ExitHandler& exitHandler() {
    static ExitHandler handler;
    return handler;
}

QMessageBox::Icon boxIcon(Icon icon) {
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Critical:
        return QMessageBox::Critical;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

void endProgram(int exitCode) {
    if (exitHandler()) {
        exitHandler()(exitCode);
        return;
    }
    // The error may surface before the event loop runs or inside a nested
    // modal loop, where QCoreApplication::exit would not end the program.
    std::exit(exitCode);
}
} // namespace

Answer showMessage(QWidget* parent, const Message& message) {
    if (messageHandler())
        return messageHandler()(message);

    QMessageBox box(parent);
    box.setWindowTitle(message.title.isEmpty() ? QCoreApplication::applicationName()
                                               : message.title);
    box.setText(message.text);
    box.setIcon(boxIcon(message.icon));
    if (message.buttons != Buttons::Ok) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(message.buttons == Buttons::YesNo ? QMessageBox::Yes
                                                               : QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
    }
    const int result = box.exec();
    if (message.buttons != Buttons::Ok)
        return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
    return Answer::Ok;
}

int execDialog(QDialog* dialog) {
    if (dialogHandler())
        return dialogHandler()(dialog);
    return dialog->exec();
}

void reportFatal(QWidget* parent, const platform::Error& error) {
    Message message;
    message.text = QStringLiteral("Error %1: %2").arg(error.number()).arg(error.description());
    message.title = QStringLiteral("Brimstow");
    message.icon = Icon::Critical;
    message.buttons = Buttons::Ok;
    showMessage(parent, message);
    endProgram(1);
}

void guarded(QWidget* parent, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const platform::Error& error) {
        reportFatal(parent, error);
    } catch (const std::bad_alloc&) {
        reportFatal(parent, platform::Error(ENOMEM, QStringLiteral("Out of memory")));
    } catch (const std::exception& e) {
        reportFatal(parent, platform::Error(0, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        reportFatal(parent, platform::Error(0, QStringLiteral("Unknown error")));
    }
}

void setMessageHandler(MessageHandler handler) {
    messageHandler() = std::move(handler);
}

void setDialogHandler(DialogHandler handler) {
    dialogHandler() = std::move(handler);
}

void setExitHandler(ExitHandler handler) {
    exitHandler() = std::move(handler);
}

} // namespace platform::ui
