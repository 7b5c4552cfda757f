#pragma once

#include "platform/core/Error.h"

#include <QString>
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
// for a question whose Yes cannot be undone easily.
enum class Buttons { Ok, YesNo, NoYes };
enum class Answer { Ok, Yes, No };

struct Message {
    QString text;
    QString title; // empty: the application's name
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
};

// Shows a modal message box and returns the answer. When it has closed, the
// window of `parent` is painted again at once.
Answer showMessage(QWidget* parent, const Message& message);

// The box showMessage runs, not yet shown; its lines are kept whole while it
// fits on the screen.
std::unique_ptr<QMessageBox> messageBox(QWidget* parent, const Message& message);

// Moves `window` to the middle of the available area of its screen. The
// windows call it from their showEvent, when their size is known.
void centreOnScreen(QWidget* window);

// Runs `dialog` modally and returns QDialog::exec()'s result.
int execDialog(QDialog* dialog);

// The end of an error no handler caught: shows "Error <number>: <description>"
// with the critical icon, titled "Brimstow", then ends the program.
void reportFatal(QWidget* parent, const platform::Error& error);

// Runs `handler` and turns a platform::Error (or any std::exception) into
// reportFatal, so that no error crosses the event loop. Use at the top of
// every event handler.
void guarded(QWidget* parent, const std::function<void()>& handler);

// Test seams. A handler set here replaces the real box, dialog or exit; pass
// nullptr to restore the real one.
using MessageHandler = std::function<Answer(const Message&)>;
using DialogHandler = std::function<int(QDialog*)>; // may click the dialog's buttons
using ExitHandler = std::function<void(int exitCode)>;
void setMessageHandler(MessageHandler handler);
void setDialogHandler(DialogHandler handler);
void setExitHandler(ExitHandler handler);

} // namespace platform::ui
