#include "Commands.h"

#include "app/MainForm.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/gui/Dialogs.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QSet>

#include <cerrno>

namespace commands {
namespace {

namespace fs = platform::fs;
using platform::kSep;

// One checked gauge: its file, found once, and where its backup copy goes.
struct CleanItem {
    QString name;   // item text
    QString source; // the file on disk, as resolved
    QString backup; // "" when backup is off
};

QString folderOf(const QString& path) {
    const qsizetype cut = path.lastIndexOf(kSep);
    return cut <= 0 ? path.left(cut + 1) : path.left(cut);
}

QString nameOf(const QString& path) {
    return path.mid(path.lastIndexOf(kSep) + 1);
}

// Whether two existing files are one, however their folders are reached.
bool sameFile(const QString& a, const QString& b) {
    if (nameOf(a) != nameOf(b))
        return false;
    const QString id = fs::folderIdentity(folderOf(a));
    return !id.isEmpty() && id == fs::folderIdentity(folderOf(b));
}

// Resolves every checked item to one file before anything is copied or
// deleted, so the delete pass removes exactly what the backup pass copied.
// Items that reach the same file are kept once. A backup target that is its
// own source (GAUGES chosen as backup folder) or that two sources share
// would destroy the only copy, so it stops Clean before it starts.
QList<CleanItem> collectCheckedItems(MainForm& form) {
    QList<CleanItem> items;
    QSet<QString> sources;
    QSet<QString> targets;
    const bool backup = !form.cPathBackup.isEmpty();

    const int count = form.GauList->count();
    for (int i = 0; i < count; ++i) {
        const QListWidgetItem* listItem = form.GauList->item(i);
        if (listItem->checkState() != Qt::Checked)
            continue;
        CleanItem item;
        item.name = listItem->text();
        const QString path =
            form.cPathFS2002 + QStringLiteral("GAUGES") + kSep + item.name + QStringLiteral(".GAU");
        item.source = fs::resolvePath(path);
        if (item.source.isEmpty())
            throw platform::Error::fromErrno(ENOENT, QStringLiteral("Cannot find"), path);
        if (sources.contains(item.source))
            continue;
        sources.insert(item.source);

        if (backup) {
            item.backup = form.cPathBackup + kSep + item.name + QStringLiteral(".GAU");
            const QString existing = fs::resolvePath(item.backup);
            if (!existing.isEmpty() && sameFile(existing, item.source))
                throw platform::Error(
                    EINVAL, QStringLiteral("Cannot back up %1 into the folder it is in: %2")
                                .arg(item.name, platform::displayPath(form.cPathBackup)));
            const QString key = platform::upperCase(existing.isEmpty() ? item.backup : existing);
            if (targets.contains(key))
                throw platform::Error(EEXIST, QStringLiteral("Two gauges would be backed up to %1")
                                                  .arg(platform::displayPath(item.backup)));
            targets.insert(key);
        }
        items.append(item);
    }
    return items;
}

} // namespace

void Clean(MainForm& form) {
    const platform::ui::Answer answer =
        platform::ui::showMessage(&form, {.text = QStringLiteral("Are you sure?"),
                                          .title = QStringLiteral("Brimstow"),
                                          .icon = platform::ui::Icon::Question,
                                          .buttons = platform::ui::Buttons::YesNo});
    if (answer != platform::ui::Answer::Yes)
        return;

    const QList<CleanItem> items = collectCheckedItems(form);

    // Every copy is made before the first delete, so a failing copy leaves
    // every gauge in place.
    if (!form.cPathBackup.isEmpty()) {
        for (const CleanItem& item : items) {
            form.setMsg(QStringLiteral("Saving gauge ") + item.name);
            fs::copyFile(item.source, item.backup);
        }
    }

    form.cmdClean->setEnabled(false);
    form.mnuClean->setEnabled(false);

    for (const CleanItem& item : items) {
        form.setMsg(QStringLiteral("Deleting gauge ") + item.name);
        if (fs::attributes(item.source) & fs::attrReadOnly)
            fs::setAttributes(item.source, fs::attrNormal);
        fs::deleteFile(item.source);
    }
    form.flush();

    platform::ui::showMessage(&form, {.text = QStringLiteral("Operation complete"),
                                      .title = QStringLiteral("Brimstow"),
                                      .icon = platform::ui::Icon::Information,
                                      .buttons = platform::ui::Buttons::Ok});

    form.clearList();
    form.setMsg(QString());
    form.flush();
    form.setSpace(QString());
}

} // namespace commands
