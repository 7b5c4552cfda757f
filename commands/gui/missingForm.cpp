#include "missingForm.h"
#include "commands/core/Runs.h"

#include "app/Fonts.h"
#include "engine/GauModule.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/gui/Dialogs.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

missingForm::missingForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("missingForm"));
    setWindowTitle(QStringLiteral("Brimstow - Missing Gauges"));

    setFont(app::msSansSerif());

    lstMissing = new QListWidget(this);
    lstMissing->setObjectName(QStringLiteral("lstMissing"));
    lstMissing->setSelectionMode(QAbstractItemView::SingleSelection);
    lstMissing->setSortingEnabled(false);
    app::placeTwips(lstMissing, 120, 120, 9135, 3570);

    cmdWrite = new QPushButton(QStringLiteral("&Write to file"), this);
    cmdWrite->setObjectName(QStringLiteral("cmdWrite"));
    app::placeTwips(cmdWrite, 6720, 3840, 1260, 345);

    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    app::placeTwips(cmdOK, 8040, 3840, 1260, 345);

    // Enter presses cmdWrite wherever the focus is, also on cmdOK.
    cmdOK->setAutoDefault(false);
    cmdWrite->setAutoDefault(false);
    cmdWrite->setDefault(true);

    connect(cmdWrite, &QPushButton::clicked, this,
            [this] { platform::ui::guarded(this, [this] { cmdWriteClick(); }); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOKClick(); });

    setFixedSize(app::twipsX(this, 9330), app::twipsY(this, 4245));
    Load();
}

namespace {
// The report line as Find made it, with a path's bytes that are not UTF-8
// as they are on disk; the item shows its readable form.
constexpr int kLineRole = Qt::UserRole;
} // namespace

void missingForm::Load() {
    const qsizetype count = GauModule::colGauMissing.size();
    for (qsizetype i = 0; i < count; ++i) {
        // A panel path is longer than the window is wide: the tool tip shows
        // the whole line where it is cut at the list's edge.
        const QString& line = GauModule::colGauMissing.at(i);
        auto* item = new QListWidgetItem(platform::fs::readableText(line), lstMissing);
        item->setData(kLineRole, line);
        item->setToolTip(item->text());
    }
}

void missingForm::cmdWriteClick() {
    QStringList lines;
    const int count = lstMissing->count();
    for (int i = 0; i < count; ++i)
        lines.append(lstMissing->item(i)->data(kLineRole).toString());
    commands::writeMissingReport(lines);

    // No title of its own: the box shows the application's name.
    platform::ui::showMessage(this, {.text = commands::missingReportWrittenText(),
                                     .title = QString(),
                                     .icon = platform::ui::Icon::None,
                                     .buttons = platform::ui::Buttons::Ok});
}

void missingForm::cmdOKClick() {
    accept();
}

void missingForm::keyPressEvent(QKeyEvent* event) {
    // Esc writes the report, as Enter does; the window stays open.
    if (event->matches(QKeySequence::Cancel)) {
        cmdWrite->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void missingForm::showEvent(QShowEvent* event) {
    platform::ui::centreOnScreen(this);
    QDialog::showEvent(event);
}

void missingForm::closeEvent(QCloseEvent* event) {
    // There is no close box; a close request from the window manager is
    // taken as OK.
    cmdOKClick();
    event->accept();
}
