#include "Dialogs.h"

#include "platform/core/ErrorNumbers.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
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

// A line break may come after a "/" but not after a "\\": a zero-width
// space after each backslash lets a Windows path break at its separators
// too. A name too long for any line gets one every kLongRun characters.
constexpr QChar kBreak(0x200B);
constexpr const char* kChoiceIndex = "brimstowChoice";
constexpr qsizetype kLongRun = 40;

QString withBreaks(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype run = 0;
    for (const QChar c : text) {
        out.append(c);
        if (c.isSpace() || c == u'/') {
            run = 0;
        } else if (c == u'\\' || ++run >= kLongRun) {
            out.append(kBreak);
            run = 0;
        }
    }
    return out;
}

// Qt wraps a box's text at half the screen's width, at most 500 pixels,
// which leaves the last word of a longer line on a line of its own. The box
// keeps every line whole as long as it fits on the screen; else it wraps the
// text to the screen's width. Either way it stands inside the screen.
class FittedBox : public QMessageBox {
public:
    explicit FittedBox(QWidget* parent) : QMessageBox(parent) {
        // What is copied out of the box is the text as written: the breaks
        // are only there for the layout.
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [] {
            QClipboard* clipboard = QGuiApplication::clipboard();
            const QString text = clipboard->text();
            if (text.contains(kBreak))
                clipboard->setText(QString(text).remove(kBreak));
        });
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        fitToScreen();
    }

    // The box fits itself to its text again on every layout request.
    bool event(QEvent* event) override {
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest && isVisible())
            fitToScreen();
        return handled;
    }

private:
    void fitToScreen() {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        const QScreen* where = screen();
        if (!label || !layout() || !where)
            return;
        const QRect area = where->availableGeometry();
        const int room = area.width() * 9 / 10;
        label->setWordWrap(false);
        label->setMinimumWidth(0);
        label->setMaximumWidth(QWIDGETSIZE_MAX);
        layout()->activate();
        int width = layout()->totalMinimumSize().width();
        if (width > room) {
            const int besideText = width - label->sizeHint().width();
            label->setWordWrap(true);
            label->setFixedWidth(std::max(room - besideText, room / 2));
            layout()->activate();
            width = std::min(layout()->totalMinimumSize().width(), area.width());
        }
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                         : layout()->totalMinimumSize().height();
        setFixedSize(width, std::min(height, area.height()));
        // Over the middle of the window it belongs to, but never past an
        // edge of the screen.
        const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        const QPoint middle =
            owner && owner->isVisible() ? owner->frameGeometry().center() : area.center();
        const QSize frame = frameGeometry().size().expandedTo(size());
        const int x = std::clamp(middle.x() - frame.width() / 2, area.left(),
                                 std::max(area.left(), area.right() + 1 - frame.width()));
        const int y = std::clamp(middle.y() - frame.height() / 2, area.top(),
                                 std::max(area.top(), area.bottom() + 1 - frame.height()));
        move(x, y);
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
    auto box = std::make_unique<FittedBox>(parent);
    box->setWindowTitle(message.title.isEmpty() ? QCoreApplication::applicationName()
                                                : message.title);
    box->setTextFormat(Qt::PlainText);
    box->setText(withBreaks(message.text));
    box->setIcon(boxIcon(message.icon));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (message.buttons == Buttons::Choices) {
        QList<QPushButton*> buttons;
        for (const QString& caption : message.choices)
            buttons.append(box->addButton(caption, QMessageBox::ActionRole));
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setProperty(kChoiceIndex, i);
        if (!buttons.isEmpty()) {
            box->setDefaultButton(
                buttons.value(std::clamp<int>(message.defaultChoice, 0, int(buttons.size()) - 1)));
            box->setEscapeButton(buttons.value(message.escapeChoice < 0 ? int(buttons.size()) - 1
                                                                        : message.escapeChoice));
        }
    } else if (message.buttons != Buttons::Ok) {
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
        if (message.buttons == Buttons::Choices) {
            const QList<QAbstractButton*> buttons = box->buttons();
            // The buttons as the message lists them, whatever order the
            // style lays them out in; none clicked: the escape choice.
            int index =
                message.escapeChoice < 0 ? int(message.choices.size()) - 1 : message.escapeChoice;
            for (int i = 0; i < message.choices.size(); ++i)
                if (box->clickedButton() && box->clickedButton()->property(kChoiceIndex) == i)
                    index = i;
            answer = choiceAnswer(index);
        } else if (message.buttons != Buttons::Ok) {
            answer = result == QMessageBox::Yes ? Answer::Yes : Answer::No;
        }
    }
    repaintWindowOf(parent);
    return answer;
}

Answer choiceAnswer(int index) {
    switch (index) {
    case 0:
        return Answer::Choice1;
    case 1:
        return Answer::Choice2;
    default:
        return Answer::Choice3;
    }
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

Message errorMessage(const platform::Error& error, const QString& heading, const QString& after) {
    QStringList lines;
    if (!heading.isEmpty())
        lines.append(heading);
    // An error of the program's own making (0) has no number to look up.
    const QString number =
        error.number() != 0 ? QStringLiteral("(error %1)").arg(error.number()) : QString();
    if (error.reason().isEmpty()) {
        lines.append(error.description());
        if (!number.isEmpty())
            lines.append(number);
    } else {
        lines.append(error.whatFailed());
        if (!error.path().isEmpty())
            lines.append(error.path());
        lines.append(number.isEmpty() ? error.reason()
                                      : error.reason() + QLatin1Char(' ') + number);
    }
    if (!after.isEmpty())
        lines << QString() << after;
    return {.text = lines.join(QLatin1Char('\n')),
            .title = QStringLiteral("Brimstow"),
            .icon = Icon::Critical,
            .buttons = Buttons::Ok};
}

void reportError(QWidget* parent, const platform::Error& error, const QString& heading) {
    showMessage(parent, errorMessage(error, heading));
}

void reportFatal(QWidget* parent, const platform::Error& error) {
    reportError(parent, error);
    endProgram(1);
}

void guarded(QWidget* parent, const std::function<void()>& handler, const QString& heading) {
    try {
        handler();
    } catch (const platform::Error& error) {
        reportError(parent, error, heading);
    } catch (const std::bad_alloc&) {
        reportError(parent,
                    platform::Error(platform::errors::kNoMemory, QStringLiteral("Out of memory")),
                    heading);
    } catch (const std::exception& e) {
        reportError(parent, platform::Error(0, QString::fromLocal8Bit(e.what())), heading);
    } catch (...) {
        reportError(parent, platform::Error(0, QStringLiteral("Unknown error")), heading);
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
