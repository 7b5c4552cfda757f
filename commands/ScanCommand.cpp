/*
 * Reads the panels and the installed gauges into the engine, marks the unused gauges and fills the
 * list from the result. The steps share GauModule's state, so their order matters: exclusions and
 * panels are loaded before the marking, and the marking comes before the fill.
 */
#include "Commands.h"

#include "app/FolderList.h"
#include "app/MainForm.h"
#include "engine/GauModule.h"
#include "platform/core/Paths.h"
#include "platform/gui/Dialogs.h"

#include <QListWidget>

namespace commands {

void Scan(MainForm& form) {
    using platform::kSep;

    GauModule::ResetForScan();
    GauModule::LoadExclusionList();

    form.clearList();
    form.setSpace(QString());

    form.cPathFS2002 = form.Dir->path() + kSep;
    GauModule::ScanPanelFolder(form, form.cPathFS2002 + QStringLiteral("AIRCRAFT") + kSep, false);
    form.repaintAll();

    form.setMsg(QStringLiteral("Retrieving .GAU files information..."));
    GauModule::LoadInstalledGauges(form, form.cPathFS2002);
    form.nGauToClean = GauModule::MarkUnusedGauges(form, form.cPathFS2002);

    // GauListItemCheck ignores check events while bFillingList is set; otherwise each one during
    // the fill would measure the checked files again.
    GauModule::FillGaugeList(form);
    // With a count of zero the run ends here, before a row is selected or the focus moves to the
    // list.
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
