#include "AppSandbox.h"

#include "app/DriveSelector.h"
#include "app/FolderList.h"
#include "app/MainForm.h"

#include <QLabel>
#include <QSignalSpy>

class FolderPickerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { isolateFromUserFiles(home_); }

    void listShowsAncestorsThenSubfolders();
    void setPathMatchesCaseBlindAndKeepsTheFolderOnFailure();
    void changedRunsOnlyWhenTheFolderChanges();
    void enterAndDoubleClickOpenAFolder();
    void driveSelectorStartsOnTheCurrentDriveAndMovesTheList();

private:
    QTemporaryDir home_;
};

namespace {
QStringList folders(const FolderList& list) {
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << FolderList::folderOfItem(list.item(i));
    return out;
}
} // namespace

void FolderPickerTest::listShowsAncestorsThenSubfolders() {
    AppSandbox box;
    box.create({"top/mid/Beta/", "top/mid/alpha/", "top/mid/file.txt", "top/mid/.hidden/"});
    FolderList list;
    QVERIFY(list.setPath(box.path("top/mid")));

    QStringList expected;
    QString walk = box.path("top/mid");
    for (; walk != QLatin1String("/"); walk = QFileInfo(walk).path())
        expected.prepend(walk);
    expected.prepend(QStringLiteral("/"));
    expected << box.path("top/mid/alpha") << box.path("top/mid/Beta");
    QCOMPARE(folders(list), expected);
    QCOMPARE(FolderList::folderOfItem(list.currentItem()), box.path("top/mid"));
    QCOMPARE(list.currentItem()->text(), QStringLiteral("mid"));
}

void FolderPickerTest::setPathMatchesCaseBlindAndKeepsTheFolderOnFailure() {
    AppSandbox box;
    box.create({"Program Files/FS2002/", "a-file"});
    FolderList list;
    QVERIFY(list.setPath(box.path("PROGRAM FILES/fs2002/")));
    QCOMPARE(list.path(), box.path("Program Files/FS2002")); // spelling on disk, no separator
    QSignalSpy changed(&list, &FolderList::changed);
    QVERIFY(!list.setPath(box.path("Program Files/Nowhere")));
    QVERIFY(!list.setPath(box.path("a-file")));
    QVERIFY(!list.setPath(QString()));
    QCOMPARE(list.path(), box.path("Program Files/FS2002"));
    QCOMPARE(changed.count(), 0);
    QVERIFY(list.setPath(QStringLiteral("/")));
    QCOMPARE(list.path(), QStringLiteral("/"));
}

void FolderPickerTest::changedRunsOnlyWhenTheFolderChanges() {
    AppSandbox box;
    box.create({"one/", "two/"});
    FolderList list;
    QVERIFY(list.setPath(box.path("one")));
    QSignalSpy changed(&list, &FolderList::changed);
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
    const QPoint at = list.visualItemRect(parent).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at); // a double-click starts so
    QCOMPARE(list.path(), box.path("base/child"));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(list.path(), box.path("base"));
    QCOMPARE(changed.count(), 2);
}

void FolderPickerTest::driveSelectorStartsOnTheCurrentDriveAndMovesTheList() {
    AppSandbox box;
    box.create({"prefix/drive_c/Users/", "drive_d/"});
    box.addDrive(QStringLiteral("d:"), box.path("drive_d"));
    QDir::setCurrent(box.path("prefix/drive_c/Users"));

    MainForm form;
    QCOMPARE(form.Drive->drive(), QStringLiteral("C:"));
    QStringList names;
    for (int i = 0; i < form.Drive->count(); ++i)
        names << form.Drive->itemText(i);
    QVERIFY2(names.contains("C:") && names.contains("D:") && names.contains("/"),
             qPrintable(names.join(',')));

    QSignalSpy changed(form.Drive, &DriveSelector::changed);
    form.Drive->setDrive(QStringLiteral("d:"));
    QCOMPARE(form.Drive->drive(), QStringLiteral("D:"));
    QCOMPARE(form.Dir->path(), box.path("drive_d"));
    QCOMPARE(form.lblFS2002->text(), QStringLiteral("Invalid Flight Simulator 2002 directory"));
    form.Drive->setDrive(QStringLiteral("D:"));
    form.Drive->setDrive(QStringLiteral("Q:")); // unknown: nothing changes
    QCOMPARE(changed.count(), 1);
    QCOMPARE(form.Drive->drive(), QStringLiteral("D:"));
}

QTEST_MAIN(FolderPickerTest)
#include "tst_FolderPicker.moc"
