#include "GaugeList.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>
#include <deque>

namespace {

using Describer = std::shared_ptr<const std::function<QString(int)>>;

struct Row {
    QString text;
    QString file;
    Describer describe; // the fill's, shared by all its rows
    int place = 0;      // the row's place in its fill
    bool checked = false;
};

// Sizes rows without laying out each one's text: every row has the same
// height and the same room around its text (the check box, the margins), so
// those are taken from the style once, for one row, and only the text's
// width is measured for the others, from the advances of its characters.
// The laying out of a list's whole text on every fill would otherwise take
// as long as the rest of the fill.
class GaugeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!probed_ || probeFont_ != option.font || probeStyle_ != style) {
            const QSize full = QStyledItemDelegate::sizeHint(option, index);
            probed_ = true;
            probeFont_ = option.font;
            probeStyle_ = style;
            glyphs_.clear();
            height_ = full.height();
            around_ = full.width() - textWidth(option.font, text);
            return full;
        }
        // A pixel more than measured, for the rounding.
        return {around_ + textWidth(option.font, text) + 1, height_};
    }

private:
    // The characters' advances summed, and what the last one reaches past
    // its advance, as the layout counts it: never less than the text as laid
    // out (kerning only narrows it), give or take the rounding. Text beyond
    // the common alphabets, whose characters may join or combine, is
    // measured whole.
    int textWidth(const QFont& font, const QString& text) const {
        qreal width = 0;
        for (const QChar c : text) {
            if (c.unicode() >= 0x0300)
                return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
            width += glyph(font, c).advance;
        }
        if (!text.isEmpty())
            width += glyph(font, text.back()).overhang;
        return int(std::ceil(width));
    }

    struct Glyph {
        qreal advance = 0;
        qreal overhang = 0;
    };
    const Glyph& glyph(const QFont& font, QChar c) const {
        auto it = glyphs_.constFind(c.unicode());
        if (it == glyphs_.constEnd()) {
            const QFontMetricsF metrics(font);
            it = glyphs_.insert(c.unicode(), {metrics.horizontalAdvance(c),
                                              std::max<qreal>(0, -metrics.rightBearing(c))});
        }
        return *it;
    }

    mutable bool probed_ = false;
    mutable QFont probeFont_;
    mutable const QStyle* probeStyle_ = nullptr;
    mutable QHash<char16_t, Glyph> glyphs_;
    mutable int height_ = 0;
    mutable int around_ = 0;
};

} // namespace

class GaugeListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    std::deque<Row> rows; // grows without moving what it holds
    Describer describe;
    // The rows the view knows of: while the list is hidden for a fill, rows
    // are added without telling it one at a time (each would have it, and a
    // screen reader, take note of one more row); it learns of them all at
    // once when the list is shown again.
    int announced = 0;
    bool holding = false;

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : announced;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!has(index))
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
               Qt::ItemNeverHasChildren;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!has(index))
            return {};
        const Row& row = rows[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return row.text;
        case Qt::CheckStateRole:
            return row.checked ? Qt::Checked : Qt::Unchecked;
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole:
            if (row.describe && *row.describe)
                return (*row.describe)(row.place);
            return {};
        default:
            return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!has(index) || role != Qt::CheckStateRole)
            return false;
        setChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }

    void setChecked(int row, bool checked) {
        Row& r = rows[size_t(row)];
        if (r.checked == checked)
            return;
        r.checked = checked;
        if (row < announced)
            Q_EMIT dataChanged(index(row), index(row), {Qt::CheckStateRole});
        Q_EMIT static_cast<GaugeList*>(QObject::parent())->checkChanged(row);
    }

    bool has(const QModelIndex& index) const { return index.isValid() && index.row() < announced; }
    bool has(int row) const { return row >= 0 && row < int(rows.size()); }

    void append(const QString& text) {
        const int row = int(rows.size());
        rows.push_back(Row{text, {}, describe, row, false});
        if (!holding)
            announce();
    }

    void remove(int row) {
        if (row >= announced) {
            rows.erase(rows.begin() + row);
            return;
        }
        beginRemoveRows({}, row, row);
        rows.erase(rows.begin() + row);
        --announced;
        endRemoveRows();
    }

    void clear() {
        beginResetModel();
        rows = {};
        announced = 0;
        describe.reset();
        endResetModel();
    }

    void hold(bool on) {
        holding = on;
        if (!holding)
            announce();
    }

    // Tells the view of every row it does not know of yet, in one insertion.
    void announce() {
        const int all = int(rows.size());
        if (announced == all)
            return;
        beginInsertRows({}, announced, all - 1);
        announced = all;
        endInsertRows();
    }
};

GaugeList::GaugeList(QWidget* parent) : QListView(parent), model_(new GaugeListModel(this)) {
    setModel(model_);
    setItemDelegate(new GaugeDelegate(this));
}

GaugeList::~GaugeList() = default;

void GaugeList::setVisible(bool visible) {
    model_->hold(!visible);
    QListView::setVisible(visible);
}

int GaugeList::count() const {
    return int(model_->rows.size());
}

QString GaugeList::text(int row) const {
    return model_->has(row) ? model_->rows[size_t(row)].text : QString();
}

bool GaugeList::isChecked(int row) const {
    return model_->has(row) && model_->rows[size_t(row)].checked;
}

void GaugeList::setChecked(int row, bool checked) {
    if (model_->has(row))
        model_->setChecked(row, checked);
}

QString GaugeList::file(int row) const {
    return model_->has(row) ? model_->rows[size_t(row)].file : QString();
}

void GaugeList::setFile(int row, const QString& path) {
    if (model_->has(row))
        model_->rows[size_t(row)].file = path; // shown nowhere: no change to report
}

int GaugeList::findRow(const QString& text) const {
    for (size_t i = 0; i < model_->rows.size(); ++i)
        if (model_->rows[i].text == text)
            return int(i);
    return -1;
}

void GaugeList::setDescriber(std::function<QString(int place)> describe) {
    model_->describe = std::make_shared<const std::function<QString(int)>>(std::move(describe));
}

void GaugeList::addRow(const QString& text) {
    model_->append(text);
}

void GaugeList::removeRow(int row) {
    if (!model_->has(row))
        return;
    model_->remove(row);
}

void GaugeList::clear() {
    model_->clear();
}

int GaugeList::currentRow() const {
    return currentIndex().row();
}

void GaugeList::setCurrentRow(int row) {
    setCurrentIndex(model_->index(row));
}
