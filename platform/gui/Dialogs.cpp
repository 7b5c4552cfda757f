#include "Dialogs.h"

#include "platform/core/ErrorNumbers.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>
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

// Qt wraps a box's text at half the screen's width, at most 500 pixels,
// which leaves the last word of a longer line on a line of its own. The box
// keeps every line whole as long as it still fits on the screen.
class WholeLineBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        keepLinesWhole();
    }

    // The box fits itself to its text again on every layout request.
    bool event(QEvent* event) override {
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest && isVisible())
            keepLinesWhole();
        return handled;
    }

private:
    void keepLinesWhole() {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label || !label->wordWrap() || !layout())
            return;
        const QScreen* where = screen();
        const int room = where ? where->availableGeometry().width() * 9 / 10 : 0;
        label->setWordWrap(false);
        layout()->activate();
        const int width = layout()->totalMinimumSize().width();
        if (width > room) {
            label->setWordWrap(true);
            layout()->activate();
            QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
            return;
        }
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                         : layout()->totalMinimumSize().height();
        const int grown = width - this->width();
        setFixedSize(std::max(width, this->width()), height);
        if (grown > 0)
            move(x() - grown / 2, y());
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    }
};

// A box that has closed leaves its picture on the window until the window
// is painted again, and the work that follows the answer (Clean's copies and
// deletes) gives the event loop no turn to do it. Under X the box is gone
// from the screen only once the window system's events after its closing
// are handled; user input stays queued for the next turn of the event loop.
void repaintWindowOf(QWidget* parent) {
    if (!parent)
        return;
    QWidget* window = parent->window();
    if (!window->isVisible())
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (window->isVisible())
        window->repaint();
}

} // namespace

std::unique_ptr<QMessageBox> messageBox(QWidget* parent, const Message& message) {
    auto box = std::make_unique<WholeLineBox>(parent);
    box->setWindowTitle(message.title.isEmpty() ? QCoreApplication::applicationName()
                                                : message.title);
    box->setText(message.text);
    box->setIcon(boxIcon(message.icon));
    if (message.buttons != Buttons::Ok) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(message.buttons == Buttons::YesNo ? QMessageBox::Yes
                                                                : QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
    }
    return box;
}

Answer showMessage(QWidget* parent, const Message& message) {
    Answer answer = Answer::Ok;
    if (messageHandler()) {
        answer = messageHandler()(message);
    } else {
        const std::unique_ptr<QMessageBox> box = messageBox(parent, message);
        const int result = box->exec();
        if (message.buttons != Buttons::Ok)
            answer = result == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    repaintWindowOf(parent);
    return answer;
}

void centreOnScreen(QWidget* window) {
    if (const QScreen* s = window->screen())
        window->move(s->availableGeometry().center() -
                     QPoint(window->width() / 2, window->height() / 2));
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
        reportFatal(parent,
                    platform::Error(platform::errors::kNoMemory, QStringLiteral("Out of memory")));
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
