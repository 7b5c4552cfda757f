/*
 * Keeps the Clean controls and the disk space estimate in step with the list's check marks,
 * recomputing both from the list at each event.
 */
#include "Commands.h"

#include "app/MainForm.h"
#include "engine/GauModule.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace commands {

void GauListItemCheck(MainForm& form, int index) {
    if (GauModule::bFillingList)
        return;

    QListWidget* list = form.GauList;
    const int count = list->count();
    auto checked = [list](int i) { return list->item(i)->checkState() == Qt::Checked; };

    // The item that changed is tried first, so checking one settles the answer at once. An index
    // outside the list, such as -1, leaves the search to the loop.
    bool anyChecked = index >= 0 && index < count && checked(index);
    for (int i = 0; i < count && !anyChecked; ++i)
        anyChecked = checked(i);
    form.cmdClean->setEnabled(anyChecked);
    form.mnuClean->setEnabled(anyChecked);

    // The estimate always covers the whole list. The folder cache keeps
    // thousands of case-blind lookups in GAUGES cheap.
    platform::fs::RunCache cache;
    const QString gauges = form.cPathFS2002 + QStringLiteral("GAUGES") + platform::kSep;
    qint64 total = 0;
    // A file that cannot be measured throws here, when the buttons are already updated but
    // lblSpace still has its former text.
    for (int i = 0; i < count; ++i) {
        if (checked(i))
            total +=
                platform::fs::fileLength(gauges + list->item(i)->text() + QStringLiteral(".GAU"));
    }
    form.lblSpace->setText(GauModule::FormatSpaceEstimate(total));
}

} // namespace commands
