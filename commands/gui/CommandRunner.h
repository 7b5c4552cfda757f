#pragma once

#include <QObject>
#include <QString>
#include <functional>

class MainForm;

namespace commands {

// Runs what the user asks of the main window, one command at a time. The
// window only says what was asked (its ...Requested signals); this is where
// a request becomes a run: nothing while another command runs (a click
// during a yield), a file-system RunCache for the run, an error the command
// lets out shown in the error box, after which the window waits for the
// user again, and a GauModule::Stopped ending the command, after which the
// program closes.
class CommandRunner : public QObject {
    Q_OBJECT
public:
    // The runner of `form`, made (as a child of the form) on first use.
    static CommandRunner& of(MainForm& form);

    // The commands each request runs; an empty one makes it do nothing.
    // connectCommands fills them with the program's commands.
    std::function<void()> onScan, onClean, onRestore, onFind, onEditExclusions;
    std::function<void(int index)> onGauListItemCheck;

    // Runs `command` as one run, as described above; `heading` opens its
    // error box ("Scan stopped.").
    void run(const std::function<void()>& command, const QString& heading = {});

private:
    explicit CommandRunner(MainForm& form);
    MainForm& form_;
};

} // namespace commands
