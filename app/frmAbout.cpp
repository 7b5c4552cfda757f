/*
 * Builds a dialog of fixed size in its constructor and places the children by hand, in twips,
 * instead of through a layout. Two helpers make the labels and the read-only fields, adjusting a
 * palette for each. The children have the dialog as parent, which deletes them with itself. Each
 * show event centres the dialog.
 */
#include "frmAbout.h"

#include "AboutInfo.h"
#include "Colours.h"
#include "Fonts.h"

#include "platform/gui/Dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

using app::placeTwips;

// An etched rule: a grey line with a white line two pixels wide below it.
class EtchedLine : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(0, 0, width(), 1, QColor(128, 128, 128));
        painter.fillRect(0, 1, width(), 2, QColor(255, 255, 255));
    }
};

// Black on a light palette; on a dark one a grey light enough to read.
QLabel* blackLabel(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     app::textColourOn(Qt::black, palette, palette.color(QPalette::Window)));
    label->setPalette(palette);
    return label;
}

QLineEdit* addressField(const QString& text, QWidget* parent, const char* name) {
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setReadOnly(true);
    field->setFrame(false);
    // A line edit starts with its cursor after the text; at 0, an address longer than the field
    // shows its beginning.
    field->setCursorPosition(0);
    QPalette palette = field->palette();
    // Base is the colour a line edit fills itself with. With the Button colour and no frame, the
    // field looks like text on the dialog, not like an input box.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    field->setPalette(palette);
    return field;
}

} // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Brimstow"));
    // Fixed dialog border without the window menu, hence no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Children without a font of their own inherit this one; lblTitle and Label3 take `heading`
    // instead.
    setFont(app::msSansSerif());
    // Where 15 twips make a pixel, as at 96 dpi, this is 382 by 177 pixels.
    setFixedSize(app::twipsX(this, 5730), app::twipsY(this, 2655));

    const QFont heading = app::msSansSerif(9.75, true);

    lblTitle = blackLabel(QStringLiteral("Brimstow " BRIMSTOW_VERSION), this, "lblTitle");
    lblTitle->setFont(heading);
    lblTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    placeTwips(lblTitle, 120, 120, 5490, 285);

    Label3 = blackLabel(QStringLiteral(BRIMSTOW_CREDIT), this, "Label3");
    Label3->setFont(heading);
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    placeTwips(Label3, 120, 405, 5490, 285);

    lblDescription = blackLabel(QStringLiteral("Contact the author: "), this, "lblDescription");
    placeTwips(lblDescription, 240, 870, 5370, 255);

    Label1 = blackLabel(QStringLiteral("e-mail:"), this, "Label1");
    placeTwips(Label1, 360, 1170, 1080, 255);
    Text1 = addressField(QStringLiteral(BRIMSTOW_EMAIL), this, "Text1");
    // Label1 ends where the field starts (360 + 1080 = 1440), and the field ends at 5610, the
    // right edge shared with the title and OK, 120 short of the dialog's width.
    placeTwips(Text1, 1440, 1170, 4170, 255);

    Label2 = blackLabel(QStringLiteral("home page:"), this, "Label2");
    placeTwips(Label2, 360, 1470, 1080, 255);
    Text2 = addressField(QStringLiteral(BRIMSTOW_HOMEPAGE), this, "Text2");
    placeTwips(Text2, 1440, 1470, 4170, 255);

    Line1 = new EtchedLine(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    // The height is in pixels, not twips: one grey row and two white ones, as EtchedLine paints
    // them.
    Line1->setGeometry(0, app::twipsY(this, 1920), width(), 3);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    placeTwips(cmdOK, 4350, 2130, 1260, 375);
    // Enter presses the default button; Esc rejects the dialog: both close it.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    // The two address fields come before the button in the tab order, so the focus is given to OK
    // explicitly.
    cmdOK->setFocus();
}

void frmAbout::showEvent(QShowEvent* event) {
    platform::ui::centreOnScreen(this);
    QDialog::showEvent(event);
}
