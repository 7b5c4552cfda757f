/*
 * Works the main window through clicks, keys, menu items and its own methods, and checks layout,
 * texts, command flow and colours. The commands themselves do not run: a test puts small lambdas
 * into the hooks of CommandRunner::of(form), and many of these note their name in the list behind
 * records(). Dialogs, messages and exits go to handlers set in platform::ui, so no test waits for
 * a person. That list, the handlers, the stop flag and the paint clock outlive a test, so
 * cleanup() resets them after each one. An AppSandbox is made before any MainForm and so outlives
 * it.
 */
#include "AppSandbox.h"
#include <QAccessible>

#include "app/Colours.h"
#include "app/DriveSelector.h"
#include "app/FolderList.h"
#include "app/GaugeList.h"
#include "app/MainForm.h"
#include "app/StatusLabel.h"
#include "app/frmAbout.h"
#include "commands/gui/CommandRunner.h"
#include "engine/GauModule.h"
#include "platform/core/TestHooks.h"
#include "platform/core/Yield.h"
#include "platform/gui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>

class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { isolateFromUserFiles(home_); }
    void cleanup();

    void windowMatchesItsDesign();
    void captionsFitTheirControls();
    void folderCheckDrivesScanAndClean();
    void menuItemRunsWhileItsButtonIsDisabled();
    void accessKeys_data();
    void accessKeys();
    void commandsDoNotNest();
    void errorIsShownAndTheWindowWaitsAgain();
    void closingWhileACommandRunsStopsItAtItsNextYield();
    void gaugeListRaisesItemCheckOnEveryChange();
    void gaugeRowsAreAsWideAsTheirNames();
    void hiddenListTakesItsFillAtOnce();
    void throttledLabelsShowTheLastText();
    void carriageReturnShowsAsALineBreak();
    void statusColoursReadOnThePalette_data();
    void statusColoursReadOnThePalette();
    void aboutCloses_data();
    void aboutCloses();

private:
    QTemporaryDir home_;
};

namespace {

// One list for the whole program, made at the first call. The hooks and handlers append to it
// without capturing anything, and a test reads it to learn what ran and in which order.
QStringList& records() {
    static QStringList list;
    return list;
}

// Hooks that record which command ran.
void recordCommands(MainForm& form) {
    // The hooks belong to the runner of this one form. A test can replace a single hook
    // afterwards, as commandsDoNotNest() does with onScan.
    commands::CommandRunner::of(form).onScan = [] { records() << QStringLiteral("scan"); };
    commands::CommandRunner::of(form).onClean = [] { records() << QStringLiteral("clean"); };
    commands::CommandRunner::of(form).onFind = [] { records() << QStringLiteral("find"); };
    commands::CommandRunner::of(form).onEditExclusions = [] {
        records() << QStringLiteral("edit");
    };
}

// Makes a folder that the form's check accepts as a simulator: two subfolders and the program
// file, all empty. A folder with none of them, such as "plain", is refused.
void makeSimulatorFolder(const AppSandbox& box, const QString& folder) {
    box.create({folder + QStringLiteral("/aircraft/"), folder + QStringLiteral("/gauges/"),
                folder + QStringLiteral("/fs2002.exe")});
}

} // namespace

// Qt Test calls this after each test function and each data row, also after a failure. The resets
// stand here because a failed check returns from the test at once, and because some handlers
// capture that test's local variables by reference and must not be called once those are gone.
void MainWindowTest::cleanup() {
    records().clear();
    platform::ui::setDialogHandler(nullptr);
    platform::ui::setMessageHandler(nullptr);
    platform::ui::setExitHandler(nullptr);
    platform::resetStopForTesting();
    MainForm::setPaintClockForTesting(nullptr);
    // accessKeys() can leave a menu open, which would take the next test's keys. The loop asks
    // again after each close, as menus can be open on top of one another.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

void MainWindowTest::windowMatchesItsDesign() {
    AppSandbox box;
    MainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // The design's width is given in units of 1440 to the inch: at 96 dots per inch 9225 * 96 /
    // 1440 makes 615 pixels. Taking the screen's own value keeps the check right at other
    // resolutions.
    const qreal dpi = form.screen()->logicalDotsPerInchX();
    QCOMPARE(form.centralWidget()->width(), qRound(9225 * dpi / 1440));
    QCOMPARE(form.centralWidget()->size(), form.centralWidget()->minimumSize());
    QVERIFY(!form.windowIcon().isNull());

    // Grown, the gauge list takes the extra room and the progress frame the
    // extra height; the buttons keep to the bottom, the rest to its place.
    QHash<QWidget*, QRect> before;
    // Direct children only: their geometry is relative to the central widget, so positions taken
    // before and after a resize can be compared. This map is the baseline for all the layout
    // checks that follow.
    for (QWidget* w : form.centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        before.insert(w, w->geometry());
    form.resize(form.size() + QSize(200, 100));
    // The resize may reach the layout through later events, so the first comparison waits for it;
    // the ones after it then compare directly.
    QTRY_COMPARE(form.GauList->size(), before.value(form.GauList).size() + QSize(200, 100));
    QCOMPARE(form.GauList->pos(), before.value(form.GauList).topLeft());
    QCOMPARE(form.Shape1->height(), before.value(form.Shape1).height() + 100);
    QCOMPARE(form.lblMsg->height(), before.value(form.lblMsg).height() + 100);
    QCOMPARE(form.cmdScan->pos(), before.value(form.cmdScan).topLeft() + QPoint(0, 100));
    QCOMPARE(form.lblMsgBottom->pos(), before.value(form.lblMsgBottom).topLeft() + QPoint(0, 100));
    for (QWidget* w :
         {static_cast<QWidget*>(form.Dir), static_cast<QWidget*>(form.Drive),
          static_cast<QWidget*>(form.lblSpace), static_cast<QWidget*>(form.chkAllPanels)})
        QCOMPARE(w->geometry(), before.value(w));
    // Never smaller than the design.
    form.resize(100, 100);
    // The list's return to its first geometry shows that the minimum size held. It also brings the
    // window back to the baseline that the next block measures from.
    QTRY_COMPARE(form.GauList->geometry(), before.value(form.GauList));

    // A status text of several lines (no simulator recorded) moves the drive
    // selector and the folder list's top down; the folder list's bottom stays.
    form.Load();
    QVERIFY2(form.lblFS2002->text().endsWith(": choose the simulator's folder below"),
             qPrintable(form.lblFS2002->text()));
    // The height the status label has gained, which the controls under it must move by. If the
    // label grew from 26 to 39 pixels, the drive selector would stand 13 pixels lower.
    const int down = form.lblFS2002->height() - before.value(form.lblFS2002).height();
    QVERIFY(down > 0);
    // The label keeps its width and is exactly as high as its wrapped text needs there, so nothing
    // is cut off and no gap is left.
    QCOMPARE(form.lblFS2002->height(),
             form.lblFS2002->heightForWidth(before.value(form.lblFS2002).width()));
    // An upper bound of four lines: a longer text would push the folder list down too far.
    QVERIFY(form.lblFS2002->height() < 4 * form.lblFS2002->fontMetrics().lineSpacing());
    QVERIFY(form.lblFS2002->geometry().bottom() <= form.Drive->y());
    QCOMPARE(form.Drive->pos(), before.value(form.Drive).topLeft() + QPoint(0, down));
    QCOMPARE(form.Dir->y(), before.value(form.Dir).y() + down);
    // The top moves down and the bottom stays, so the folder list gives up just the height that
    // the label gained.
    QCOMPARE(form.Dir->geometry().bottom(), before.value(form.Dir).bottom());

    // Tests find every control by its object name; screen readers read what
    // the accessibility interface names it, never that object name.
    for (const char* name : {"chkBackup", "lblBackupDir", "lblFS2002", "Drive", "Dir", "lblSpace",
                             "Shape1", "lblMsg", "lblMsgBottom", "cmdScan", "cmdClean", "cmdFind",
                             "chkAllPanels", "Label2", "Label3", "GauList"}) {
        QWidget* widget = form.findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(widget, name);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
        QVERIFY2(a, name);
        // The drive selector's name is "Drive" by design.
        if (widget != form.Drive)
            QVERIFY2(a->text(QAccessible::Name) != QLatin1String(name), name);
    }
    // The lists and the drive selector by what they hold (a drop-down list
    // whose name is the item it shows by its label).
    for (const auto& [widget, name] : QList<std::pair<QWidget*, QString>>{
             {form.GauList, "Gauges found"}, {form.Dir, "Folders"}, {form.Drive, "Drive"}}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
        QStringList names{a->text(QAccessible::Name)};
        // Adds the names of the widgets that label this one to its own name. One match among them
        // is enough; the joined text is for the failure message.
        for (const auto& [label, relation] : a->relations(QAccessible::Label))
            names << label->text(QAccessible::Name);
        QVERIFY2(names.contains(name), qPrintable(names.join(" | ")));
    }
    // Buttons and check boxes are read by their captions, without the "&".
    const QList<std::pair<QWidget*, QString>> captions = {
        {form.cmdScan, "Scan"},
        {form.cmdClean, "Clean"},
        {form.cmdFind, "Find"},
        {form.chkBackup, "Backup to"},
        {form.chkAllPanels, "Check all *.CFG files"}};
    for (const auto& [widget, caption] : captions)
        QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), caption);
    for (const char* name : {"mnuEdit", "Exit", "mnuScan", "mnuClean", "mnuFind", "About"})
        QVERIFY2(form.findChild<QAction*>(QLatin1String(name)), name);

    // Clean starts disabled, and the menu item follows the button.
    QVERIFY(!form.cmdClean->isEnabled());
    QVERIFY(!form.mnuClean->isEnabled());
    form.setCleanEnabled(true);
    QVERIFY(form.mnuClean->isEnabled());
    // Set on the button directly, not through the form: the menu item has to follow the button's
    // state whoever changes it.
    form.cmdClean->setEnabled(false);
    QVERIFY(!form.mnuClean->isEnabled());
    QVERIFY(form.chkBackup->isChecked());
    QVERIFY(form.chkAllPanels->isChecked());
    QVERIFY(form.allPanelsChecked());

    // The Windows face is missing on Linux: its metric stand-in is used.
    const QFontInfo bold(form.lblFS2002->font());
    QVERIFY(bold.bold());
    if (!QFontDatabase::families().contains(QStringLiteral("MS Sans Serif")) &&
        QFontDatabase::families().contains(QStringLiteral("Liberation Sans")))
        QCOMPARE(bold.family(), QStringLiteral("Liberation Sans"));
    // These are the colours for a light palette; statusColoursReadOnThePalette() covers dark ones.
    QCOMPARE(form.lblSpace->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(form.lblMsgBottom->palette().color(QPalette::WindowText), QColor(192, 0, 0));
}

// Every fixed caption, in the font the window really got, fits the box the
// design gives it; the two results of the folder check fit lblFS2002.
void MainWindowTest::captionsFitTheirControls() {
    AppSandbox box;
    MainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    for (const QString& text : {QStringLiteral("Please select your FS2002 directory"),
                                QStringLiteral("Flight Simulator 2002 found!"),
                                QStringLiteral("Invalid Flight Simulator 2002 directory")}) {
        // Wraps the text at the label's inner width. A single word wider than that makes the
        // result too wide, and too many lines make it too high, so both sides are compared.
        const QRect needed = form.lblFS2002->fontMetrics().boundingRect(
            form.lblFS2002->contentsRect(), Qt::TextWordWrap, text);
        QVERIFY2(needed.width() <= form.lblFS2002->width() &&
                     needed.height() <= form.lblFS2002->height(),
                 qPrintable(text));
    }
    for (QLabel* label : {form.Label2, form.Label3}) {
        // These two labels are measured as one line, without wrapping.
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(needed <= label->width(), qPrintable(label->text()));
        // right() is the last column inside the rectangle: a label at 500 that is 100 wide ends at
        // 599 and still fits a window 600 wide.
        QVERIFY2(label->geometry().right() < form.centralWidget()->width(),
                 qPrintable(label->text()));
    }
    for (QPushButton* button : {form.cmdScan, form.cmdClean, form.cmdFind}) {
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        // TextShowMnemonic leaves the "&" of the access key out of the measure, as it is drawn as
        // an underline and takes no width.
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        // The margin is needed on both sides of the text: 30 pixels of text with a margin of 6
        // need a button at least 42 wide. The height is held to a looser rule, with one margin in
        // all.
        QVERIFY2(text.width() + 2 * margin <= button->width(), qPrintable(button->text()));
        QVERIFY2(text.height() + margin <= button->height(), qPrintable(button->text()));
    }
    for (QCheckBox* check : {form.chkBackup, form.chkAllPanels}) {
        // The room taken before the caption starts: the box itself and the gap after it.
        const int indicator =
            check->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, check) +
            check->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, check);
        const int text = check->fontMetrics().size(Qt::TextShowMnemonic, check->text()).width();
        QVERIFY2(indicator + text <= check->width(), qPrintable(QStringLiteral("%1: %2 + %3 > %4")
                                                                    .arg(check->text())
                                                                    .arg(indicator)
                                                                    .arg(text)
                                                                    .arg(check->width())));
        QVERIFY2(check->fontMetrics().height() <= check->height(), qPrintable(check->text()));
        // initFrom() copies the widget's rectangle, state and font metrics, but not its caption,
        // which has to be set by hand. The style then answers in the check box's own coordinates,
        // the same that rect() uses.
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        const QRect indicatorRect =
            check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
        QVERIFY2(check->rect().contains(indicatorRect), qPrintable(check->text()));
    }

    // The backup switch's caption stands on the line of the folder beside it.
    QStyleOptionButton option;
    option.initFrom(form.chkBackup);
    option.text = form.chkBackup->text();
    const QRect caption = form.chkBackup->style()->subElementRect(QStyle::SE_CheckBoxContents,
                                                                  &option, form.chkBackup);
    // Each centre is first known in its own widget's coordinates; mapToParent() brings both into
    // those of the window's content, where their heights can be compared.
    const int captionMiddle = form.chkBackup->mapToParent(caption.center()).y();
    const int folderMiddle =
        form.lblBackupDir->mapToParent(form.lblBackupDir->contentsRect().center()).y();
    // One pixel is allowed because center() rounds to whole pixels when a height is even.
    QVERIFY2(qAbs(captionMiddle - folderMiddle) <= 1,
             qPrintable(QStringLiteral("%1 vs %2").arg(captionMiddle).arg(folderMiddle)));
    QCOMPARE(form.chkBackup->font(), form.lblBackupDir->font());
}

void MainWindowTest::folderCheckDrivesScanAndClean() {
    AppSandbox box;
    // The test moves from sim to other sim, then to plain and back to sim. The form is never asked
    // to check a folder: changing the folder in Dir is enough.
    makeSimulatorFolder(box, QStringLiteral("sim"));
    makeSimulatorFolder(box, QStringLiteral("other sim"));
    box.create({QStringLiteral("plain/")});
    MainForm form;
    form.addListItem(QStringLiteral("KEPT"));

    QVERIFY(form.Dir->setPath(box.path(QStringLiteral("sim"))));
    QCOMPARE(form.lblFS2002->text(), QStringLiteral("Flight Simulator 2002 found!"));
    QVERIFY(form.cmdScan->isEnabled() && form.mnuScan->isEnabled());

    // A valid folder leaves Clean as it was.
    form.cmdClean->setEnabled(true);
    // A second valid folder is needed here, because opening the same one again raises no change
    // and so would run no check.
    QVERIFY(form.Dir->setPath(box.path(QStringLiteral("other sim"))));
    QVERIFY(form.cmdClean->isEnabled());

    QVERIFY(form.Dir->setPath(box.path(QStringLiteral("plain"))));
    QCOMPARE(form.lblFS2002->text(), QStringLiteral("Invalid Flight Simulator 2002 directory"));
    QVERIFY(!form.cmdScan->isEnabled() && !form.mnuScan->isEnabled());
    QVERIFY(!form.cmdClean->isEnabled() && !form.mnuClean->isEnabled());
    // Find does not depend on the folder: its button and menu item stay enabled when Scan and
    // Clean go off.
    QVERIFY(form.cmdFind->isEnabled() && form.mnuFind->isEnabled());

    QVERIFY(form.Dir->setPath(box.path(QStringLiteral("sim"))));
    QVERIFY(form.cmdScan->isEnabled() && form.mnuScan->isEnabled());
    // Going back to a valid folder brings back Scan alone. Clean stays off until something enables
    // it again.
    QVERIFY(!form.cmdClean->isEnabled() && !form.mnuClean->isEnabled());
    QCOMPARE(form.GauList->count(), 1); // the check never touches the list
}

void MainWindowTest::menuItemRunsWhileItsButtonIsDisabled() {
    AppSandbox box;
    MainForm form;
    recordCommands(form);
    QVERIFY(!form.cmdClean->isEnabled());
    form.mnuClean->trigger(); // disabled with its button
    // The items for Scan and Find do not follow their buttons as the one for Clean does, so they
    // still run. Code that must block one of them has to switch the item off as well, as the
    // folder check does for Scan.
    form.cmdScan->setEnabled(false);
    form.cmdFind->setEnabled(false);
    form.mnuScan->trigger();
    form.mnuFind->trigger();
    form.mnuEdit->trigger();
    // No "clean" in the list: triggering a disabled action does nothing.
    QCOMPARE(records(), (QStringList{"scan", "find", "edit"}));

    form.setCleanEnabled(true);
    form.mnuClean->trigger();
    commands::CommandRunner::of(form).onClean = nullptr; // not wired: nothing happens
    form.mnuClean->trigger();
    QCOMPARE(records(), (QStringList{"scan", "find", "edit", "clean"}));
}

void MainWindowTest::accessKeys_data() {
    QTest::addColumn<QString>("keys");     // Alt+letter, then letters in the open menu
    QTest::addColumn<QString>("expected"); // what ran

    QTest::newRow("Alt+B backup box") << "B"
                                      << "backup off";
    QTest::newRow("Alt+S Scan") << "S"
                                << "scan";
    QTest::newRow("Alt+C Clean") << "C"
                                 << "clean";
    // File and Find share the letter F. With Alt it must go to the menu bar; Find is reached by F
    // once the menu of Alt+G is open.
    QTest::newRow("Alt+F opens the File menu, not Find") << "F"
                                                         << "menu File";
    QTest::newRow("Alt+F, E Exit") << "FE"
                                   << "closed";
    QTest::newRow("Alt+G, S Scan") << "GS"
                                   << "scan";
    QTest::newRow("Alt+G, C Clean") << "GC"
                                    << "clean";
    QTest::newRow("Alt+G, F Find") << "GF"
                                   << "find";
    QTest::newRow("Alt+H, A About") << "HA"
                                    << "dialog About Brimstow";
}

void MainWindowTest::accessKeys() {
    QFETCH(QString, keys);
    QFETCH(QString, expected);

    AppSandbox box;
    MainForm form;
    recordCommands(form);
    // Clean starts disabled, and neither its access key nor its menu item would run anything in
    // that state.
    form.cmdClean->setEnabled(true);
    // The box starts checked, so its first toggle records "backup off".
    connect(form.chkBackup, &QCheckBox::toggled, &form, [](bool on) {
        records() << (on ? QStringLiteral("backup on") : QStringLiteral("backup off"));
    });
    // Receives the dialog in place of its modal loop, which would block the test. Recording the
    // title is enough to tell which dialog was asked for.
    platform::ui::setDialogHandler([](QDialog* dialog) {
        records() << QStringLiteral("dialog ") + dialog->windowTitle();
        return 0;
    });
    form.show();
    // Access keys work only in the active window, hence the activation and the wait for it before
    // a key is sent.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    auto letter = [&keys](qsizetype i) {
        // Qt numbers its letter keys in a row from Key_A, so the distance from "A" gives the key:
        // "G" is 6 further on and becomes Key_G. The data must hold capital letters only.
        return Qt::Key(Qt::Key_A + (keys.at(i).unicode() - u'A'));
    };
    QTest::keyClick(&form, letter(0), Qt::AltModifier);
    for (qsizetype i = 1; i < keys.size(); ++i) {
        // The first key has opened a menu, and the letters after it go to that popup without Alt.
        // It is looked up for each letter, and a missing one fails the test before a key is sent
        // to null.
        QWidget* popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        QTest::keyClick(popup, letter(i));
    }

    // The expected text picks the check: an open menu with nothing run, a closed window, or
    // exactly one recorded entry.
    if (expected == QLatin1String("menu File")) {
        QTRY_COMPARE(QApplication::activePopupWidget(), form.File);
        QTest::qWait(200); // a button's access key would click after its animation
        QVERIFY(records().isEmpty());
    } else if (expected == QLatin1String("closed")) {
        QTRY_VERIFY(!form.isVisible());
    } else {
        // Waits, because a button reached by its access key clicks only after a short animation.
        // The whole list is compared, so a second command run by the same key would fail too.
        QTRY_COMPARE(records(), QStringList{expected});
    }
}

void MainWindowTest::commandsDoNotNest() {
    AppSandbox box;
    MainForm form;
    recordCommands(form);
    // Takes the place of the recording hook, because this one must itself try to start further
    // commands from inside a running one.
    commands::CommandRunner::of(form).onScan = [&form] {
        records() << QStringLiteral("scan");
        QVERIFY(form.commandRunning());
        // A click during a yield of the running command does nothing.
        form.cmdFind->click();
        form.mnuClean->trigger();
        // Asks the runner for the very hook that is running. It has to refuse: if it nested, the
        // hook would call itself without end. A single "scan" in the list proves the refusal.
        commands::CommandRunner::of(form).run(commands::CommandRunner::of(form).onScan);
    };
    form.cmdScan->click();
    QCOMPARE(records(), QStringList{"scan"});
    QVERIFY(!form.commandRunning());
    // The refusal must end with the command: the same click that did nothing before now runs.
    form.cmdFind->click();
    QCOMPARE(records(), (QStringList{"scan", "find"}));
}

void MainWindowTest::errorIsShownAndTheWindowWaitsAgain() {
    AppSandbox box;
    MainForm form;
    QString shown;
    // A value the test never passes on, so it can tell whether the exit handler was called at all.
    int exitCode = -1;
    platform::ui::setMessageHandler([&shown](const platform::ui::Message& m) {
        shown = m.text;
        return platform::ui::Answer::Ok;
    });
    platform::ui::setExitHandler([&exitCode](int code) { exitCode = code; });
    int finds = 0;
    commands::CommandRunner::of(form).onFind = [&finds] {
        // Only the first call throws; the second returns normally and shows that the runner is
        // usable after an error.
        if (++finds == 1)
            throw platform::Error::withReason(13, QStringLiteral("Cannot read"),
                                              QStringLiteral("/x"),
                                              QStringLiteral("Permission denied"));
    };
    form.cmdFind->click();
    // The message is built from four parts: the command that stopped, what failed, the path in
    // native form, and the system's reason with its number in brackets.
    QCOMPARE(shown, "Find stopped.\nCannot read\n" + QDir::toNativeSeparators("/x") +
                        "\nPermission denied (error 13)");
    // Still the starting value: an error ends the command, not the program.
    QCOMPARE(exitCode, -1);
    QVERIFY(!form.commandRunning());
    // The next request runs as any other.
    form.cmdFind->click();
    QCOMPARE(finds, 2);
}

void MainWindowTest::closingWhileACommandRunsStopsItAtItsNextYield() {
    AppSandbox box;
    MainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    bool stopSeen = false;
    bool reachedEnd = false;
    commands::CommandRunner::of(form).onScan = [&] {
        // Nothing has asked for a stop yet, so yield() returns false and the command may go on.
        QVERIFY(!form.yield());
        // While a command runs, Exit just records the wish to stop. The window stays open, since
        // the hook that is still working uses the form.
        form.Exit->trigger(); // Exit while the command works
        QVERIFY(form.isVisible());
        // The next yield() returns true. It does not end the command by itself: the command has to
        // leave, here by throwing Stopped, which the runner catches, so that click() below returns
        // normally.
        stopSeen = form.yield();
        if (stopSeen)
            throw GauModule::Stopped{};
        reachedEnd = true;
    };
    form.cmdScan->click();
    QVERIFY(stopSeen);
    QVERIFY(!reachedEnd);
    // The order is stop request, end of the command, closed window. Once click() has returned, all
    // three are done.
    QVERIFY(platform::stopRequested());
    QVERIFY(!form.isVisible());
    QVERIFY(!form.commandRunning());

    // With no command running, Exit closes at once.
    platform::resetStopForTesting();
    // The stop flag belongs to the whole process and not to one form, so it is reset before this
    // second form; otherwise the last check would see the first form's request.
    MainForm idle;
    idle.show();
    QVERIFY(QTest::qWaitForWindowExposed(&idle));
    idle.Exit->trigger();
    QVERIFY(!idle.isVisible());
    // An idle window closes directly and leaves no stop request behind.
    QVERIFY(!platform::stopRequested());
}

void MainWindowTest::gaugeListRaisesItemCheckOnEveryChange() {
    AppSandbox box;
    MainForm form;
    QList<int> checks;
    commands::CommandRunner::of(form).onGauListItemCheck = [&checks](int index) {
        checks << index;
    };
    for (const char* name : {"ALPHA", "BETA", "GAMMA"})
        form.addListItem(QLatin1String(name));
    QCOMPARE(form.listCount(), 3);
    QVERIFY(checks.isEmpty()); // adding is no check change

    form.setListItemChecked(1, true);
    // The second call sets the mark the row already has. The event reports changes, so the list
    // holds row 1 once.
    form.setListItemChecked(1, true); // no change, no event
    QCOMPARE(checks, QList<int>{1});
    QVERIFY(form.GauList->isChecked(1));

    // The space bar, as a user's click, toggles the mark and raises the event.
    form.GauList->setCurrentRow(2);
    // The key acts on the current row, which is why row 2 is selected first.
    QTest::keyClick(form.GauList, Qt::Key_Space);
    QVERIFY(form.GauList->isChecked(2));
    QCOMPARE(checks, (QList<int>{1, 2}));

    // While a command runs (the list fill), the marks change without it.
    commands::CommandRunner::of(form).onScan = [&form] { form.setListItemChecked(0, true); };
    form.cmdScan->click();
    QVERIFY(form.GauList->isChecked(0));
    // Row 0 is marked now, but the list of events has not grown: the runner raises no item check
    // while a command is running.
    QCOMPARE(checks, (QList<int>{1, 2}));

    form.setListItemChecked(2, false);
    // Taking a mark away counts as a change too, so row 2 appears a second time.
    QCOMPARE(checks, (QList<int>{1, 2, 2}));
    form.hideList();
    // isHidden() tells whether the list itself was hidden. isVisible() would be false in any case,
    // as this form is never shown.
    QVERIFY(form.GauList->isHidden());
    form.showList();
    form.clearList();
    QCOMPARE(form.listCount(), 0);
}

// The list sizes its rows from one row's layout and the widths of each
// name's characters: never narrower than the style lays a name out (it would
// be cut short), as high as the style makes a row, and anew when the font
// changes.
void MainWindowTest::gaugeRowsAreAsWideAsTheirNames() {
    AppSandbox box;
    MainForm form;
    // The names cover what makes a sum of character widths differ from a laid-out text: kerned
    // pairs such as AV and TA, very narrow and very wide letters, a combining accent, Chinese
    // characters and an empty name.
    const QStringList names{QStringLiteral("CESSNA"),
                            QStringLiteral("A_REALLY_LONG_GAUGE_FILE_NAME_FOR_THE_MOVING_MAP"),
                            QStringLiteral("AVAWAYTAVAWAYTA"),
                            QStringLiteral("iiiiiiii"),
                            QStringLiteral("WWWWWWWW"),
                            QString(40, QLatin1Char('W')),
                            QString(40, QLatin1Char('m')),
                            QStringLiteral("Wf"),
                            QStringLiteral("TAIL_J"),
                            QStringLiteral("R\u00e9gulateur"),
                            QStringLiteral("e\u0301cran"),
                            QStringLiteral("\u8a08\u5668"),
                            QString()};
    for (const QString& name : names)
        form.addListItem(name);
    GaugeList* list = form.GauList;
    // Qt's plain delegate serves as the measure: it lays out each name in full, where the list's
    // own delegate works from stored widths.
    const QStyledItemDelegate laidOut;
    // 0 keeps the font the window gave the list. The round at 20 points changes the font after the
    // rows have been measured, so widths kept from the first round would be too small.
    for (const int points : {0, 20}) {
        if (points > 0)
            list->setFont(QFont(list->font().family(), points));
        QStyleOptionViewItem option;
        option.initFrom(list);
        // initFrom() does not fill in the fields for the item's font and widget, so both are set
        // here; without them the two delegates could measure in another font or style.
        option.font = list->font();
        option.widget = list;
        for (int row = 0; row < names.size(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            const QSize style = laidOut.sizeHint(option, index);
            const QSize given = list->itemDelegate()->sizeHint(option, index);
            const QString what = QStringLiteral("%1 at %2 pt: %3x%4, laid out %5x%6")
                                     .arg(names[row])
                                     .arg(option.font.pointSize())
                                     .arg(given.width())
                                     .arg(given.height())
                                     .arg(style.width())
                                     .arg(style.height());
            QVERIFY2(given.height() == style.height(), qPrintable(what));
            // With the check after it this leaves a narrow band: CESSNA, with 6 letters, may be up
            // to 2 * 6 + 1 = 13 pixels wider than its layout, and an empty name 1 pixel.
            QVERIFY2(given.width() >= style.width(), qPrintable(what));
            // Kerning narrows a name by a pixel or two a pair at most.
            QVERIFY2(given.width() <= style.width() + 2 * names[row].size() + 1, qPrintable(what));
        }
    }
}

// A fill hides the list: its rows reach the view (and a screen reader) in
// one insertion when it is shown again, each with the mark it was given, and
// the marks raise the item-check event as they are set.
void MainWindowTest::hiddenListTakesItsFillAtOnce() {
    AppSandbox box;
    MainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QList<int> checks;
    commands::CommandRunner::of(form).onGauListItemCheck = [&checks](int index) {
        checks << index;
    };
    // Counts insertions, not rows: three rows put in together raise the signal once.
    QSignalSpy inserted(form.GauList->model(), &QAbstractItemModel::rowsInserted);
    form.addListItem(QStringLiteral("SHOWN"));
    // The list is visible here, so a single new row goes into the model at once.
    QCOMPARE(inserted.count(), 1);

    form.hideList();
    form.clearList();
    for (const char* name : {"ALPHA", "BETA", "GAMMA"})
        form.addListItem(QLatin1String(name));
    // Marks and files are given by row number while the rows are still waiting. The form has to
    // keep them for the rows, and its count and texts already answer for rows the view does not
    // know yet.
    form.setListItemChecked(1, true);
    form.setListItemFile(2, QStringLiteral("/gauges/Gamma.gau"));
    QCOMPARE(checks, QList<int>{1});
    QCOMPARE(form.listCount(), 3);
    QCOMPARE(form.GauList->text(2), QStringLiteral("GAMMA"));
    // Still the one from "SHOWN": nothing has reached the model since the list was hidden.
    QCOMPARE(inserted.count(), 1);

    form.showList();
    QCOMPARE(inserted.count(), 2);
    // From here the model is read directly, past the form's own methods, to show what the view and
    // a screen reader get.
    QAbstractItemModel* model = form.GauList->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("GAMMA"));
    QCOMPARE(form.listItemFile(2), QStringLiteral("/gauges/Gamma.gau"));
    form.addListItem(QStringLiteral("DELTA")); // shown: at once
    QCOMPARE(inserted.count(), 3);
    QCOMPARE(model->rowCount(), 4);

    // A click on a row's check box marks it, as a user's click always did.
    GaugeList* list = form.GauList;
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualRect(model->index(2, 0));
    // Without this flag the style lays the row out with no check box and gives no usable rectangle
    // for it. The row's rectangle is in viewport coordinates, so the click goes to the viewport.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect checkBox =
        list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, checkBox.center());
    QVERIFY(list->isChecked(2));
    QCOMPARE(checks, (QList<int>{1, 2}));
}

void MainWindowTest::throttledLabelsShowTheLastText() {
    // The window's clock stands still unless the test moves it.
    qint64 now = 1000;
    // Captures "now" by reference, so this clock must be removed before the test ends. It is set
    // before the form is made, and from then on time moves only where the test adds to it.
    MainForm::setPaintClockForTesting([&now] { return now; });
    AppSandbox box;
    MainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    int paints = 0;
    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* c) : count(c) {}
        // Returns false so that the label still gets the event and paints itself; the filter just
        // counts.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter(&paints);
    // Installed once the window is on screen, so the paints of its first showing are not counted.
    form.lblMsg->installEventFilter(&counter);

    // 2000 texts within one interval: the first is painted, the rest wait;
    // one more interval later the next text is painted at once.
    for (int i = 1; i <= 2000; ++i) {
        form.setMsg(QStringLiteral("Checking GAUGE%1").arg(i));
        form.setMsgBottom(QStringLiteral("%1 / 2000").arg(i));
    }
    // No event loop has run since the first setMsg(), so this one paint was made inside that call.
    // The other 1999 texts are held back, and the label still returns the first one.
    QCOMPARE(paints, 1);
    QCOMPARE(form.lblMsg->text(), QStringLiteral("Checking GAUGE1"));
    // Moves the clock from 1000 to 1015, which is enough for the next text to count as due.
    now += 15;
    form.setMsg(QStringLiteral("Checking GAUGE2001"));
    QCOMPARE(paints, 2);
    QCOMPARE(form.lblMsg->text(), QStringLiteral("Checking GAUGE2001"));
    form.setMsg(QStringLiteral("Checking GAUGE2000"));
    // The clock has not moved since the last paint, so the text before this is waiting. flush()
    // shows what is pending in both labels without regard to the interval; the bottom label gets
    // its last text from the loop.
    form.flush();
    QCOMPARE(paints, 3);
    QCOMPARE(form.lblMsg->text(), QStringLiteral("Checking GAUGE2000"));
    QCOMPARE(form.lblMsgBottom->text(), QStringLiteral("2000 / 2000"));
    MainForm::setPaintClockForTesting(nullptr);

    // What is pending reaches the screen at the next turn of the event loop.
    form.setMsg(QStringLiteral("first"));
    form.setMsg(QStringLiteral("second"));
    // QTRY_COMPARE runs the event loop while it waits, which is what brings the pending "second"
    // to the screen without a flush.
    QTRY_COMPARE(form.lblMsg->text(), QStringLiteral("second"));

    // The space label is not throttled: its text can be read back at once.
    form.setSpace(QStringLiteral("1.5 MB"));
    QCOMPARE(form.lblSpace->text(), QStringLiteral("1.5 MB"));
}

void MainWindowTest::carriageReturnShowsAsALineBreak() {
    StatusLabel label;
    label.setWordWrap(true);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A fixed size makes the three pictures equally large, so they differ only in how the text is
    // laid out.
    label.resize(300, 50);

    const QString cr = QStringLiteral("Searching for panels...\r/sim/AIRCRAFT");
    label.setText(cr);
    // The break is made for display only; a caller that reads the text back gets the carriage
    // return it set.
    QCOMPARE(label.text(), cr); // kept as set
    const QImage withCr = label.grab().toImage();
    label.setText(QStringLiteral("Searching for panels...\n/sim/AIRCRAFT"));
    const QImage withLf = label.grab().toImage();
    label.setText(QStringLiteral("Searching for panels... /sim/AIRCRAFT"));
    const QImage oneLine = label.grab().toImage();

    QCOMPARE(withCr, withLf);
    // The counter-check: a text with a blank at that place gives another picture, so the equality
    // above is not just two pictures without visible text.
    QVERIFY(withCr != oneLine);
    // "\r\n" becomes one line break, not two, and a lone "\r" becomes one as well.
    QCOMPARE(StatusLabel::displayText(QStringLiteral("a\r\nb\rc")), QStringLiteral("a\nb\nc"));
}

void MainWindowTest::statusColoursReadOnThePalette_data() {
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("base");
    QTest::newRow("light grey") << QColor(239, 239, 239) << QColor(255, 255, 255);
    QTest::newRow("Windows grey") << QColor(212, 208, 200) << QColor(255, 255, 255);
    QTest::newRow("dark grey") << QColor(53, 53, 53) << QColor(35, 35, 35);
    QTest::newRow("black") << QColor(0, 0, 0) << QColor(20, 20, 20);
    QTest::newRow("dark blue-grey") << QColor(49, 54, 59) << QColor(35, 38, 41);
    QTest::newRow("just dark") << QColor(100, 100, 100) << QColor(80, 80, 80);
    // Still counts as dark, as its lightness of 120 is below 128. By the usual WCAG formula white
    // reaches a contrast of only about 4.4 on this grey and black about 4.8, so here a readable
    // text has to be darker than the window.
    QTest::newRow("mid grey, too light for light text")
        << QColor(120, 120, 120) << QColor(100, 100, 100);
}

// A light palette keeps the window's own blue, dark red and white frame and
// the About window's black; a dark one gets the same hues, readable against
// the window, and its base colour for the frame. A palette changed while the
// main window is open counts.
void MainWindowTest::statusColoursReadOnThePalette() {
    QFETCH(QColor, window);
    QFETCH(QColor, base);
    AppSandbox box;
    MainForm form;
    QPalette palette = form.palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Base, base);
    // Set after the form was built, so the labels must take their colours anew when the palette
    // changes, not just once at the start.
    form.setPalette(palette);
    const QPalette before = QApplication::palette();
    // The About window has no parent and takes its palette from the application. The old palette
    // is put back right after it is made, before a failed check can leave the test and pass the
    // change on to the next one.
    QApplication::setPalette(palette);
    frmAbout about;
    QApplication::setPalette(before);

    const bool dark = window.lightness() < 128;
    struct Case {
        QWidget* widget;
        QColor design;
    };
    for (const Case& c :
         {Case{form.lblSpace, QColor(0, 0, 255)}, Case{form.lblMsgBottom, QColor(192, 0, 0)},
          Case{about.lblTitle, QColor(0, 0, 0)}, Case{about.Label1, QColor(0, 0, 0)}}) {
        const QColor shown = c.widget->palette().color(QPalette::WindowText);
        const QString what = c.widget->objectName() + QStringLiteral(" ") + shown.name();
        QCOMPARE(c.widget->palette().color(QPalette::Window), window);
        if (!dark) {
            QCOMPARE(shown, c.design);
            continue;
        }
        // Black has no hue, which Qt gives as -1, so the About labels must stay without colour,
        // while blue and dark red may change in lightness only.
        QCOMPARE(shown.hslHue(), c.design.hslHue());
        // 4.5 to 1 is the least contrast WCAG asks for text of normal size.
        QVERIFY2(app::contrastRatio(shown, window) >= 4.5, qPrintable(what));
    }
    QCOMPARE(form.Shape1->palette().color(QPalette::WindowText),
             dark ? base : QColor(255, 255, 255));
}

void MainWindowTest::aboutCloses_data() {
    QTest::addColumn<int>("key"); // 0: a click on OK
    QTest::newRow("OK") << 0;
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void MainWindowTest::aboutCloses() {
    QFETCH(int, key);
    AppSandbox box;
    MainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The results are kept in flags and checked after the dialog is done: inside the handler,
    // which returns an int, the bare return in QVERIFY would not fit.
    bool shown = false;
    bool closed = false;
    bool readOnly = false;
    // Does the work of the modal loop itself: it shows the dialog, presses the key or the button,
    // and returns the dialog's result to the code that asked for it.
    platform::ui::setDialogHandler([&](QDialog* dialog) {
        auto* about = qobject_cast<frmAbout*>(dialog);
        // For any other dialog the flags stay false, so the checks after the trigger fail.
        if (!about)
            return -1;
        about->show();
        shown = QTest::qWaitForWindowExposed(about) && about->windowTitle() == "About Brimstow";
        readOnly = !about->Text1->text().isEmpty() && about->Text1->isReadOnly() &&
                   about->Text2->isReadOnly() && !about->Text1->hasFrame();
        if (key == 0)
            about->cmdOK->click();
        else
            QTest::keyClick(about, Qt::Key(key));
        // Read before the handler returns, so it is the click or the key that closed the window
        // and not the code that opened it.
        closed = !about->isVisible();
        return about->result();
    });
    form.About->trigger();
    QVERIFY(shown);
    QVERIFY(readOnly);
    QVERIFY(closed);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// Makes the QApplication and runs the slots in the order they are declared; a new test needs just
// its slot there, plus one ending in _data if it takes rows.
QTEST_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"
