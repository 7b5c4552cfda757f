/*
 * Runs Find for the window: takes the folder from the folder list, refuses it when it cannot be
 * searched, runs the engine's steps, then shows either a message or the missing-gauges window.
 */
#include "Commands.h"
#include "commands/core/Runs.h"

#include "app/FolderList.h"
#include "app/MainForm.h"
#include "missingForm.h"
#include "platform/core/Paths.h"
#include "platform/core/Process.h"
#include "platform/gui/Dialogs.h"

namespace commands {

void Find(MainForm& form) {
    using platform::kSep;

    form.cPathFS2002 = form.Dir->path() + kSep;
    if (const QString cannot = findCannotRun(form.cPathFS2002); !cannot.isEmpty()) {
        refuseRun(form, cannot);
        return;
    }
    int missing = 0;
    try {
        missing = findMissing(form, form.cPathFS2002, [&form] { panelsRead(form); });
    } catch (...) {
        // Catches every type, GauModule::Stopped as well as platform::Error, so that no half-made
        // result stays in the window; the rethrow then lets the command runner show the error or
        // end quietly.
        resetAfterFailedRun(form);
        platform::process::returnFreedMemory();
        throw;
    }
    // The window lives on for the next Find: what this one freed goes back.
    platform::process::returnFreedMemory();
    if (missing == 0) {
        platform::ui::showMessage(&form, {.text = QStringLiteral("There aren't missing gauges"),
                                          .title = QStringLiteral("Brimstow"),
                                          .icon = platform::ui::Icon::Information,
                                          .buttons = platform::ui::Buttons::Ok});
        form.repaintAll();
        return;
    }

    missingForm window(&form);
    platform::ui::execDialog(&window);
}

} // namespace commands
