#pragma once

#include "platform/core/Error.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;
class QDialog;
class QMessageBox;

// Every message box and modal dialog of the program goes through here, so
// that tests can answer them without a modal loop.
namespace platform::ui {

enum class Icon { None, Information, Question, Warning, Critical };
// YesNo: Yes is the default button; NoYes: the same buttons, No the default,
// for a question whose Yes cannot be undone easily. Choices: the buttons
// Message::choices names, in that order.
enum class Buttons { Ok, YesNo, NoYes, Choices };
// Choice1..Choice3: the first, second or third of Message::choices.
enum class Answer { Ok, Yes, No, Choice1, Choice2, Choice3 };

struct Message {
    QString text;
    QString title; // empty: the application's name
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    // With Buttons::Choices: up to three button captions ("&" marks the
    // access key), the one Enter presses and the one Esc and the close box
    // press (the last one when -1).
    QStringList choices = {};
    int defaultChoice = 0;
    int escapeChoice = -1;
};

// The answer that stands for choices[index].
Answer choiceAnswer(int index);

// Shows a modal message box and returns the answer. When it has closed, the
// window of `parent` is painted again at once.
Answer showMessage(QWidget* parent, const Message& message);

// The box showMessage runs, not yet shown: its lines are kept whole while
// they fit on the screen, and wrapped to fit it when they do not, a long
// path breaking after its separators; its text can be selected and copied
// (as written, without the marks that let a path break).
std::unique_ptr<QMessageBox> messageBox(QWidget* parent, const Message& message);

// Moves `window` to the middle of the available area of its screen. The
// windows call it from their showEvent, when their size is known.
void centreOnScreen(QWidget* window);

// Runs `dialog` modally and returns QDialog::exec()'s result.
int execDialog(QDialog* dialog);

// The box of an error: what failed, on its own line the path it failed on,
// then the system's reason with the error's number ("Permission denied
// (error 13)"); an error without those parts gives its text and the number.
// The critical icon, OK, titled "Brimstow". `heading`, when given, comes
// first, on a line of its own ("Scan stopped."); `after` last, after an
// empty line.
Message errorMessage(const platform::Error& error, const QString& heading = {},
                     const QString& after = {});

// Shows errorMessage(error, heading); the program goes on.
void reportError(QWidget* parent, const platform::Error& error, const QString& heading = {});

// An error that leaves the program nothing to work with (start-up could not
// tell its own folder): shows it as reportError does, then ends the program.
void reportFatal(QWidget* parent, const platform::Error& error);

// Runs `handler` and turns a platform::Error (or any std::exception) into
// reportError, so that no error crosses the event loop and the program goes
// back to waiting for the user. Use at the top of every event handler.
// `heading` opens the box.
void guarded(QWidget* parent, const std::function<void()>& handler, const QString& heading = {});

// Test seams. A handler set here replaces the real box, dialog or exit; pass
// nullptr to restore the real one.
using MessageHandler = std::function<Answer(const Message&)>;
using DialogHandler = std::function<int(QDialog*)>; // may click the dialog's buttons
using ExitHandler = std::function<void(int exitCode)>;
void setMessageHandler(MessageHandler handler);
void setDialogHandler(DialogHandler handler);
void setExitHandler(ExitHandler handler);

} // namespace platform::ui
