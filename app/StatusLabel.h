#pragma once

#include <QLabel>

// A label that keeps its text exactly as the program sets it and shows each
// carriage return in it as a line break, as the status texts expect ("Searching
// for panels..." + CR + the folder). Plain text only.
class StatusLabel : public QLabel {
    Q_OBJECT
public:
    explicit StatusLabel(QWidget* parent = nullptr);

    // The text as it is painted: CR LF, CR and LF each end a line.
    static QString displayText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The height the text takes at `width` as the label paints it.
    bool hasHeightForWidth() const override { return wordWrap(); }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int drawFlags() const;
};
