/*
 * Lists the copies that listRestorable finds and puts the checked ones back through
 * restoreEntries. The constructor settles the two folders once; Load then builds the label and the
 * rows from them, at the start and again after a restore. Each row carries the index of its entry
 * in shown_, so the rows and shown_ must be replaced together. The user-checkable flag marks the
 * rows that may be restored, and the methods that walk the list test it along with the check mark.
 * Copies that need a question are asked about before restoreEntries is called.
 */
#include "restoreForm.h"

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

// The most names a message box lists before the rest are only counted.
constexpr int kLinesShown = 10;
// Position of the row's entry in shown_.entries, kept on ColCopy; the row number will not do,
// since sorting moves rows.
constexpr int kIndexRole = Qt::UserRole + 1;
// The number a cell sorts by; without one on both sides the texts are compared.
constexpr int kSortRole = Qt::UserRole + 2;

// Sorts the size and date columns by what they stand for, not by their text.
class RestoreItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Where both cells hold a kSortRole number the numbers decide: 900 goes before 10000, while as
    // text "10000" would come first. Otherwise the texts decide, so an empty size or date cell
    // sorts before a filled one.
    bool operator<(const QTreeWidgetItem& other) const override {
        // An item outside a tree has no sort column and is compared by its first.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant mine = data(column, kSortRole);
        const QVariant theirs = other.data(column, kSortRole);
        if (mine.isValid() && theirs.isValid())
            return mine.toLongLong() < theirs.toLongLong();
        return text(column).localeAwareCompare(other.text(column)) < 0;
    }
};

// Keeps a message box short: 13 names give ten lines and "and 3 more", while ten names give just
// the ten.
QString joinedShort(const QStringList& lines) {
    QStringList out = lines.mid(0, kLinesShown);
    if (lines.size() > kLinesShown)
        out << QStringLiteral("and %1 more").arg(lines.size() - kLinesShown);
    return out.join(u'\n');
}

} // namespace

// Load must come last: it reads both folder members and writes to the label, the list and
// cmdRestore.
restoreForm::restoreForm(MainForm& form) : QDialog(&form), form_(form) {
    setObjectName(QStringLiteral("restoreForm"));
    setWindowTitle(QStringLiteral("Brimstow - Restore Gauges"));
    setFont(app::msSansSerif());
    setSizeGripEnabled(true);

    backupFolder_ = form.backupDir().isEmpty() ? commands::defaultBackupFolder() : form.backupDir();
    const QString folder = form.Dir->path();
    // simulatorPath_ stays empty when the folder fails this test, and that keeps cmdRestore
    // disabled whatever is checked.
    if (!folder.isEmpty() && GauModule::IsSimulatorFolder(folder))
        simulatorPath_ = platform::withTrailingSep(folder);

    lblRestore = new QLabel(this);
    lblRestore->setObjectName(QStringLiteral("lblRestore"));
    lblRestore->setWordWrap(true);
    // A folder name may hold characters such as < or &, which must not be read as markup.
    lblRestore->setTextFormat(Qt::PlainText);

    lstBackup = new QTreeWidget(this);
    lstBackup->setObjectName(QStringLiteral("lstBackup"));
    lstBackup->setRootIsDecorated(false);
    lstBackup->setUniformRowHeights(true);
    lstBackup->setHeaderLabels({QStringLiteral("Backup copy"), QStringLiteral("State"),
                                QStringLiteral("Goes back to"), QStringLiteral("Size"),
                                QStringLiteral("Date"), QStringLiteral("Backup folder")});
    lstBackup->setAccessibleName(QStringLiteral("Gauge files in the backup folders"));

    cmdCheckAll = new QPushButton(QStringLiteral("Check &All"), this);
    cmdCheckAll->setObjectName(QStringLiteral("cmdCheckAll"));
    cmdCheckNone = new QPushButton(QStringLiteral("Check &None"), this);
    cmdCheckNone->setObjectName(QStringLiteral("cmdCheckNone"));
    cmdRestore = new QPushButton(QStringLiteral("&Restore"), this);
    cmdRestore->setObjectName(QStringLiteral("cmdRestore"));
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // Enter presses Close, not Restore, as long as no other button has the focus.
    cmdClose->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCheckAll);
    buttons->addWidget(cmdCheckNone);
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
    connect(cmdCheckAll, &QPushButton::clicked, this, [this] { setAllChecked(true); });
    connect(cmdCheckNone, &QPushButton::clicked, this, [this] { setAllChecked(false); });
    // itemChanged comes for any change to a cell, not only for a check mark, so Load has to block
    // it while it fills the rows.
    connect(lstBackup, &QTreeWidget::itemChanged, this, [this] { updateRestoreEnabled(); });

    resize(app::twipsX(this, 12000), app::twipsY(this, 4800));
    Load();
}

// Rereads the copies and makes every row anew, so check marks and a sort order picked by the user
// do not outlast a call.
void restoreForm::Load() {
    shown_ = commands::listRestorable(simulatorPath_, backupFolder_);

    QStringList about{QStringLiteral("Backup folder: ") + platform::displayPath(backupFolder_)};
    // One folder is already named in the line above: three folders give "and 2 more".
    if (shown_.folders.size() > 1)
        about << QStringLiteral("and %1 more that the Clean log names")
                     .arg(shown_.folders.size() - 1);
    if (simulatorPath_.isEmpty())
        about << QStringLiteral("No Flight Simulator 2002 folder is open: choose it in the main "
                                "window to restore gauges.");
    else
        about << QStringLiteral("Checked gauges go back to: ") +
                     platform::displayPath(form_.Dir->path());
    if (!shown_.logError.isEmpty())
        about << QStringLiteral("The Clean log cannot be read, so no copy is known from it: ") +
                     shown_.logError;
    lblRestore->setText(about.join(u'\n'));

    // Without this, the setText and setData calls below would each run updateRestoreEnabled over
    // the rows; the one call at the end stands in for them.
    const QSignalBlocker blocker(lstBackup);
    // With sorting on, rows could move while their cells are still being filled.
    lstBackup->setSortingEnabled(false);
    lstBackup->clear();
    const QLocale locale;
    for (qsizetype i = 0; i < shown_.entries.size(); ++i) {
        const commands::RestoreEntry& entry = shown_.entries[i];
        auto* item = new RestoreItem(lstBackup);
        item->setText(ColCopy, platform::displayPath(entry.name));
        item->setText(ColState, commands::stateText(entry));
        item->setText(ColTarget, platform::displayPath(entry.target));
        // A NotACopy row keeps an empty size cell and gets no sort number for it.
        if (entry.state != commands::RestoreEntry::NotACopy) {
            // As the main window gives amounts, the exact bytes in the tip.
            item->setText(ColSize, GauModule::FormatAmount(entry.bytes));
            item->setToolTip(ColSize, QStringLiteral("%1 bytes").arg(entry.bytes));
            item->setData(ColSize, kSortRole, entry.bytes);
        }
        item->setTextAlignment(ColSize, Qt::AlignRight | Qt::AlignVCenter);
        if (entry.modified.isValid()) {
            item->setText(ColDate, locale.toString(entry.modified, QLocale::ShortFormat));
            // Milliseconds keep the dates in time order whatever the locale's short format looks
            // like.
            item->setData(ColDate, kSortRole, entry.modified.toMSecsSinceEpoch());
        }
        item->setText(ColFolder, platform::displayPath(platform::folderPart(entry.copy)));
        item->setToolTip(ColCopy, platform::displayPath(entry.copy));
        // Entry 3 keeps the 3 here even when a sort by size moves its row to the top.
        item->setData(ColCopy, kIndexRole, qlonglong(i));
        // By name as the folders list them: case-blind, twins together.
        item->setData(ColCopy, kSortRole, qlonglong(i));
        if (commands::restorable(entry)) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(ColCopy, Qt::Unchecked);
        } else {
            // New items are user-checkable by default, so the flag has to be taken off. No check
            // state is set either, so the row shows no box.
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
    }
    lstBackup->setSortingEnabled(true);
    lstBackup->sortByColumn(ColCopy, Qt::AscendingOrder);
    for (int column = 0; column <= ColFolder; ++column)
        lstBackup->resizeColumnToContents(column);
    updateRestoreEnabled();
}

// A mark that changes sends itemChanged, so cmdRestore follows without a call here. Rows without
// the flag are passed over, as setting a state would give them a box.
void restoreForm::setAllChecked(bool checked) {
    for (int i = 0; i < lstBackup->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lstBackup->topLevelItem(i);
        if (item->flags() & Qt::ItemIsUserCheckable)
            item->setCheckState(ColCopy, checked ? Qt::Checked : Qt::Unchecked);
    }
}

// Restore needs both a checked row and a simulator folder; the walk ends at the first checked row.
void restoreForm::updateRestoreEnabled() {
    bool any = false;
    for (int i = 0; i < lstBackup->topLevelItemCount() && !any; ++i) {
        const QTreeWidgetItem* item = lstBackup->topLevelItem(i);
        any = (item->flags() & Qt::ItemIsUserCheckable) && item->checkState(ColCopy) == Qt::Checked;
    }
    cmdRestore->setEnabled(any && !simulatorPath_.isEmpty());
}

// Sorts the checked entries into those that go straight back and those that need a yes, restores
// what remains, reports the outcome and then refreshes both windows.
void restoreForm::cmdRestoreClick() {
    if (simulatorPath_.isEmpty())
        return;
    QList<commands::RestoreEntry> chosen, asked;
    for (int i = 0; i < lstBackup->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstBackup->topLevelItem(i);
        if (!(item->flags() & Qt::ItemIsUserCheckable) || item->checkState(ColCopy) != Qt::Checked)
            continue;
        // The lists take copies of the entries, so they do not depend on shown_, which Load
        // replaces at the end.
        const commands::RestoreEntry& entry =
            shown_.entries.at(item->data(ColCopy, kIndexRole).toLongLong());
        (commands::needsQuestion(entry) ? asked : chosen).append(entry);
    }
    if (!asked.isEmpty()) {
        // Copies the log does not vouch for go in only when the user says so,
        // each named.
        QStringList names;
        // The three texts go in with one arg call, so a "%2" inside a file name is not taken for a
        // place to fill.
        for (const commands::RestoreEntry& entry : asked)
            names << QStringLiteral("%1 (%2) to %3")
                         .arg(platform::displayPath(entry.name), commands::stateText(entry),
                              platform::displayPath(entry.target));
        const QString text =
            (asked.size() == 1
                 ? QStringLiteral("This copy is not as the Clean log has it:\n")
                 : QStringLiteral("These copies are not as the Clean log has them:\n")) +
            joinedShort(names) +
            (asked.size() == 1 ? QStringLiteral("\nPut it back all the same?")
                               : QStringLiteral("\nPut them back all the same?"));
        // Any answer but Yes drops only the copies asked about: with five checked and two of them
        // in question, No still restores the other three.
        if (platform::ui::showMessage(this, {.text = text,
                                             .title = QStringLiteral("Brimstow"),
                                             .icon = platform::ui::Icon::Question,
                                             .buttons = platform::ui::Buttons::NoYes}) ==
            platform::ui::Answer::Yes)
            chosen += asked;
    }
    // Reached with nothing chosen when no row is checked or the only copies were declined; the
    // check marks and the main window then stay as they are.
    if (chosen.isEmpty())
        return;

    const commands::RestoreOutcome outcome = commands::restoreEntries(chosen, simulatorPath_);

    QStringList lines{outcome.restored == 1
                          ? QStringLiteral("1 gauge restored.")
                          : QStringLiteral("%1 gauges restored.").arg(outcome.restored)};
    // The heading and the names appear only when something was left alone; joinedShort caps the
    // names.
    if (!outcome.leftAlone.isEmpty())
        lines << QStringLiteral("Left alone, already installed:") << joinedShort(outcome.leftAlone);
    platform::ui::showMessage(this, {.text = lines.join(QLatin1Char('\n')),
                                     .title = QStringLiteral("Brimstow"),
                                     .icon = platform::ui::Icon::Information,
                                     .buttons = platform::ui::Buttons::Ok});

    // What the list showed is no longer what is installed.
    form_.clearList();
    form_.setSpace(QString());
    // The gauge list is empty now, so the button and the menu item for Clean are both turned off.
    form_.cmdClean->setEnabled(false);
    form_.mnuClean->setEnabled(false);
    // The restore may have changed the states, so the rows are built again, all unchecked.
    Load();
}
