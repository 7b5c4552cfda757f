/*
 * Hands a restoreForm on the stack to execDialog; it is destroyed on return.
 */
#include "Commands.h"
#include "restoreForm.h"

#include "app/MainForm.h"
#include "platform/gui/Dialogs.h"

namespace commands {

void Restore(MainForm& form) {
    restoreForm window(form);
    platform::ui::execDialog(&window);
}

} // namespace commands
