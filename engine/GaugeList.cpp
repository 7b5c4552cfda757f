#include "GauModule.h"

namespace GauModule {

void FillGaugeList(GauWindow& window) {
    window.setMsg(QStringLiteral("Refreshing gauge list... please wait"));
    window.hideList();
    window.clearList();

    // Raised before the first check mark is set, so that the selection
    // handler takes none of them for a user's click.
    bFillingList = true;
    for (int i = 1; i <= nGau; ++i) {
        const QString& entry = cGau[i];
        if (entry.startsWith(u'*')) {
            window.addListItem(entry.mid(1));
            window.setListItemChecked(window.listCount() - 1, true);
        } else {
            window.addListItem(entry);
        }
    }
    // With nothing marked unused the flag stays raised until the next fill.
    if (nGauUnused > 0) {
        bFillingList = false;
        window.setCleanEnabled(true);
    }
    window.showList();

    window.setMsg(QString());
    window.setMsgBottom(QString());
    window.flush();
}

} // namespace GauModule
