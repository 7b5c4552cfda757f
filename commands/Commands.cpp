#include "Commands.h"
#include "CommandRunner.h"

#include "app/MainForm.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Editor.h"

namespace commands {

void connectCommands(MainForm& form) {
    MainForm* f = &form;
    CommandRunner& runner = CommandRunner::of(form);
    runner.onScan = [f] { Scan(*f); };
    runner.onClean = [f] { Clean(*f); };
    runner.onFind = [f] { Find(*f); };
    runner.onRestore = [f] { Restore(*f); };
    runner.onEditExclusions = [f] { EditExclusionFile(*f); };
    runner.onGauListItemCheck = [f](int index) { GauListItemCheck(*f, index); };
}

void EditExclusionFile(MainForm& form) {
    const QString path = platform::programFolder() + platform::kSep + QStringLiteral("sysgau.txt");
    // Neither failure touches what the user has: the program says why and
    // goes on, with the last Scan's list as it was.
    try {
        QString existing = platform::fs::resolvePath(path);
        if (existing.isEmpty()) {
            // Desktop openers refuse a file that does not exist; an empty
            // exclusion file excludes nothing, just like no file.
            platform::fs::writeTextFile(path, {});
            existing = path;
        }
        platform::ui::openInTextEditor(existing);
    } catch (const platform::Error& error) {
        platform::ui::showMessage(&form, {.text = error.description(),
                                          .title = QStringLiteral("Brimstow"),
                                          .icon = platform::ui::Icon::Critical,
                                          .buttons = platform::ui::Buttons::Ok});
    }
}

} // namespace commands
