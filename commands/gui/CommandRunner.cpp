#include "CommandRunner.h"

#include "app/MainForm.h"
#include "engine/GauModule.h"
#include "platform/core/FileSystem.h"
#include "platform/core/StopRequest.h"
#include "platform/core/Yield.h"
#include "platform/gui/Dialogs.h"

#include <QCoreApplication>

namespace commands {

CommandRunner& CommandRunner::of(MainForm& form) {
    if (auto* runner = form.findChild<CommandRunner*>(QString(), Qt::FindDirectChildrenOnly))
        return *runner;
    return *new CommandRunner(form);
}

CommandRunner::CommandRunner(MainForm& form) : QObject(&form), form_(form) {
    // An error box starts with what the user asked for.
    const auto runs = [this](std::function<void()> CommandRunner::*command, const char* heading) {
        return [this, command, heading] { run(this->*command, QString::fromLatin1(heading)); };
    };
    connect(&form, &MainForm::scanRequested, this, runs(&CommandRunner::onScan, "Scan stopped."));
    connect(&form, &MainForm::cleanRequested, this,
            runs(&CommandRunner::onClean, "Clean stopped."));
    connect(&form, &MainForm::restoreRequested, this,
            runs(&CommandRunner::onRestore, "Restore stopped."));
    connect(&form, &MainForm::findRequested, this, runs(&CommandRunner::onFind, "Find stopped."));
    connect(&form, &MainForm::editExclusionsRequested, this,
            runs(&CommandRunner::onEditExclusions, ""));
    connect(&form, &MainForm::gaugeCheckChanged, this, [this](int index) {
        if (onGauListItemCheck)
            run([this, index] { onGauListItemCheck(index); });
    });
}

void CommandRunner::run(const std::function<void()>& command, const QString& heading) {
    if (form_.commandRunning() || !command)
        return;
    form_.setCommandRunning(true);
    {
        platform::fs::RunCache cache;
        platform::ui::guarded(
            &form_,
            [&command] {
                try {
                    command();
                } catch (const GauModule::Stopped&) {
                    // The window is closing; the command leaves everything as it is.
                }
            },
            heading);
    }
    form_.setCommandRunning(false);
    // The window was closed meanwhile, or SIGINT or SIGTERM stopped a Clean
    // or a Restore after its step in hand: the program ends now, as asked,
    // once the user has seen how far the command got.
    const bool signalled = platform::StopRequest::takeSignal() != 0;
    if (platform::stopRequested() || signalled) {
        form_.close();
        QCoreApplication::quit();
    }
}

} // namespace commands
