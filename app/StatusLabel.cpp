/*
 * Measures and paints a label's text through the same two helpers, displayText and drawFlags, so
 * the sizes given to layouts follow the lines that paintEvent draws. The stored text is never
 * changed: line ends are converted at each use.
 */
#include "StatusLabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

QString StatusLabel::displayText(const QString& text) {
    QString shown = text;
    // The pair goes first: were each CR replaced before it, "a\r\nb" would become "a\n\nb" and
    // show an empty line.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QChar(u'\r'), QChar(u'\n'));
    return shown;
}

int StatusLabel::drawFlags() const {
    int flags = int(alignment());
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    return flags;
}

QSize StatusLabel::sizeHint() const {
    // Without word wrap the width is in effect unlimited (32767), so only the text's own line
    // breaks split it.
    const QRect bounds = fontMetrics().boundingRect(
        QRect(0, 0, wordWrap() ? width() : 0x7fff, 0x7fff), drawFlags(), displayText(text()));
    const QMargins m = contentsMargins();
    return bounds.size().grownBy(m) + QSize(2 * margin(), 2 * margin());
}

int StatusLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int room = width - m.left() - m.right() - 2 * margin();
    // Margins wider than `width` make `room` negative; the text is then measured at a width of 1.
    const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, std::max(room, 1), 0x7fff),
                                                    drawFlags(), displayText(text()));
    return bounds.height() + m.top() + m.bottom() + 2 * margin();
}

QSize StatusLabel::minimumSizeHint() const {
    return sizeHint();
}

void StatusLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, drawFlags(), palette(), isEnabled(), displayText(text()),
                          foregroundRole());
}
