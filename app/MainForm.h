#pragma once

#include "engine/GauWindow.h"

#include <QHash>
#include <QMainWindow>
#include <QRect>
#include <QString>
#include <functional>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class DriveSelector;
class FolderList;
class GaugeList;

// The main window. Its controls and its three window variables are public:
// the commands read and write them directly, as the window's own handlers.
// It runs no command itself: it says what the user asked for, and the
// command runner (commands/CommandRunner.h) runs it.
// Object names equal the member names, so tests find them.
class MainForm : public QMainWindow, public GauWindow {
    Q_OBJECT
public:
    explicit MainForm(QWidget* parent = nullptr);
    ~MainForm() override;

    // Start-up: reset, drive "C:", the registry's simulator folder, the
    // default backup folder. The constructor does not run it; main() and
    // tests call it before the window is first shown.
    void Load();

    // Controls.
    QCheckBox* chkBackup = nullptr;
    QLabel* lblBackupDir = nullptr;
    QLabel* lblFS2002 = nullptr;
    DriveSelector* Drive = nullptr;
    FolderList* Dir = nullptr;
    QLabel* lblSpace = nullptr;
    QFrame* Shape1 = nullptr;
    QLabel* lblMsg = nullptr;
    QLabel* lblMsgBottom = nullptr;
    QPushButton* cmdScan = nullptr;
    QPushButton* cmdClean = nullptr;
    QPushButton* cmdFind = nullptr;
    QCheckBox* chkAllPanels = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    GaugeList* GauList = nullptr;
    QAction* mnuEdit = nullptr;
    QAction* Exit = nullptr;
    QAction* mnuScan = nullptr;
    QAction* mnuClean = nullptr;
    QAction* mnuRestore = nullptr;
    QAction* mnuFind = nullptr;
    QAction* About = nullptr;
    QMenu* File = nullptr;
    QMenu* mnuGauges = nullptr;
    QMenu* Help = nullptr;
    QAction* s0 = nullptr;
    QAction* s1 = nullptr;

    // Window variables.
    int nGauToClean = 0;
    QString cPathBackup;
    QString cPathFS2002; // always ends with the separator once set

    // Whether a command runs now; the command runner says so around each
    // run. A close request while one runs stops it at its next yield.
    void setCommandRunning(bool running) { busy_ = running; }
    bool commandRunning() const { return busy_; }

    // The millisecond clock by which the window spaces its paints: a
    // steady clock, or, for tests, `clock` (nullptr restores the steady one).
    static void setPaintClockForTesting(std::function<qint64()> clock);

    // Repaint the whole window at once.
    void repaintAll();

    // The folder check of the folder list (lblFS2002, Scan and Clean states).
    void DirChange();
    void DriveChange();
    // The backup switch (Click of chkBackup).
    void chkBackupClick();
    // The backup folder that lblBackupDir shows ("" for none). The label shows
    // it for the user (platform::displayPath); cPathBackup takes this native
    // path when the backup dialog closes.
    void setBackupDir(const QString& folder);
    QString backupDir() const { return backupDir_; }
    // About (Click of the Help menu's About).
    void showAbout();

    // GauWindow.
    void setMsg(const QString& text) override;
    void setMsgBottom(const QString& text) override;
    void setSpace(const QString& text) override;
    void flush() override;
    bool allPanelsChecked() const override;
    // Clean's button, and with it the Gauges menu's Clean.
    void setCleanEnabled(bool enabled) override;
    void hideList() override;
    void showList() override;
    void clearList() override;
    void addListItem(const QString& text) override;
    int listCount() const override;
    void setListItemChecked(int index, bool checked) override;
    void setListDescriber(std::function<QString(int index)> describe) override;
    void setListItemFile(int index, const QString& path) override;
    // The gauge file of the item at `index`, or "" when the fill gave none.
    QString listItemFile(int index) const;
    bool yield() override;

Q_SIGNALS:
    // What the user asked for: a button, a menu item or an access key.
    void scanRequested();
    void cleanRequested();
    void restoreRequested();
    void findRequested();
    void editExclusionsRequested();
    // The item-check event: the check mark of item `index` changed, by a
    // click, the space bar or code.
    void gaugeCheckChanged(int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls(QWidget* client);
    void createMenus();
    void applyColours();
    void connectHandlers();
    void LoadSimulatorPath();
    // lblFS2002's text; the controls below it make room for a longer one.
    void setStatus(const QString& text);
    void placeControls();
    // Puts the pending lblMsg and lblMsgBottom texts on screen.
    void paintPending();
    void schedulePaint();

    QHash<QWidget*, QRect> design_; // each control's place at the design's size
    QString backupDir_;
    bool centred_ = false;
    QTimer* paintTimer_ = nullptr;
    bool busy_ = false;
    qint64 lastPaintMs_ = -1; // paintClock() of the last paint; -1: none yet
    QString pendingMsg_, pendingMsgBottom_;
    bool msgPending_ = false, msgBottomPending_ = false;
};
