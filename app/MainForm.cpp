#include "MainForm.h"

#include "BackupDirForm.h"
#include "Colours.h"
#include "DriveSelector.h"
#include "FolderList.h"
#include "Fonts.h"
#include "GaugeList.h"
#include "StatusLabel.h"
#include "frmAbout.h"

#include "engine/GauModule.h"
#include "platform/core/Drives.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/core/Registry.h"
#include "platform/core/Yield.h"
#include "platform/gui/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace {

using app::placeTwips;
using platform::kSep;

// Status texts are set at the pace of the loops that report them; painting
// each one would make a scan of thousands of gauges wait for the screen.
constexpr int kPaintIntervalMs = 15;

std::function<qint64()> g_paintClock;

qint64 paintClock() {
    if (g_paintClock)
        return g_paintClock();
    static QElapsedTimer steady;
    if (!steady.isValid())
        steady.start();
    return steady.elapsed();
}

template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace

MainForm::MainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Brimstow " BRIMSTOW_VERSION));
    setWindowIcon(QIcon(QStringLiteral(":/brimstow.png")));
    setFont(app::msSansSerif());

    // The design's size is the least and the first one; the window may grow.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setMinimumSize(app::twipsX(this, 9225), app::twipsY(this, 5505));
    setCentralWidget(client);
    createControls(client);
    createMenus();
    for (QWidget* control : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        design_.insert(control, control->geometry());
    client->installEventFilter(this);
    resize(minimumSizeHint());

    paintTimer_ = new QTimer(this);
    paintTimer_->setSingleShot(true);
    connect(paintTimer_, &QTimer::timeout, this, &MainForm::paintPending);

    connectHandlers();
}

MainForm::~MainForm() = default;

void MainForm::createControls(QWidget* client) {
    const QFont bold = app::boldFont();

    chkBackup = named(new QCheckBox(QStringLiteral("&Backup to"), client), "chkBackup");
    // As high as lblBackupDir beside it: the style's box needs more than the
    // Windows design's 195 twips, and both centre their text in the same
    // band, so the caption and the folder stand on one line.
    placeTwips(chkBackup, 120, 120, 1095, 255);
    chkBackup->setChecked(true);

    lblBackupDir = named(new StatusLabel(client), "lblBackupDir");
    placeTwips(lblBackupDir, 1200, 120, 3375, 255);

    lblFS2002 = named(new StatusLabel(client), "lblFS2002");
    lblFS2002->setText(QStringLiteral("Please select your FS2002 directory"));
    lblFS2002->setFont(bold);
    lblFS2002->setWordWrap(true);
    // As wide as the folder list below it: "Invalid Flight Simulator 2002
    // directory" does not fit the width of the Windows design in the
    // stand-in face, and a second line would run into the drive selector.
    placeTwips(lblFS2002, 120, 480, 4455, 255);

    Drive = named(new DriveSelector(client), "Drive");
    Drive->setAccessibleName(QStringLiteral("Drive"));
    // Where a drop-down list's name is the item it shows (Linux), screen
    // readers take its label: one that only they see.
    auto* driveLabel = new QLabel(QStringLiteral("Drive"), client);
    driveLabel->setBuddy(Drive);
    driveLabel->hide();
    placeTwips(Drive, 120, 720, 855, 315);

    Dir = named(new FolderList(client), "Dir");
    Dir->setAccessibleName(QStringLiteral("Folders"));
    placeTwips(Dir, 120, 1080, 4455, 2115);

    lblSpace = named(new StatusLabel(client), "lblSpace");
    lblSpace->setFont(bold);
    placeTwips(lblSpace, 120, 3240, 4455, 255);

    // Created before the labels it frames, so it stays behind them.
    Shape1 = named(new QFrame(client), "Shape1");
    Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Shape1->setLineWidth(1);
    placeTwips(Shape1, 120, 3615, 4455, 1320);

    lblMsg = named(new StatusLabel(client), "lblMsg");
    lblMsg->setWordWrap(true);
    lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeTwips(lblMsg, 240, 3720, 4365, 735);

    lblMsgBottom = named(new StatusLabel(client), "lblMsgBottom");
    lblMsgBottom->setFont(bold);
    lblMsgBottom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    placeTwips(lblMsgBottom, 240, 4560, 4245, 255);

    cmdScan = named(new QPushButton(QStringLiteral("&Scan"), client), "cmdScan");
    cmdScan->setToolTip(QStringLiteral("Search for unused gauges"));
    placeTwips(cmdScan, 120, 5040, 735, 375);

    cmdClean = named(new QPushButton(QStringLiteral("&Clean"), client), "cmdClean");
    cmdClean->setToolTip(QStringLiteral("Delete selected gauges"));
    cmdClean->setEnabled(false);
    placeTwips(cmdClean, 960, 5040, 735, 375);

    cmdFind = named(new QPushButton(QStringLiteral("&Find"), client), "cmdFind");
    cmdFind->setToolTip(QStringLiteral("Search for missing gauges"));
    placeTwips(cmdFind, 1800, 5040, 735, 375);
    // "&File" shares Alt+F; the menu bar takes it, as on Windows. The F stays
    // underlined and Find stays reachable through Alt+G, F.
    cmdFind->setShortcut(QKeySequence());

    chkAllPanels =
        named(new QCheckBox(QStringLiteral("Check all *.CFG files"), client), "chkAllPanels");
    chkAllPanels->setLayoutDirection(Qt::RightToLeft); // box to the right of the caption
    chkAllPanels->setChecked(true);
    // Reaches 120 twips further left than the Windows design: the style's
    // larger box and gap leave the caption a pixel short there.
    placeTwips(chkAllPanels, 7200, 120, 1935, 255);

    Label2 = named(new QLabel(QStringLiteral("Gauges found:"), client), "Label2");
    Label2->setFont(bold);
    placeTwips(Label2, 4680, 840, 1260, 195);
    Label2->adjustSize();

    Label3 =
        named(new QLabel(QStringLiteral("(Checked gauges will be deleted... )"), client), "Label3");
    placeTwips(Label3, 6000, 840, 2535, 195);
    Label3->adjustSize();

    GauList = named(new GaugeList(client), "GauList");
    GauList->setAccessibleName(QStringLiteral("Gauges found"));
    GauList->setSelectionMode(QAbstractItemView::SingleSelection);
    placeTwips(GauList, 4680, 1080, 4455, 4335);

    applyColours();
}

// The blue space line, the dark red count and the white frame are made for
// the light grey of a Windows window. On a dark palette the same hues are
// lightened until they read against the window, and the frame takes the
// palette's base colour instead of glaring white.
void MainForm::applyColours() {
    const QPalette& own = palette();
    const QColor window = own.color(QPalette::Window);
    setTextColour(lblSpace, app::textColourOn(QColor(0, 0, 255), own, window));
    setTextColour(lblMsgBottom, app::textColourOn(QColor(192, 0, 0), own, window));
    setTextColour(Shape1, app::isDark(own) ? own.color(QPalette::Base) : QColor(255, 255, 255));
}

void MainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && lblSpace)
        applyColours();
}

void MainForm::createMenus() {
    QMenuBar* bar = menuBar();

    File = named(bar->addMenu(QStringLiteral("&File")), "File");
    mnuEdit = named(File->addAction(QStringLiteral("Edit 'Excluding File'")), "mnuEdit");
    s0 = named(File->addSeparator(), "s0");
    Exit = named(File->addAction(QStringLiteral("&Exit")), "Exit");

    mnuGauges = named(bar->addMenu(QStringLiteral("&Gauges")), "mnuGauges");
    mnuScan = named(mnuGauges->addAction(QStringLiteral("&Scan")), "mnuScan");
    mnuClean = named(mnuGauges->addAction(QStringLiteral("&Clean")), "mnuClean");
    // The menu item is enabled exactly when the button is (eventFilter).
    mnuClean->setEnabled(cmdClean->isEnabled());
    cmdClean->installEventFilter(this);
    mnuRestore = named(mnuGauges->addAction(QStringLiteral("&Restore...")), "mnuRestore");
    mnuRestore->setToolTip(QStringLiteral("Put back gauges from the backup folder"));
    mnuGauges->setToolTipsVisible(true);
    s1 = named(mnuGauges->addSeparator(), "s1");
    mnuFind = named(mnuGauges->addAction(QStringLiteral("&Find")), "mnuFind");

    Help = named(bar->addMenu(QStringLiteral("&Help")), "Help");
    About = named(Help->addAction(QStringLiteral("&About")), "About");
}

void MainForm::connectHandlers() {
    // The window says what was asked; the command runner runs it.
    connect(cmdScan, &QPushButton::clicked, this, &MainForm::scanRequested);
    connect(mnuScan, &QAction::triggered, this, &MainForm::scanRequested);
    connect(cmdClean, &QPushButton::clicked, this, &MainForm::cleanRequested);
    connect(mnuClean, &QAction::triggered, this, &MainForm::cleanRequested);
    connect(mnuRestore, &QAction::triggered, this, &MainForm::restoreRequested);
    connect(cmdFind, &QPushButton::clicked, this, &MainForm::findRequested);
    connect(mnuFind, &QAction::triggered, this, &MainForm::findRequested);
    connect(mnuEdit, &QAction::triggered, this, &MainForm::editExclusionsRequested);
    connect(Exit, &QAction::triggered, this, &QWidget::close);
    connect(About, &QAction::triggered, this, &MainForm::showAbout);

    connect(chkBackup, &QCheckBox::toggled, this, &MainForm::chkBackupClick);
    connect(Drive, &DriveSelector::changed, this, &MainForm::DriveChange);
    connect(Dir, &FolderList::changed, this, &MainForm::DirChange);
    connect(GauList, &GaugeList::checkChanged, this, &MainForm::gaugeCheckChanged);
}

// ---------------------------------------------------------------------------
// Start-up and the folder check

void MainForm::Load() {
    cPathBackup.clear();
    nGauToClean = 0;
    GauModule::nSysGau = 0;

    Drive->setDrive(QStringLiteral("C:"));
    LoadSimulatorPath();

    const QString backup = platform::programFolder() + kSep + QStringLiteral("backup");
    if (GauModule::DirEntry(backup, platform::fs::maskFilesAndFolders).isEmpty()) {
        try {
            platform::fs::createFolder(backup);
        } catch (const platform::Error&) {
            // Start-up goes on with backup switched off.
        }
    }
    if (!GauModule::DirEntry(backup, platform::fs::maskFilesAndFolders).isEmpty()) {
        cPathBackup = backup;
        setBackupDir(backup);
    } else {
        cPathBackup.clear();
        setBackupDir(QString());
        chkBackup->setChecked(false);
    }
}

void MainForm::LoadSimulatorPath() {
    // Where nothing is found the status line says why, and what to do.
    const QString whatToDo = QStringLiteral(": choose the simulator's folder below");
    const QString folder = GauModule::ReadSimulatorPath();
    if (folder.isEmpty()) {
        setStatus(platform::simulatorFolderProblem() + whatToDo);
        return;
    }
    if (!Dir->setPath(folder))
        setStatus(QStringLiteral("The recorded Flight Simulator 2002 folder %1 is not there")
                      .arg(platform::displayPath(folder)) +
                  whatToDo);
}

void MainForm::DirChange() {
    platform::ui::guarded(this, [this] {
        if (GauModule::IsSimulatorFolder(Dir->path())) {
            setStatus(QStringLiteral("Flight Simulator 2002 found!"));
            cmdScan->setEnabled(true);
            mnuScan->setEnabled(true);
        } else {
            setStatus(QStringLiteral("Invalid Flight Simulator 2002 directory"));
            cmdScan->setEnabled(false);
            mnuScan->setEnabled(false);
            setCleanEnabled(false);
        }
    });
}

void MainForm::DriveChange() {
    const QString root = platform::driveRoot(Drive->drive());
    if (!root.isEmpty())
        Dir->setPath(root); // a drive that is not ready is passed over
}

// ---------------------------------------------------------------------------
// Backup switch and About

void MainForm::setBackupDir(const QString& folder) {
    backupDir_ = folder;
    lblBackupDir->setText(platform::displayPath(folder));
}

void MainForm::chkBackupClick() {
    platform::ui::guarded(this, [this] {
        if (chkBackup->isChecked()) {
            BackupDirForm dialog(*this);
            platform::ui::execDialog(&dialog);
            cPathBackup = backupDir_;
        } else {
            setBackupDir(QString());
            cPathBackup.clear();
        }
    });
}

void MainForm::showAbout() {
    frmAbout dialog(this);
    platform::ui::execDialog(&dialog);
}

void MainForm::closeEvent(QCloseEvent* event) {
    if (busy_) {
        // The running command stops at its next yield; the window closes
        // when it has ended.
        platform::requestStop();
        event->ignore();
        return;
    }
    paintTimer_->stop();
    QMainWindow::closeEvent(event);
}

void MainForm::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        platform::ui::centreOnScreen(this);
    }
    QMainWindow::showEvent(event);
}

void MainForm::repaintAll() {
    paintPending();
    repaint();
}

// ---------------------------------------------------------------------------
// GauWindow

void MainForm::setPaintClockForTesting(std::function<qint64()> clock) {
    g_paintClock = std::move(clock);
}

void MainForm::setMsg(const QString& text) {
    pendingMsg_ = text;
    msgPending_ = true;
    schedulePaint();
}

void MainForm::setMsgBottom(const QString& text) {
    pendingMsgBottom_ = text;
    msgBottomPending_ = true;
    schedulePaint();
}

void MainForm::schedulePaint() {
    if (lastPaintMs_ < 0 || paintClock() - lastPaintMs_ >= kPaintIntervalMs) {
        paintPending();
        return;
    }
    // What a loop left pending reaches the screen at the next turn of the
    // event loop after the interval, even when no flush() follows.
    if (!paintTimer_->isActive())
        paintTimer_->start(kPaintIntervalMs);
}

void MainForm::paintPending() {
    paintTimer_->stop();
    lastPaintMs_ = paintClock();
    if (msgPending_) {
        msgPending_ = false;
        lblMsg->setText(pendingMsg_);
        lblMsg->repaint();
    }
    if (msgBottomPending_) {
        msgBottomPending_ = false;
        lblMsgBottom->setText(pendingMsgBottom_);
        lblMsgBottom->repaint();
    }
}

void MainForm::setSpace(const QString& text) {
    lblSpace->setText(text);
}

void MainForm::flush() {
    paintPending();
}

bool MainForm::allPanelsChecked() const {
    return chkAllPanels->isChecked();
}

void MainForm::setCleanEnabled(bool enabled) {
    cmdClean->setEnabled(enabled);
}

bool MainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cmdClean && event->type() == QEvent::EnabledChange)
        mnuClean->setEnabled(cmdClean->isEnabled());
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        placeControls();
    return QMainWindow::eventFilter(watched, event);
}

// The design's places, moved for what the window has grown by: the gauge
// list takes the extra width and height, the progress frame the extra
// height (the buttons below it stay at the bottom edge), and a status line
// of more than one line pushes the drive selector and the top of the folder
// list down. Everything else keeps its place.
void MainForm::placeControls() {
    const QWidget* client = centralWidget();
    if (!client || design_.isEmpty())
        return;
    const QSize least = client->minimumSize();
    const int dw = std::max(0, client->width() - least.width());
    const int dh = std::max(0, client->height() - least.height());
    const auto place = [this](QWidget* w, int dx, int dy, int grow_w, int grow_h) {
        const QRect r = design_.value(w);
        w->setGeometry(r.x() + dx, r.y() + dy, r.width() + grow_w, r.height() + grow_h);
    };
    const QRect status = design_.value(lblFS2002);
    const int statusHeight = std::max(status.height(), lblFS2002->heightForWidth(status.width()));
    // The folder list keeps at least half of its height.
    const int down = std::min(statusHeight - status.height(), design_.value(Dir).height() / 2);
    place(lblFS2002, 0, 0, 0, down);
    lblFS2002->raise();
    place(Drive, 0, down, 0, 0);
    place(Dir, 0, down, 0, -down);
    place(Shape1, 0, 0, 0, dh);
    place(lblMsg, 0, 0, 0, dh);
    place(lblMsgBottom, 0, dh, 0, 0);
    for (QWidget* button : {cmdScan, cmdClean, cmdFind})
        place(button, 0, dh, 0, 0);
    place(GauList, 0, 0, dw, dh);
}

void MainForm::setStatus(const QString& text) {
    lblFS2002->setText(text);
    placeControls();
}

void MainForm::hideList() {
    GauList->hide();
}

void MainForm::showList() {
    GauList->show();
}

void MainForm::clearList() {
    GauList->clear();
}

void MainForm::setListDescriber(std::function<QString(int index)> describe) {
    GauList->setDescriber(std::move(describe));
}

void MainForm::addListItem(const QString& text) {
    GauList->addRow(text);
}

int MainForm::listCount() const {
    return GauList->count();
}

void MainForm::setListItemChecked(int index, bool checked) {
    GauList->setChecked(index, checked);
}

void MainForm::setListItemFile(int index, const QString& path) {
    GauList->setFile(index, path);
}

QString MainForm::listItemFile(int index) const {
    return GauList->file(index);
}

bool MainForm::yield() {
    return platform::yieldToEventLoop();
}
