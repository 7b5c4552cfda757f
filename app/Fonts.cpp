#include "Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace app {

namespace {

const QString kDesignFamily = QStringLiteral("MS Sans Serif");

bool hasFamily(const QString& family) {
    const QStringList families = QFontDatabase::families();
    for (const QString& f : families) {
        if (f.compare(family, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// "MS Sans Serif" is a Windows bitmap face. Where it is missing, fontconfig
// falls back to a face wide enough to clip the captions in their boxes;
// Liberation Sans keeps the metrics of the Windows sans serif faces.
void installSubstitution() {
    static const bool done = [] {
        if (!hasFamily(kDesignFamily)) {
            QFont::insertSubstitutions(kDesignFamily,
                                       {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                        QStringLiteral("Sans Serif")});
        }
        return true;
    }();
    (void)done;
}

qreal dpiX(const QWidget* widget) {
    const QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

qreal dpiY(const QWidget* widget) {
    const QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace

QFont msSansSerif(qreal pointSize, bool bold) {
    installSubstitution();
    QFont font(kDesignFamily);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

int twipsX(const QWidget* widget, int twips) {
    return int(std::lround(twips * dpiX(widget) / 1440.0));
}

int twipsY(const QWidget* widget, int twips) {
    return int(std::lround(twips * dpiY(widget) / 1440.0));
}

void placeTwips(QWidget* widget, int left, int top, int width, int height) {
    // Edges are rounded, not sizes, so neighbours that touch in twips touch
    // on screen too.
    const int x = twipsX(widget, left);
    const int y = twipsY(widget, top);
    widget->setGeometry(x, y, twipsX(widget, left + width) - x, twipsY(widget, top + height) - y);
}

} // namespace app
