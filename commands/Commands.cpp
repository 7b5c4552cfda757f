#include "Commands.h"

#include "app/MainForm.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/gui/Editor.h"

namespace commands {

void connectCommands(MainForm& form) {
    MainForm* f = &form;
    form.onScan = [f] { Scan(*f); };
    form.onClean = [f] { Clean(*f); };
    form.onFind = [f] { Find(*f); };
    form.onRestore = [f] { Restore(*f); };
    form.onEditExclusions = [f] { EditExclusionFile(*f); };
    form.onGauListItemCheck = [f](int index) { GauListItemCheck(*f, index); };
}

void EditExclusionFile(MainForm&) {
    const QString path = platform::programFolder() + platform::kSep + QStringLiteral("sysgau.txt");
    QString existing = platform::fs::resolvePath(path);
    if (existing.isEmpty()) {
        // Desktop openers refuse a file that does not exist; an empty
        // exclusion file excludes nothing, just like no file.
        platform::fs::writeTextFile(path, {});
        existing = path;
    }
    platform::ui::openInTextEditor(existing);
}

} // namespace commands
