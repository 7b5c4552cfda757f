#pragma once

#include <QFont>

class QWidget;

namespace app {

// The window's font: "MS Sans Serif" at `pointSize`, or its stand-in where
// that family is not installed (Liberation Sans on Linux). The first call
// registers the stand-in as a substitution, so a plain QFont("MS Sans Serif")
// resolves to it too.
QFont msSansSerif(qreal pointSize = 8.25, bool bold = false);

// The bold 8.25 pt face that several labels of the windows use.
inline QFont boldFont() {
    return msSansSerif(8.25, true);
}

// Twips (1/1440 inch) to device-independent pixels through the logical DPI of
// the screen `widget` is on.
int twipsX(const QWidget* widget, int twips);
int twipsY(const QWidget* widget, int twips);
// Places `widget` at left, top, width, height given in twips of its parent.
void placeTwips(QWidget* widget, int left, int top, int width, int height);

} // namespace app
