/*
 * Runs the clean command for the main form: it gathers the checked gauges, asks for confirmation,
 * then hands a plan to runClean, which copies and deletes. Refusing either question returns before
 * any gauge file is changed. Afterwards the list and message are cleared, since the list still
 * shows gauges that are gone.
 */
#include "CleanPlan.h"
#include "Commands.h"
#include "GaugeUse.h"

#include "app/MainForm.h"
#include "platform/gui/Dialogs.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>

namespace commands {

void Clean(MainForm& form) {
    // Each checked item stands for its own file alone.
    QList<CheckedGauge> checked;
    const int count = form.GauList->count();
    for (int i = 0; i < count; ++i) {
        const QListWidgetItem* listItem = form.GauList->item(i);
        if (listItem->checkState() == Qt::Checked)
            checked.append({listItem->text(), form.listItemFile(i)});
    }

    // Gauges that panels use are deleted only when the user says so twice.
    const QString warning = inUseWarning(checked);
    // An empty warning skips this question, leaving just the one below.
    if (!warning.isEmpty() &&
        platform::ui::showMessage(&form, {.text = warning,
                                          .title = QStringLiteral("Brimstow"),
                                          .icon = platform::ui::Icon::Warning,
                                          .buttons = platform::ui::Buttons::NoYes}) !=
            platform::ui::Answer::Yes)
        return;

    const platform::ui::Answer answer =
        platform::ui::showMessage(&form, {.text = QStringLiteral("Are you sure?"),
                                          .title = QStringLiteral("Brimstow"),
                                          .icon = platform::ui::Icon::Question,
                                          .buttons = platform::ui::Buttons::YesNo});
    if (answer != platform::ui::Answer::Yes)
        return;

    // The plan is complete before runClean starts, so an error thrown by planClean comes before
    // any copy, delete or log line.
    runClean(form, planClean(checked, form.cPathFS2002, form.cPathBackup), form.cPathFS2002,
             form.cPathBackup, [&form] {
                 // Called after the backups and before the first delete, so an exception from a
                 // copy leaves both enabled.
                 form.cmdClean->setEnabled(false);
                 form.mnuClean->setEnabled(false);
             });
    form.flush();

    platform::ui::showMessage(&form, {.text = QStringLiteral("Operation complete"),
                                      .title = QStringLiteral("Brimstow"),
                                      .icon = platform::ui::Icon::Information,
                                      .buttons = platform::ui::Buttons::Ok});

    form.clearList();
    form.setMsg(QString());
    form.flush();
    form.setSpace(QString());
}

} // namespace commands
