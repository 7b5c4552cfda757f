/*
 * Drives the folder list and the drive selector through setPath(), setDrive(), key presses and
 * mouse clicks, over folder trees made on disk. A test makes an AppSandbox, fills it with
 * create(), and compares what the widgets report with the paths box.path() gives. Drive letters
 * are mapped with addDrive() before the widget or form that shows them is made. QSignalSpy objects
 * are attached after the opening steps, so their counts cover just the actions under test.
 */
#include "AppSandbox.h"

#include "app/DriveSelector.h"
#include "app/FolderList.h"
#include "app/MainForm.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

class FolderPickerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { isolateFromUserFiles(home_); }

    void listShowsAncestorsThenSubfolders();
#ifndef _WIN32 // drives of a Wine prefix
    void listStartsAtTheRootOfTheDriveHoldingTheFolder_data();
    void listStartsAtTheRootOfTheDriveHoldingTheFolder();
#endif
    void focusedRowIsMarked();
    void setPathMatchesCaseBlindAndKeepsTheFolderOnFailure();
    void changedRunsOnlyWhenTheFolderChanges();
    void enterAndDoubleClickOpenAFolder();
#ifndef _WIN32
    void driveSelectorStartsOnTheCurrentDriveAndMovesTheList();
#endif

private:
    // A member, because QTemporaryDir removes its folder when it is destroyed and the tests need
    // it until the last one has run.
    QTemporaryDir home_;
};

namespace {
// Reads the path stored with each row rather than its caption, in display order, so comparing the
// result also catches a missing, extra or misplaced row.
QStringList folders(const FolderList& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << FolderList::folderOfItem(list.item(i));
    return out;
}
} // namespace

// "alpha" before "Beta" shows that the subfolders are sorted without regard to case: by character
// code "B" would come first. The file and the hidden folder must not appear, which the comparison
// of the whole list checks.
void FolderPickerTest::listShowsAncestorsThenSubfolders() {
    AppSandbox box;
    box.create({"top/mid/Beta/", "top/mid/alpha/", "top/mid/file.txt", "top/mid/.hidden/"});
    FolderList list;
    QVERIFY(list.setPath(box.path("top/mid")));

    // Every folder up to the root, which is its own parent ("/", "C:/").
    QStringList expected;
    // The walk climbs from the open folder, and prepending turns it top-down: /t/top/mid gives
    // "/", "/t", "/t/top", "/t/top/mid". The end is tested after the prepend so that the root gets
    // its row too.
    for (QString walk = box.path("top/mid");; walk = QFileInfo(walk).path()) {
        expected.prepend(QDir::toNativeSeparators(walk));
        if (QFileInfo(walk).path() == walk)
            break;
    }
    expected << box.path("top/mid/alpha") << box.path("top/mid/Beta");
    QCOMPARE(folders(list), expected);
    // The open folder's row is the current one; its caption is just the last part of the path,
    // while the item keeps the full path.
    QCOMPARE(FolderList::folderOfItem(list.currentItem()), box.path("top/mid"));
    QCOMPARE(list.currentItem()->text(), QStringLiteral("mid"));
}

#ifndef _WIN32
void FolderPickerTest::listStartsAtTheRootOfTheDriveHoldingTheFolder_data() {
    QTest::addColumn<QString>("folder");   // below the sandbox
    QTest::addColumn<QString>("top");      // the first entry's text
    QTest::addColumn<QString>("topPath");  // its folder, below the sandbox; "/" for the root
    QTest::addColumn<QStringList>("rows"); // the entries below it, down to the open folder

    QTest::newRow("simulator on C:")
        << "prefix/drive_c/Program Files/Microsoft Games/FS2002"
        << "C:\\"
        << "prefix/drive_c" << QStringList{"Program Files", "Microsoft Games", "FS2002"};
    QTest::newRow("root of C:") << "prefix/drive_c"
                                << "C:\\"
                                << "prefix/drive_c" << QStringList{};
    QTest::newRow("drive outside the prefix") << "elsewhere/d/Backups"
                                              << "D:\\"
                                              << "elsewhere/d" << QStringList{"Backups"};
    QTest::newRow("drive inside C:, the longer target")
        << "prefix/drive_c/mnt/cdrom/SETUP"
        << "E:\\"
        << "prefix/drive_c/mnt/cdrom" << QStringList{"SETUP"};
    // "prefix/drive_cx" begins with the text "prefix/drive_c" but is not inside it. A plain
    // comparison of beginnings would put it on C:; the match has to end at a separator.
    QTest::newRow("name that only begins like drive_c") << "prefix/drive_cx"
                                                        << "/"
                                                        << "/" << QStringList{};
}

// On Linux the list begins at the drive of the Wine prefix that holds the
// folder, labelled as the drive, not at the host's root.
void FolderPickerTest::listStartsAtTheRootOfTheDriveHoldingTheFolder() {
    QFETCH(QString, folder);
    QFETCH(QString, top);
    QFETCH(QString, topPath);
    QFETCH(QStringList, rows);
    AppSandbox box;
    box.create({"prefix/drive_c/Program Files/Microsoft Games/FS2002/Aircraft/",
                "prefix/drive_c/mnt/cdrom/SETUP/", "prefix/drive_cx/", "elsewhere/d/Backups/"});
    box.addDrive(QStringLiteral("d:"), box.path("elsewhere/d"));
    box.addDrive(QStringLiteral("e:"), box.path("prefix/drive_c/mnt/cdrom"));

    FolderList list;
    QVERIFY(list.setPath(box.path(folder)));
    QCOMPARE(list.path(), box.path(folder)); // the native path, whatever the label
    // Guards the item() calls below, which give null past the end: with three rows, items 0 to 3
    // are read, so at least four must exist.
    QVERIFY(list.count() > rows.size());
    QCOMPARE(list.item(0)->text(), top);
    QCOMPARE(FolderList::folderOfItem(list.item(0)),
             topPath == "/" ? QStringLiteral("/") : box.path(topPath));
    // Under "/" the rows in between depend on where the temporary folder lies, so that case checks
    // the top entry alone.
    if (topPath != "/") {
        QStringList shown;
        for (int i = 1; i <= rows.size(); ++i)
            shown << list.item(i)->text();
        QCOMPARE(shown, rows);
        // The drive is row 0, so the open folder's row equals the number of rows below the drive:
        // FS2002 is row 3, after Program Files and Microsoft Games.
        QCOMPARE(list.currentRow(), rows.size());
    }

    // The top entry opens the drive's root.
    QVERIFY(list.setPath(FolderList::folderOfItem(list.item(0))));
    QCOMPARE(list.item(0)->text(), top);
    QCOMPARE(list.currentRow(), 0);
}

#endif

// Tab into the list marks the open folder's row, which is highlighted
// whether the list has the focus or not.
void FolderPickerTest::focusedRowIsMarked() {
    AppSandbox box;
    box.create({"base/child/"});
    QWidget window;
    // Made before the list, so it comes first in the tab order and one Tab moves on to the list.
    // Both belong to the window, which deletes them.
    auto* before = new QPushButton(QStringLiteral("before"), &window);
    auto* list = new FolderList(&window);
    list->setGeometry(0, 30, 300, 200);
    QVERIFY(list->setPath(box.path("base")));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    before->setFocus();

    const QRect row = list->visualItemRect(list->currentItem());
    const QColor mark = list->palette().color(QPalette::HighlightedText);
    // Counts the pixels in the mark's colour along the top edge of the current row. The row's
    // rectangle is in viewport coordinates, hence the picture of the viewport.
    auto marked = [&] {
        const QImage image = list->viewport()->grab().toImage();
        int count = 0;
        for (int x = row.left(); x <= row.right(); ++x) {
            if (QColor(image.pixel(x, row.top())) == mark)
                ++count;
        }
        return count;
    };
    const int unfocused = marked(); // the indent's background may have the colour
    QTest::keyClick(before, Qt::Key_Tab);
    QVERIFY(list->hasFocus());
    // Compares the gain and not the total: in a row 280 pixels wide, Tab must add more than 70
    // pixels of the mark's colour.
    QVERIFY2(marked() - unfocused > row.width() / 4,
             qPrintable(QStringLiteral("%1 -> %2").arg(unfocused).arg(marked())));
}

void FolderPickerTest::setPathMatchesCaseBlindAndKeepsTheFolderOnFailure() {
    AppSandbox box;
    box.create({"Program Files/FS2002/", "a-file"});
    FolderList list;
    QVERIFY(list.setPath(box.path("PROGRAM FILES/fs2002/")));
    QCOMPARE(list.path(), box.path("Program Files/FS2002")); // spelling on disk, no separator
    // A path given with "/" comes back native, in one spelling.
    QVERIFY(list.setPath(QDir::fromNativeSeparators(box.path("program files/FS2002"))));
    QCOMPARE(list.path(), box.path("Program Files/FS2002"));
    // Attached after two successful moves, so it counts what the three failures raise: a missing
    // folder, a file and an empty path.
    QSignalSpy changed(&list, &FolderList::changed);
    QVERIFY(!list.setPath(box.path("Program Files/Nowhere")));
    QVERIFY(!list.setPath(box.path("a-file")));
    QVERIFY(!list.setPath(QString()));
    QCOMPARE(list.path(), box.path("Program Files/FS2002"));
    QCOMPARE(changed.count(), 0);
#ifdef _WIN32
    const QString root = QStringLiteral("C:\\");
#else
    const QString root = QStringLiteral("/");
#endif
    // A root keeps its separator, although setPath() drops a trailing one from other folders.
    QVERIFY(list.setPath(root));
    QCOMPARE(list.path(), root);
}

void FolderPickerTest::changedRunsOnlyWhenTheFolderChanges() {
    AppSandbox box;
    box.create({"one/", "two/"});
    FolderList list;
    QVERIFY(list.setPath(box.path("one")));
    QSignalSpy changed(&list, &FolderList::changed);
    // Opening the folder that is already open succeeds, yet it raises no signal.
    QVERIFY(list.setPath(box.path("one")));
    QCOMPARE(changed.count(), 0);
    QVERIFY(list.setPath(box.path("two")));
    QCOMPARE(changed.count(), 1);
}

void FolderPickerTest::enterAndDoubleClickOpenAFolder() {
    AppSandbox box;
    box.create({"base/child/grandchild/"});
    FolderList list;
    list.resize(300, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QVERIFY(list.setPath(box.path("base")));
    QSignalSpy changed(&list, &FolderList::changed);

    QTest::keyClick(&list, Qt::Key_Down); // the first subfolder
    QCOMPARE(FolderList::folderOfItem(list.currentItem()), box.path("base/child"));
    QCOMPARE(list.path(), box.path("base")); // moving the cursor opens nothing
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(list.path(), box.path("base/child"));

    // Double-click on an ancestor goes back up.
    QListWidgetItem* parent = list.item(list.currentRow() - 1);
    // Rows run from the top down, so the row above the current one is its parent. The point stays
    // good for the double-click because the single click before it opens nothing.
    const QPoint at = list.visualItemRect(parent).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at); // a double-click starts so
    QCOMPARE(list.path(), box.path("base/child"));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(list.path(), box.path("base"));
    // One for Return into the child, one for the double-click back to base.
    QCOMPARE(changed.count(), 2);
}

#ifndef _WIN32
void FolderPickerTest::driveSelectorStartsOnTheCurrentDriveAndMovesTheList() {
    AppSandbox box;
    box.create({"prefix/drive_c/Users/", "drive_d/"});
    box.addDrive(QStringLiteral("d:"), box.path("drive_d"));
    // Must come before the form is made, which takes its first drive from the working directory:
    // Users lies below drive_c, so C: is selected.
    QDir::setCurrent(box.path("prefix/drive_c/Users"));

    MainForm form;
    QCOMPARE(form.Drive->drive(), QStringLiteral("C:"));
    QStringList names;
    for (int i = 0; i < form.Drive->count(); ++i)
        names << form.Drive->itemText(i);
    QVERIFY2(names.contains("C:") && names.contains("D:") && names.contains("/"),
             qPrintable(names.join(',')));

    QSignalSpy changed(form.Drive, &DriveSelector::changed);
    // The letter is taken in either case and reported in upper case. The folder list and the
    // status label follow with no further call.
    form.Drive->setDrive(QStringLiteral("d:"));
    QCOMPARE(form.Drive->drive(), QStringLiteral("D:"));
    QCOMPARE(form.Dir->path(), box.path("drive_d"));
    QCOMPARE(form.lblFS2002->text(), QStringLiteral("Invalid Flight Simulator 2002 directory"));
    form.Drive->setDrive(QStringLiteral("D:"));
    form.Drive->setDrive(QStringLiteral("Q:")); // unknown: nothing changes
    QCOMPARE(changed.count(), 1);
    QCOMPARE(form.Drive->drive(), QStringLiteral("D:"));
}
#endif

// The .moc file is included because the class with Q_OBJECT is declared in this source file and
// not in a header.
QTEST_MAIN(FolderPickerTest)
#include "tst_FolderPicker.moc"
