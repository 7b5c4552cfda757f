#include "Commands.h"
#include "commands/core/Runs.h"

#include "app/FolderList.h"
#include "app/GaugeList.h"
#include "app/MainForm.h"
#include "engine/GauModule.h"
#include "platform/core/Paths.h"
#include "platform/core/Process.h"
#include "platform/gui/Dialogs.h"

namespace commands {

void resetAfterFailedRun(MainForm& form) {
    form.nGauToClean = 0;
    GauModule::bFillingList = false;
    form.clearList();
    form.showList(); // the fill hides it while it works
    form.setCleanEnabled(false);
    form.setSpace(QString());
    form.setMsg(QString());
    form.setMsgBottom(QString());
    form.flush();
}

void refuseRun(MainForm& form, const QString& why) {
    resetAfterFailedRun(form);
    platform::ui::showMessage(&form, {.text = why,
                                      .title = QStringLiteral("Brimstow"),
                                      .icon = platform::ui::Icon::Warning,
                                      .buttons = platform::ui::Buttons::Ok});
}

void panelsRead(MainForm& form) {
    // The panel readers have ended: the memory they freed goes back before
    // the gauges are listed and the list filled, which would otherwise take
    // new memory beside it and peak higher than the panels did.
    platform::process::returnFreedMemory();
    form.repaintAll();
}

void Scan(MainForm& form) {
    using platform::kSep;

    form.cPathFS2002 = form.Dir->path() + kSep;
    if (const QString cannot = scanCannotRun(form.cPathFS2002); !cannot.isEmpty()) {
        refuseRun(form, cannot);
        return;
    }
    try {
        form.nGauToClean = scanInstallation(form, form.cPathFS2002, [&form] { panelsRead(form); });
    } catch (...) {
        resetAfterFailedRun(form);
        platform::process::returnFreedMemory();
        throw;
    }
    // The window lives on for the next Scan: what this one freed goes back.
    platform::process::returnFreedMemory();
    if (form.nGauToClean == 0) {
        platform::ui::showMessage(
            &form, {.text = QStringLiteral("There aren't gauges to remove...") + QChar(13) +
                            QStringLiteral("Anyway, if you want to recover some disk space, you "
                                           "can delete me. :-)"),
                    .title = QStringLiteral("Brimstow"),
                    .icon = platform::ui::Icon::Information,
                    .buttons = platform::ui::Buttons::Ok});
        form.repaintAll();
        return;
    }

    // Moves the cursor only; the check marks stay as the fill set them.
    form.GauList->setCurrentRow(0);
    form.repaintAll();
    form.GauList->setFocus();
}

} // namespace commands
