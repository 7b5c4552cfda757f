#include "FolderList.h"

#include "platform/core/Drives.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QKeyEvent>
#include <QPainter>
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
        // The current row is always the open folder and so always
        // highlighted; the style's focus frame is all but lost on the
        // highlight. A dotted frame in the highlighted text's colour shows
        // where the keyboard focus is.
        if (option.state & QStyle::State_HasFocus) {
            const bool selected = option.state & QStyle::State_Selected;
            painter->save();
            painter->setPen(
                QPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text), 1,
                     Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(shifted.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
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

using platform::withoutTrailingSep;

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

    // The simulator folder is then a few rows down, not under the host's
    // folders.
    const platform::Drive top = platform::listTop(path_);
    QString folder = top.root;
    int depth = 0;
    auto add = [this](const QString& text, const QString& path, int level, const QIcon& icon) {
        auto* item = new QListWidgetItem(icon, text, this);
        item->setData(kPathRole, path);
        item->setData(kDepthRole, level);
        return item;
    };
    QListWidgetItem* current = add(top.name, top.root, depth, openIcon);
    const QStringList parts = path_.mid(top.root.size()).split(kSep, Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        folder = platform::withTrailingSep(folder) + part;
        current = add(platform::fs::readableName(part), folder, ++depth, openIcon);
    }

    const QString prefix = platform::withTrailingSep(path_);
    // The listing already knows which of its entries are folders.
    const platform::fs::Listing listing(prefix, platform::fs::maskFilesAndFolders);
    for (qsizetype i = 0; i < listing.names().size(); ++i) {
        if (!listing.isFolder(i))
            continue;
        const QString& name = listing.names().at(i);
        add(platform::fs::readableName(name), prefix + name, depth + 1, closedIcon);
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
