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

    form.cPathFS2002 = form.Dir->path() + kSep;
    GauModule::ScanPanelFolder(form, form.cPathFS2002 + QStringLiteral("AIRCRAFT") + kSep, true);
    form.repaintAll();

    form.setMsg(QStringLiteral("Retrieving .GAU files information..."));
    GauModule::LoadInstalledGauges(form, form.cPathFS2002);

    if (GauModule::FindMissingGauges(form) == 0) {
        platform::ui::Message message;
        message.text = QStringLiteral("There aren't missing gauges");
        message.title = QStringLiteral("Brimstow");
        message.icon = platform::ui::Icon::Information;
        message.buttons = platform::ui::Buttons::Ok;
        platform::ui::showMessage(&form, message);
        form.repaintAll();
        return;
    }

    missingForm window(&form);
    platform::ui::execDialog(&window);
}

} // namespace commands
