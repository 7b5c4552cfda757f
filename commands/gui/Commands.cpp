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

QStringList exclusionFileHeader() {
    // A comment is a line whose very first character is ';'.
    return {QStringLiteral("; Gauges that Brimstow never offers for deletion, one a line: the"),
            QStringLiteral("; gauge file's name, with or without .GAU (Cessna or Cessna.gau), in"),
            QStringLiteral("; any letter case, with no space before or after it."),
            QStringLiteral("; A line starting with ; is a comment. Each Scan reads this list.")};
}

void EditExclusionFile(MainForm& form) {
    const QString path = platform::programFolder() + platform::kSep + QStringLiteral("sysgau.txt");
    // Neither failure touches what the user has: the program says why and
    // goes on, with the last Scan's list as it was.
    try {
        QString existing = platform::fs::resolvePath(path);
        if (existing.isEmpty()) {
            // Desktop openers refuse a file that does not exist. The new
            // list excludes nothing yet, and says how to write one.
            platform::fs::writeTextFile(path, exclusionFileHeader());
            existing = path;
        }
        platform::ui::openInTextEditor(existing);
    } catch (const platform::Error& error) {
        platform::ui::reportError(&form, error);
    }
}

} // namespace commands
