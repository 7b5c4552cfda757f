#pragma once

#include <QListView>
#include <QString>
#include <functional>
#include <memory>

class GaugeListModel;

// The list of gauges a Scan or a Find fills: one row per gauge, with its
// name, its check mark and its gauge file. A row's tool tip and accessible
// description are made when asked for, by the describer of the fill that
// added it and the row's place in that fill (which stays its own when rows
// before it are removed). The rows are plain values in a model of their own,
// so a list of twenty thousand gauges fills, lays out and takes memory as a
// list of a few does, near enough.
class GaugeList : public QListView {
    Q_OBJECT
public:
    explicit GaugeList(QWidget* parent = nullptr);
    ~GaugeList() override;

    int count() const;
    QString text(int row) const;
    bool isChecked(int row) const;
    // Sets the check mark as a click does: checkChanged when it changes.
    void setChecked(int row, bool checked);
    // The gauge file of the row, or "" when the fill gave none.
    QString file(int row) const;
    void setFile(int row, const QString& path);
    // The first row showing `text` exactly, or -1.
    int findRow(const QString& text) const;

    // How the rows added from now on are described (empty: not at all).
    void setDescriber(std::function<QString(int place)> describe);
    // A row at the end, unchecked, described by the current describer.
    void addRow(const QString& text);
    void removeRow(int row);
    // No rows, and no describer until the next fill sets one.
    void clear();

    // The row with the cursor, or -1; setting it selects that row alone.
    int currentRow() const;
    void setCurrentRow(int row);

    // Hidden, as for a fill, the list gathers the rows added and shows them
    // all at once when it is shown again.
    void setVisible(bool visible) override;

Q_SIGNALS:
    // The check mark of `row` changed, by a click, the space bar or code.
    void checkChanged(int row);

private:
    GaugeListModel* model_;
};
