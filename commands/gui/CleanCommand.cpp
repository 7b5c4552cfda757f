#include "Commands.h"
#include "commands/core/CleanLog.h"
#include "commands/core/CleanPlan.h"
#include "commands/core/GaugeUse.h"

#include "app/GaugeList.h"
#include "app/MainForm.h"
#include "engine/GauModule.h"
#include "platform/core/Paths.h"
#include "platform/gui/Dialogs.h"

#include <QSet>

namespace commands {

namespace {

namespace ui = platform::ui;

QList<CheckedGauge> checkedGauges(const MainForm& form) {
    // Each checked item stands for its own file alone.
    QList<CheckedGauge> checked;
    const int count = form.GauList->count();
    for (int i = 0; i < count; ++i)
        if (form.GauList->isChecked(i))
            checked.append({form.GauList->text(i), form.listItemFile(i)});
    return checked;
}

QString gauges(int count) {
    return count == 1 ? QStringLiteral("1 gauge") : QStringLiteral("%1 gauges").arg(count);
}

// Unchecks every checked gauge that a panel uses; the estimate and Clean's
// state follow what is left.
void uncheckUsedGauges(MainForm& form) {
    const QHash<QString, int> positions = GauModule::UsedNamePositions();
    for (int i = 0; i < form.GauList->count(); ++i)
        if (form.GauList->isChecked(i) &&
            GauModule::PanelCountOf(positions, form.GauList->text(i)) > 0)
            form.GauList->setChecked(i, false);
    // The item-check events wait while this command runs: the selection is
    // brought up to date here.
    GauListItemCheck(form, -1);
}

// Gauges that panels use are deleted only when the user says so. Returns
// false when the Clean is cancelled, or when keeping them leaves nothing.
bool askAboutUsedGauges(MainForm& form, QList<CheckedGauge>& checked) {
    const QString warning = inUseWarning(checked);
    if (warning.isEmpty())
        return true;
    const ui::Answer answer =
        ui::showMessage(&form, {.text = warning,
                                .title = QStringLiteral("Brimstow"),
                                .icon = ui::Icon::Warning,
                                .buttons = ui::Buttons::Choices,
                                .choices = {QStringLiteral("&Delete Them Too"),
                                            QStringLiteral("&Keep Them"), QStringLiteral("Cancel")},
                                .defaultChoice = 1,
                                .escapeChoice = 2});
    if (answer == ui::Answer::Choice1)
        return true;
    if (answer != ui::Answer::Choice2)
        return false;
    uncheckUsedGauges(form);
    checked = checkedGauges(form);
    return !checked.isEmpty();
}

// "Are you sure?" with backup on; with it off, what cannot be undone is
// said, and No is the default.
bool confirm(MainForm& form, const QList<CleanItem>& plan) {
    if (!form.cPathBackup.isEmpty())
        return ui::showMessage(&form, {.text = QStringLiteral("Are you sure?"),
                                       .title = QStringLiteral("Brimstow"),
                                       .icon = ui::Icon::Question,
                                       .buttons = ui::Buttons::YesNo}) == ui::Answer::Yes;
    const QString text =
        QStringLiteral("%1 (%2) will be deleted without backup copies and cannot be restored.\n"
                       "Delete them?")
            .arg(gauges(int(plan.size())), GauModule::FormatAmount(totalBytes(plan)));
    return ui::showMessage(&form, {.text = text,
                                   .title = QStringLiteral("Brimstow"),
                                   .icon = ui::Icon::Warning,
                                   .buttons = ui::Buttons::NoYes}) == ui::Answer::Yes;
}

// "N gauges deleted, X freed; copies in FOLDER" (or ", no copies").
QString outcome(int deleted, qint64 bytes, const QString& backupFolder) {
    QString text =
        QStringLiteral("%1 deleted, %2 freed").arg(gauges(deleted), GauModule::FormatAmount(bytes));
    if (backupFolder.isEmpty() || deleted == 0)
        return text + QStringLiteral(", no copies");
    return text + QStringLiteral("; copies in ") + platform::displayPath(backupFolder);
}

// After a Clean that stopped part-way: the list keeps what is still on disk,
// the selection and the estimate follow it, and the box says what was done.
void reportStopped(MainForm& form, const platform::Error& error, const QSet<QString>& gone,
                   int copied, int deleted, qint64 freed) {
    for (int i = form.GauList->count() - 1; i >= 0; --i) {
        const QString file = form.listItemFile(i);
        const QString path =
            file.isEmpty() ? gaugeFilePath(form.cPathFS2002, form.GauList->text(i)) : file;
        if (gone.contains(path))
            form.GauList->removeRow(i);
    }
    try {
        GauListItemCheck(form, -1);
    } catch (const platform::Error&) {
        // A checked file that cannot be measured: no estimate rather than a
        // second box.
        form.setSpace(QString());
    }
    form.setMsg(deleted == 0 ? QStringLiteral("Clean stopped: no gauge deleted")
                             : QStringLiteral("Clean stopped: ") +
                                   outcome(deleted, freed, form.cPathBackup));
    form.flush();

    QString done;
    if (copied == 0 && deleted == 0) {
        done = QStringLiteral("No gauge was copied or deleted.");
    } else {
        const QString what =
            form.cPathBackup.isEmpty()
                ? QStringLiteral("Before it stopped, Clean deleted %1, without copies.")
                      .arg(gauges(deleted))
                : QStringLiteral("Before it stopped, Clean copied %1 and deleted %2.")
                      .arg(gauges(copied), QString::number(deleted));
        done = what + QStringLiteral(" CLEANLOG.TXT lists each gauge deleted:\n") +
               platform::displayPath(cleanLogPath());
    }
    ui::showMessage(&form, ui::errorMessage(error, QStringLiteral("Clean stopped."), done));
}

} // namespace

void Clean(MainForm& form) {
    QList<CheckedGauge> checked = checkedGauges(form);
    if (!askAboutUsedGauges(form, checked))
        return;

    QList<CleanItem> plan = planClean(checked, form.cPathFS2002, form.cPathBackup);
    if (!confirm(form, plan))
        return;

    QSet<QString> gone;
    int copied = 0;
    int deleted = 0;
    qint64 freed = 0;
    try {
        runClean(
            form, plan, form.cPathFS2002, form.cPathBackup,
            [&form] { form.setCleanEnabled(false); },
            [&](const CleanItem& item) {
                gone.insert(item.source);
                ++deleted;
                freed += item.bytes;
            },
            &copied);
    } catch (const platform::Error& error) {
        reportStopped(form, error, gone, copied, deleted, freed);
        return;
    }
    form.flush();

    ui::showMessage(&form, {.text = QStringLiteral("Operation complete"),
                            .title = QStringLiteral("Brimstow"),
                            .icon = ui::Icon::Information,
                            .buttons = ui::Buttons::Ok});

    form.clearList();
    form.setMsg(outcome(deleted, freed, form.cPathBackup));
    form.flush();
    form.setSpace(QString());
}

} // namespace commands
