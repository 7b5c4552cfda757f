#include "ConsoleWindow.h"

#include "Terminal.h"

namespace console {
namespace {

// A terminal keeps pace with a few lines a second, not with a loop over
// thousands of gauges.
constexpr qint64 kRepaintMs = 50;

} // namespace

ConsoleWindow::ConsoleWindow(bool allPanels, bool showProgress)
    : allPanels_(allPanels), showProgress_(showProgress) {
    clock_.start();
}

ConsoleWindow::~ConsoleWindow() {
    clearProgress();
}

void ConsoleWindow::setMsg(const QString& text) {
    msg_ = text;
    showPending(false);
}

void ConsoleWindow::setMsgBottom(const QString& text) {
    // The count changes at most once per per cent, so each change is shown.
    const bool changed = text != msgBottom_;
    msgBottom_ = text;
    showPending(changed);
}

void ConsoleWindow::flush() {
    if (pending_)
        showPending(true);
}

void ConsoleWindow::clearProgress() {
    if (!showProgress_ || shown_.isEmpty())
        return;
    terminal::writeProgress(terminal::eraseLine(shown_.size()), QString());
    shown_.clear();
}

void ConsoleWindow::showPending(bool now) {
    if (!showProgress_)
        return;
    pending_ = true;
    if (!now && clock_.elapsed() < kRepaintMs)
        return;
    clock_.restart();
    pending_ = false;

    QString line = msg_;
    line.replace(u'\n', u' ').replace(u'\r', u' ');
    line = line.trimmed();
    const QString count = msgBottom_.trimmed();
    if (!count.isEmpty())
        line += (line.isEmpty() ? QString() : QStringLiteral("  ")) + count;
    // A line longer than the terminal would wrap, and the carriage return
    // would then rewrite only its last part.
    const int room = terminal::stderrColumns() - 1;
    if (line.size() > room)
        line = line.left(qMax(0, room - 3)) + QStringLiteral("...");
    if (line == shown_)
        return;
    if (line.isEmpty()) {
        clearProgress();
        return;
    }
    terminal::writeProgress(terminal::eraseLine(shown_.size()), line);
    shown_ = line;
}

} // namespace console
