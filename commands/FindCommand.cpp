/*
 * Works out which gauges the panels name but the installation lacks, then shows them in a window
 * or says there are none. The panel scan and the installed-gauge load both come before
 * FindMissingGauges, whose count decides which ending the user sees.
 */
#include "Commands.h"

#include "app/FolderList.h"
#include "app/MainForm.h"
#include "engine/GauModule.h"
#include "missingForm.h"
#include "platform/core/Paths.h"
#include "platform/gui/Dialogs.h"

namespace commands {

void Find(MainForm& form) {
    using platform::kSep;

    GauModule::ResetForFind();
    form.clearList();
    form.setSpace(QString());

    // Ends in a separator because folder names are appended to it directly.
    form.cPathFS2002 = form.Dir->path() + kSep;
    GauModule::ScanPanelFolder(form, form.cPathFS2002 + QStringLiteral("AIRCRAFT") + kSep, true);
    form.repaintAll();

    form.setMsg(QStringLiteral("Retrieving .GAU files information..."));
    GauModule::LoadInstalledGauges(form, form.cPathFS2002);

    if (GauModule::FindMissingGauges(form) == 0) {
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
