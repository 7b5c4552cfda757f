#include "Commands.h"

#include "app/GaugeList.h"
#include "app/MainForm.h"
#include "engine/GauModule.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

namespace commands {

void GauListItemCheck(MainForm& form, int index) {
    if (GauModule::bFillingList)
        return;

    const GaugeList* list = form.GauList;
    const int count = list->count();
    auto checked = [list](int i) { return list->isChecked(i); };

    bool anyChecked = index >= 0 && index < count && checked(index);
    for (int i = 0; i < count && !anyChecked; ++i)
        anyChecked = checked(i);
    form.setCleanEnabled(anyChecked);

    // The estimate always covers the whole list, each item by its own file
    // (twins are two files). The folder cache keeps thousands of lookups in
    // GAUGES cheap.
    namespace fs = platform::fs;
    fs::RunCache cache;
    const QString gauges = form.cPathFS2002 + QStringLiteral("GAUGES") + platform::kSep;
    qint64 total = 0;
    for (int i = 0; i < count; ++i) {
        if (!checked(i))
            continue;
        const QString file = form.listItemFile(i);
        total += file.isEmpty() ? fs::fileLength(gauges + list->text(i) + QStringLiteral(".GAU"))
                                : fs::fileLength(fs::exactEntryPath(
                                      file, QStringLiteral("Cannot read the length of")));
    }
    form.lblSpace->setText(GauModule::FormatSpaceEstimate(total));
}

} // namespace commands
