/*
 * Shows the files of one backup folder with a check box each and passes the paths of the checked
 * ones to restoreCopies. The constructor picks the backup and simulator folders once; Load fills
 * the label and the rows from them, at the start and after a restore. A row keeps its file's path
 * as item data, so the click handler needs nothing but the list itself. The check marks and
 * simulatorPath_ together decide whether cmdRestore is enabled.
 */
#include "restoreForm.h"

#include "Restore.h"

#include "app/FolderList.h"
#include "app/Fonts.h"
#include "app/MainForm.h"
#include "engine/GauModule.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/gui/Dialogs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Caps the names of the files left alone in the closing message.
constexpr int kLinesShown = 10;
// The copy's path as listBackupCopies gave it; the visible text is only a display form of the
// name.
constexpr int kPathRole = Qt::UserRole + 1;

} // namespace

// The folders and the widgets must be in place before Load, which uses both and so is called last.
restoreForm::restoreForm(MainForm& form) : QDialog(&form), form_(form) {
    setObjectName(QStringLiteral("restoreForm"));
    setWindowTitle(QStringLiteral("Brimstow - Restore Gauges"));
    setFont(app::msSansSerif());
    setSizeGripEnabled(true);

    backupFolder_ = form.backupDir().isEmpty() ? commands::defaultBackupFolder() : form.backupDir();
    const QString folder = form.Dir->path();
    // Without a folder that passes this test simulatorPath_ stays empty: the copies are still
    // listed, but cmdRestore stays disabled.
    if (!folder.isEmpty() && GauModule::IsSimulatorFolder(folder))
        simulatorPath_ = platform::withTrailingSep(folder);

    lblRestore = new QLabel(this);
    lblRestore->setObjectName(QStringLiteral("lblRestore"));
    lblRestore->setWordWrap(true);
    lblRestore->setTextFormat(Qt::PlainText);

    lstBackup = new QTreeWidget(this);
    lstBackup->setObjectName(QStringLiteral("lstBackup"));
    lstBackup->setRootIsDecorated(false);
    // The rows stay in the order in which listBackupCopies returns them.
    lstBackup->setSortingEnabled(false);
    lstBackup->setHeaderLabels(
        {QStringLiteral("Gauge file"), QStringLiteral("Size"), QStringLiteral("Date")});
    lstBackup->setAccessibleName(QStringLiteral("Gauge files in the backup folder"));

    cmdRestore = new QPushButton(QStringLiteral("&Restore"), this);
    cmdRestore->setObjectName(QStringLiteral("cmdRestore"));
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // Makes Close the button that Enter presses, unless another button has the focus.
    cmdClose->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdRestore);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblRestore);
    layout->addWidget(lstBackup, 1);
    layout->addLayout(buttons);

    connect(cmdRestore, &QPushButton::clicked, this,
            [this] { platform::ui::guarded(this, [this] { cmdRestoreClick(); }); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(lstBackup, &QTreeWidget::itemChanged, this, [this] { updateRestoreEnabled(); });

    resize(app::twipsX(this, 9330), app::twipsY(this, 4800));
    Load();
}

// Builds all rows anew, so every check mark is cleared by a call.
void restoreForm::Load() {
    const QString where = QStringLiteral("Backup folder: ") + platform::displayPath(backupFolder_);
    if (simulatorPath_.isEmpty())
        lblRestore->setText(where + QStringLiteral("\nNo Flight Simulator 2002 folder is open: "
                                                   "choose it in the main window to restore "
                                                   "gauges."));
    else
        lblRestore->setText(where + QStringLiteral("\nChecked gauges go back to: ") +
                            platform::displayPath(form_.Dir->path()));

    // Filling a row changes its cells many times, and each change would otherwise run
    // updateRestoreEnabled; it is called once after the loop instead.
    const QSignalBlocker blocker(lstBackup);
    lstBackup->clear();
    const QLocale locale;
    for (const commands::BackupCopy& copy : commands::listBackupCopies(backupFolder_)) {
        auto* item = new QTreeWidgetItem(lstBackup);
        item->setText(0, platform::displayPath(copy.name));
        item->setText(1, QStringLiteral("%1 bytes").arg(copy.bytes));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // A copy without a valid time gets an empty date cell.
        item->setText(2, copy.modified.isValid()
                             ? locale.toString(copy.modified, QLocale::ShortFormat)
                             : QString());
        // The item holds its own copy of the path, so it outlives the list this loop walks.
        item->setData(0, kPathRole, copy.path);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A box is drawn only once a check state is set; the flag alone does not show one.
        item->setCheckState(0, Qt::Unchecked);
    }
    for (int column = 0; column < 3; ++column)
        lstBackup->resizeColumnToContents(column);
    updateRestoreEnabled();
}

// Runs after each change of a mark and at the end of Load. It stops at the first checked row, as
// one is enough.
void restoreForm::updateRestoreEnabled() {
    bool any = false;
    for (int i = 0; i < lstBackup->topLevelItemCount() && !any; ++i)
        any = lstBackup->topLevelItem(i)->checkState(0) == Qt::Checked;
    cmdRestore->setEnabled(any && !simulatorPath_.isEmpty());
}

// Gathers the paths of the checked rows, restores them, reports the result and then refreshes both
// windows.
void restoreForm::cmdRestoreClick() {
    if (simulatorPath_.isEmpty())
        return;
    QStringList copies;
    for (int i = 0; i < lstBackup->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstBackup->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            copies.append(item->data(0, kPathRole).toString());
    }
    // With nothing checked there is no message, and the main window keeps its list.
    if (copies.isEmpty())
        return;

    const commands::RestoreOutcome outcome = commands::restoreCopies(copies, simulatorPath_);

    // Only a count of exactly 1 takes the singular; none restored gives "0 gauges restored."
    QStringList lines{outcome.restored == 1
                          ? QStringLiteral("1 gauge restored.")
                          : QStringLiteral("%1 gauges restored.").arg(outcome.restored)};
    if (!outcome.leftAlone.isEmpty()) {
        lines << QStringLiteral("Left alone, already installed:");
        // With 12 files left alone this adds ten names, and the line below adds "and 2 more"; with
        // ten or fewer there is no such line.
        lines << outcome.leftAlone.mid(0, kLinesShown);
        if (outcome.leftAlone.size() > kLinesShown)
            lines << QStringLiteral("and %1 more").arg(outcome.leftAlone.size() - kLinesShown);
    }
    platform::ui::showMessage(this, {.text = lines.join(QLatin1Char('\n')),
                                     .title = QStringLiteral("Brimstow"),
                                     .icon = platform::ui::Icon::Information,
                                     .buttons = platform::ui::Buttons::Ok});

    // What the list showed is no longer what is installed.
    form_.clearList();
    form_.setSpace(QString());
    // The emptied list gives Clean nothing to work on.
    form_.setCleanEnabled(false);
    // Rereads the backup folder and leaves all rows unchecked, which also disables cmdRestore.
    Load();
}
