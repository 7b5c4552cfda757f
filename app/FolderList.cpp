#include "FolderList.h"

#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kDepthRole = Qt::UserRole + 1;
constexpr int kIndent = 8;

using platform::kSep;

// Indents each entry by its depth below the root, so the ancestors read as a
// path and the subfolders as the open folder's children.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem shifted(option);
        shifted.rect.adjust(kIndent * index.data(kDepthRole).toInt(), 0, 0, 0);
        QStyledItemDelegate::paint(painter, shifted, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index) +
               QSize(kIndent * index.data(kDepthRole).toInt(), 0);
    }
};

// "/" on Linux, "C:\" on Windows; "" for a path without a root.
QString rootOf(const QString& path) {
    if (path.startsWith(kSep))
        return kSep;
    if (path.size() >= 2 && path.at(1) == u':')
        return path.left(2) + kSep;
    return QString();
}

QString withoutTrailingSep(QString path) {
    while (path.size() > rootOf(path).size() && path.endsWith(kSep))
        path.chop(1);
    return path;
}

bool isFolder(const QString& path) {
    try {
        return platform::fs::isFolder(path);
    } catch (const platform::Error&) {
        return false;
    }
}

} // namespace

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new IndentDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { open(item); });
    setPath(QDir::toNativeSeparators(QDir::currentPath()));
}

QString FolderList::path() const {
    return path_;
}

QString FolderList::folderOfItem(const QListWidgetItem* item) {
    return item ? item->data(kPathRole).toString() : QString();
}

bool FolderList::setPath(const QString& folder) {
    const QString wanted = withoutTrailingSep(folder);
    if (rootOf(wanted).isEmpty())
        return false;
    const QString resolved = withoutTrailingSep(platform::fs::resolvePath(wanted));
    if (resolved.isEmpty() || !isFolder(resolved))
        return false;
    const bool moved = resolved != path_;
    path_ = resolved;
    fill();
    if (moved)
        Q_EMIT changed();
    return true;
}

void FolderList::fill() {
    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);

    const QString root = rootOf(path_);
    QString folder = root;
    int depth = 0;
    auto add = [this](const QString& text, const QString& path, int level, const QIcon& icon) {
        auto* item = new QListWidgetItem(icon, text, this);
        item->setData(kPathRole, path);
        item->setData(kDepthRole, level);
        return item;
    };
    QListWidgetItem* current = add(platform::displayPath(root), root, depth, openIcon);
    const QStringList parts = path_.mid(root.size()).split(kSep, Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        folder = platform::withTrailingSep(folder) + part;
        current = add(part, folder, ++depth, openIcon);
    }

    const QString prefix = platform::withTrailingSep(path_);
    platform::fs::Listing listing(prefix, platform::fs::maskFilesAndFolders);
    for (QString name = listing.next(); !name.isEmpty(); name = listing.next()) {
        if (isFolder(prefix + name))
            add(name, prefix + name, depth + 1, closedIcon);
    }
    setCurrentItem(current);
}

void FolderList::open(const QListWidgetItem* item) {
    const QString folder = folderOfItem(item);
    if (!folder.isEmpty())
        setPath(folder);
}

void FolderList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        open(currentItem());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}
