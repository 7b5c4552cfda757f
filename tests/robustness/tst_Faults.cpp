// Clean, Find and Scan through the real window when the disk does not play
// along. Whatever fails, afterwards: no unchecked gauge touched, no gauge gone
// without its byte-identical backup copy when backup is on, no half-written
// report, and no "Operation complete" after a failure.

#include "TreeBuilder.h"

#include "app/FolderList.h"
#include "app/GaugeList.h"
#include "app/MainForm.h"
#include "commands/core/CleanPlan.h"
#include "commands/gui/Commands.h"
#include "commands/gui/restoreForm.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/core/StopRequest.h"
#include "platform/core/TestHooks.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <QElapsedTimer>
#include <csignal>
#include <memory>
#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#endif

using platform::ui::Answer;
using platform::ui::Message;

namespace {

#ifndef _WIN32
// Set in main(): the test runs in a mount namespace of its own, so it may
// mount a small tmpfs that fills up during a backup.
bool privateMounts = false;
#endif

const QStringList kUnused = {"ALPHA", "BETA", "GAMMA"};

#ifdef _WIN32
constexpr int kDiskFull = 112; // ERROR_DISK_FULL
#else
constexpr int kDiskFull = ENOSPC;
#endif

// An installation on no disk of the test's, named in a Clean log.
#ifdef _WIN32
const QString kOtherInstallation = QStringLiteral("D:/other/FS2002");
#else
const QString kOtherInstallation = QStringLiteral("/other/FS2002");
#endif

// The window with a hook on every progress text, to act at a chosen step.
class HookedForm : public MainForm {
public:
    std::function<void(const QString&)> atMsg;
    void setMsg(const QString& text) override {
        if (atMsg)
            atMsg(text);
        MainForm::setMsg(text);
    }
};

#ifdef _WIN32
// Set in initTestCase(): a console of the test's own, whose Ctrl+C reaches
// this process alone.
bool ownConsole = false;

bool makeOwnConsole() {
    // The test's own output stays where the test runner reads it.
    const HANDLE streams[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                              GetStdHandle(STD_ERROR_HANDLE)};
    FreeConsole();
    if (!AllocConsole())
        return false;
    SetStdHandle(STD_INPUT_HANDLE, streams[0]);
    SetStdHandle(STD_OUTPUT_HANDLE, streams[1]);
    SetStdHandle(STD_ERROR_HANDLE, streams[2]);
    // Ctrl+C may reach a process started with it turned off.
    return SetConsoleCtrlHandler(nullptr, FALSE);
}

// `path` held open as another program may hold it, shared only as `share`
// says (FILE_SHARE_READ: others may read, yet no one may write, rename or
// delete it until this ends).
class HeldOpen {
public:
    HeldOpen(const QString& path, DWORD share)
        : handle_(CreateFileW(testsupport::native(path).toStdWString().c_str(), GENERIC_READ, share,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldOpen() {
        if (ok())
            CloseHandle(handle_);
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};
#endif

#ifndef _WIN32
// Fills the file system of `folder` to its last byte.
void fillUp(const QString& folder) {
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    for (int i = 0; i < 4096 && filler.write("f", 1) == 1 && filler.flush(); ++i) {
    }
}
#endif

} // namespace

class Faults : public QObject {
    Q_OBJECT

    QScopedPointer<QTemporaryDir> tmp;
    QString program, sim, gauges, backup;
    std::unique_ptr<HookedForm> form;
    QList<Message> messages;
    QList<int> exits;
    QMap<QByteArray, QByteArray> gaugesBefore;
    std::function<int(QDialog*)> onDialog;
    bool answerNo = false; // to questions that Yes or No answer

    void startProgram() {
        form = std::make_unique<HookedForm>();
        commands::connectCommands(*form);
        form->Load();
        form->show();
        QVERIFY(form->Dir->setPath(sim));
        QVERIFY(form->cmdScan->isEnabled());
    }

    void scan() {
        form->cmdScan->click();
        QVERIFY2(errorShown().isEmpty(), qPrintable(errorShown()));
        QCOMPARE(listed(true), kUnused);
        gaugesBefore = tree::snapshot(gauges);
    }

    void clean() {
        messages.clear();
        form->cmdClean->click();
        // The question, or what stopped Clean before it.
        QVERIFY(!messages.isEmpty());
    }

    // The list items checked (or not).
    QStringList listed(bool checked) const {
        QStringList out;
        for (int i = 0; i < form->GauList->count(); ++i)
            if (form->GauList->isChecked(i) == checked)
                out << form->GauList->text(i);
        return out;
    }

    // The text of the error box, or "" when none was shown.
    QString errorShown() const {
        for (const Message& m : messages)
            if (m.icon == platform::ui::Icon::Critical)
                return m.text;
        return {};
    }
    bool shown(const QString& text) const {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const Message& m) { return m.text.startsWith(text); });
    }
    void expectErrorAndGoOn(int number = 0) {
        const QString text = errorShown();
        QVERIFY2(!text.isEmpty(), "no error message was shown");
        qInfo("%s", qPrintable(text));
        static const QRegularExpression shape(QStringLiteral("^\\S.*\\(error (-?\\d+)\\)"),
                                              QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = shape.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        QVERIFY2(match.captured(1).toInt() != 0, qPrintable(text));
        if (number)
            QVERIFY2(match.captured(1).toInt() == number, qPrintable(text));
        QVERIFY2(exits.isEmpty(), "the program ended after the error");
        QVERIFY2(!shown(QStringLiteral("Operation complete")), "success reported after a failure");
    }

    // Whether `copy` names a backup copy of the gauge file `gauge` (upper
    // case): its own name, or a second, third... copy "NAME (n).GAU".
    static bool isCopyName(const QString& copy, const QString& gauge) {
        const QString upper = platform::upperCase(copy);
        if (upper == gauge)
            return true;
        const QString base = gauge.chopped(4);
        static const QRegularExpression version(QStringLiteral("^ \\(\\d+\\)\\.GAU$"));
        return upper.startsWith(base) && version.match(upper.mid(base.size())).hasMatch();
    }

    // What Clean may have done to GAUGES: deleted checked gauges only, each
    // with its byte-identical copy in `backupDir` when backup is on, and
    // changed no byte of what it left.
    void expectNothingLost(const QStringList& checked, const QString& backupDir) {
        const QMap<QByteArray, QByteArray> now = tree::snapshot(gauges);
        for (auto it = gaugesBefore.cbegin(); it != gaugesBefore.cend(); ++it) {
            const QString name = QFile::decodeName(it.key());
            const QString gaugeName = platform::upperCase(name.left(name.size() - 4));
            if (now.contains(it.key())) {
                QVERIFY2(now.value(it.key()) == it.value(), qPrintable(name + " was changed"));
                continue;
            }
            QVERIFY2(checked.contains(gaugeName), qPrintable(name + " was deleted unchecked"));
            if (!backupDir.isEmpty()) {
                bool copied = false;
                const QMap<QByteArray, QByteArray> copies = tree::snapshot(backupDir);
                for (auto c = copies.cbegin(); c != copies.cend(); ++c)
                    copied = copied || (isCopyName(QFile::decodeName(c.key()),
                                                   gaugeName + QStringLiteral(".GAU")) &&
                                        c.value() == it.value());
                QVERIFY2(copied, qPrintable(name + " was deleted without its backup copy"));
            }
        }
    }
    void expectNoGaugeDeleted() { QCOMPARE(tree::snapshot(gauges), gaugesBefore); }

    // The Clean log's lines without their time, each checked to be whole
    // (a time, then fields, then CR LF).
    QStringList logLines() const {
        const QByteArray bytes = tree::readFile(program + QStringLiteral("/CLEANLOG.TXT"));
        QStringList lines;
        if (bytes.isEmpty())
            return lines;
        if (!bytes.endsWith("\r\n") || bytes.count('\n') != bytes.count("\r\n"))
            return {QStringLiteral("torn: ") + QString::fromUtf8(bytes.right(40))};
        static const QRegularExpression time(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d\t"));
        for (QString line :
             QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            if (!time.match(line).hasMatch())
                return {QStringLiteral("no time: ") + line};
            lines << line.remove(time);
        }
        return lines;
    }
    QString gaugeLine(const QString& kind, const QString& file, const QString& backupDir) const {
        return kind + u'\t' + gauges + platform::kSep + file + QStringLiteral("\t20000\t") +
               (backupDir.isEmpty() ? QStringLiteral("no backup")
                                    : backupDir + platform::kSep + testsupport::copyName(file));
    }

    // Every file in the backup folder is a whole copy of a gauge (or was there
    // before): no partial copy, no temporary file left behind.
    void expectOnlyWholeCopies(const QString& backupDir,
                               const QMap<QByteArray, QByteArray>& backupBefore) {
        const QMap<QByteArray, QByteArray> now = tree::snapshot(backupDir);
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (backupBefore.value(it.key()) == it.value())
                continue;
            bool whole = false;
            for (auto g = gaugesBefore.cbegin(); g != gaugesBefore.cend(); ++g)
                whole = whole || (isCopyName(QFile::decodeName(it.key()),
                                             platform::upperCase(QFile::decodeName(g.key()))) &&
                                  g.value() == it.value());
            QVERIFY2(whole,
                     qPrintable("left in the backup folder: " + QFile::decodeName(it.key())));
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
#ifdef _WIN32
        ownConsole = makeOwnConsole();
#endif
        platform::ui::setMessageHandler([this](const Message& m) {
            messages << m;
            if (m.buttons == platform::ui::Buttons::Choices)
                return platform::ui::choiceAnswer(m.defaultChoice);
            if (m.buttons == platform::ui::Buttons::Ok)
                return Answer::Ok;
            return answerNo ? Answer::No : Answer::Yes;
        });
        platform::ui::setExitHandler([this](int code) { exits << code; });
        platform::ui::setDialogHandler([this](QDialog* dialog) {
            return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
        });
        platform::ui::setEditorLauncherForTesting([](const QString&) {});
    }

    void init() {
        tmp.reset(new QTemporaryDir);
        QVERIFY(tmp->isValid());
        qputenv("WINEPREFIX", QFile::encodeName(tmp->path() + QStringLiteral("/prefix")));
        QVERIFY(QDir().mkpath(tmp->path() + QStringLiteral("/prefix")));
        testsupport::isolateSettings(tmp->path() + QStringLiteral("/settings"));
        // Native, as the program gives its paths; "/" still joins what the
        // tests lay out.
        program = testsupport::native(tmp->path() + QStringLiteral("/Brimstow"));
        backup = program + platform::kSep + QStringLiteral("backup");
        QVERIFY(QDir().mkpath(program));
        platform::setProgramFolderForTesting(program);
        sim = testsupport::native(tmp->path() + QStringLiteral("/FS2002"));
        gauges = sim + platform::kSep + QStringLiteral("GAUGES");
        QVERIFY(tree::writeFile(sim + QStringLiteral("/FS2002.EXE"), "MZ"));
        QVERIFY(tree::writeFile(sim + QStringLiteral("/AIRCRAFT/Cub/panel.cfg"),
                                "[Window00]\r\ngauge00=Used!Needle, 1,2,3,4\r\n"
                                "gauge01=Absent!Needle, 5,6,7,8\r\n"));
        for (const char* name : {"Alpha", "Beta", "Gamma", "Used"})
            QVERIFY(tree::writeFile(gauges + u'/' + QLatin1String(name) + QStringLiteral(".gau"),
                                    tree::gaugeBytes(QLatin1String(name), 20000)));
        messages.clear();
        exits.clear();
        onDialog = nullptr;
    }

    void cleanup() {
        form.reset();
    }

    void unreadablePanelIsShownAndScanEnds_data() {
        QTest::addColumn<QString>("how");
#ifdef _WIN32
        QTest::newRow("held open by another program") << "held";
#else // /proc, permission bits that bind and links are POSIX
        QTest::newRow("read fails with EIO") << "eio";
        QTest::newRow("no read permission") << "chmod";
        QTest::newRow("dangling link") << "dangling";
#endif
    }
    void unreadablePanelIsShownAndScanEnds() {
        QFETCH(QString, how);
        const QString panel =
            testsupport::native(sim + QStringLiteral("/AIRCRAFT/Broken/PANEL.CFG"));
        QVERIFY(QDir().mkpath(sim + QStringLiteral("/AIRCRAFT/Broken")));
#ifdef _WIN32
        QVERIFY(tree::writeFile(panel, "gauge00=Alpha, 1,1\r\n"));
        // Shared with no one, not even for reading.
        auto held = std::make_unique<HeldOpen>(panel, 0);
        QVERIFY(held->ok());
#else
        if (how == QLatin1String("eio")) {
            // Root reads every file; reading this one fails all the same.
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), panel));
        } else if (how == QLatin1String("dangling")) {
            QVERIFY(QFile::link(sim + QStringLiteral("/nowhere/panel.cfg"), panel));
        } else {
            if (::geteuid() == 0)
                QSKIP("root reads files without read permission");
            QVERIFY(tree::writeFile(panel, "gauge00=Alpha, 1,1\r\n"));
            QVERIFY(QFile::setPermissions(panel, {}));
        }
#endif
        startProgram();
        gaugesBefore = tree::snapshot(gauges);
        form->cmdScan->click();
        expectErrorAndGoOn();
        const QString shownPanel =
            sim +
            testsupport::native(testsupport::shown(QStringLiteral("/AIRCRAFT/Broken/PANEL.CFG")));
        QVERIFY2(errorShown().contains(u'\n' + shownPanel + u'\n'), qPrintable(errorShown()));
        // A Scan that failed offers nothing for deletion.
        QCOMPARE(form->GauList->count(), 0);
        QVERIFY(form->GauList->isVisible());
        QVERIFY(!form->cmdClean->isEnabled() && !form->mnuClean->isEnabled());
        QCOMPARE(form->lblSpace->text(), QString());
        // Once the add-on is mended, the next Scan in the same run works.
#ifdef _WIN32
        held.reset();
#endif
        QVERIFY(QFile::remove(panel));
        messages.clear();
        scan();
        QVERIFY(form->cmdClean->isEnabled() && form->mnuClean->isEnabled());
        expectNoGaugeDeleted();
    }

    void gaugeRemovedBetweenScanAndClean_data() {
        QTest::addColumn<bool>("backupOn");
        QTest::addColumn<QString>("removed");
        QTest::newRow("backup on, first checked gauge") << true << "Alpha";
        QTest::newRow("backup on, last checked gauge") << true << "Gamma";
        QTest::newRow("backup off") << false << "Beta";
    }
    void gaugeRemovedBetweenScanAndClean() {
        QFETCH(bool, backupOn);
        QFETCH(QString, removed);
        startProgram();
        if (!backupOn)
            form->cPathBackup.clear();
        scan();
        QVERIFY(QFile::remove(gauges + u'/' + removed + QStringLiteral(".gau")));
        gaugesBefore = tree::snapshot(gauges);
        clean();
        expectErrorAndGoOn();
        if (backupOn)
            expectNoGaugeDeleted();
        else
            expectNothingLost(kUnused, QString());
    }

    void gaugeRemovedBetweenScanAndSelectionChange_data() {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("clicked");
        QTest::newRow("checked gauge removed, another unchecked") << "Alpha"
                                                                  << "BETA";
        QTest::newRow("unchecked gauge removed, then checked") << "Used"
                                                               << "USED";
    }
    void gaugeRemovedBetweenScanAndSelectionChange() {
        QFETCH(QString, removed);
        QFETCH(QString, clicked);
        startProgram();
        scan();
        QVERIFY(QFile::remove(gauges + u'/' + removed + QStringLiteral(".gau")));
        gaugesBefore = tree::snapshot(gauges);
        const int row = form->GauList->findRow(clicked);
        QVERIFY(row >= 0);
        form->GauList->setChecked(row, !form->GauList->isChecked(row));
        expectErrorAndGoOn();
        expectNoGaugeDeleted();
    }

    // Read-only gauges, checked and unchecked, and a read-only older copy in
    // the backup folder: the checked ones go, each after its copy was made.
    void readOnlyFilesAreCleanedWithTheirCopies() {
        startProgram();
        QVERIFY(tree::writeFile(backup + QStringLiteral("/BETA.GAU"), "an older copy"));
        QVERIFY(QFile::setPermissions(backup + QStringLiteral("/BETA.GAU"), QFile::ReadOwner));
        for (const char* name : {"Alpha", "Used"})
            QVERIFY(
                QFile::setPermissions(gauges + u'/' + QLatin1String(name) + QStringLiteral(".gau"),
                                      QFile::ReadOwner | QFile::ReadGroup));
        scan();
        clean();
        QVERIFY2(errorShown().isEmpty(), qPrintable(errorShown()));
        QVERIFY(shown(QStringLiteral("Operation complete")));
        expectNothingLost(kUnused, backup);
        QCOMPARE(tree::snapshot(gauges).keys(), QList<QByteArray>{"Used.gau"});
#ifdef _WIN32
        // Windows has one read-only attribute where POSIX has mode bits.
        QVERIFY(!QFileInfo(gauges + QStringLiteral("/Used.gau")).isWritable());
#else
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(gauges + QStringLiteral("/Used.gau")).constData(), &st),
                 0);
        QCOMPARE(st.st_mode & 0777, 0440u);
#endif
    }

    // The delete pass stops at a gauge that cannot be deleted (even by root;
    // on Windows one that the simulator holds open): what went before it was
    // copied first, what comes after it stays.
    void deleteFailsPartWay_data() {
        QTest::addColumn<bool>("backupOn");
        QTest::newRow("backup on") << true;
        QTest::newRow("backup off") << false;
    }
    void deleteFailsPartWay() {
        QFETCH(bool, backupOn);
        startProgram();
        if (!backupOn)
            form->cPathBackup.clear();
        scan();
#ifdef _WIN32
        const HeldOpen locked(gauges + QStringLiteral("/Beta.gau"), FILE_SHARE_READ);
        QVERIFY(locked.ok());
#else
        tree::Immutable locked(gauges + QStringLiteral("/Beta.gau"));
        if (!locked.ok())
            QSKIP("the immutable flag cannot be set here");
#endif
        clean();
        expectErrorAndGoOn();
        expectNothingLost(kUnused, form->cPathBackup);
        QVERIFY(QFileInfo::exists(gauges + QStringLiteral("/Gamma.gau")));
    }

#ifndef _WIN32 // links the file system follows; twins that a case-blind disk cannot hold
    // A gauge that is a link to a file elsewhere: Clean backs up what it
    // points to and removes the link, never the file it points to.
    void gaugeThatIsALinkLosesOnlyTheLink() {
        const QString elsewhere = tmp->path() + QStringLiteral("/elsewhere/Real.bin");
        QVERIFY(tree::writeFile(elsewhere, tree::gaugeBytes(QStringLiteral("Real"), 5000)));
        QVERIFY(QFile::link(elsewhere, gauges + QStringLiteral("/Alias.gau")));
        startProgram();
        form->cmdScan->click();
        QVERIFY(listed(true).contains(QStringLiteral("ALIAS")));
        clean();
        QVERIFY2(errorShown().isEmpty(), qPrintable(errorShown()));
        QVERIFY(!QFileInfo(gauges + QStringLiteral("/Alias.gau")).isSymLink());
        QCOMPARE(tree::readFile(elsewhere), tree::gaugeBytes(QStringLiteral("Real"), 5000));
        QCOMPARE(tree::readFile(backup + QStringLiteral("/Alias.gau")),
                 tree::gaugeBytes(QStringLiteral("Real"), 5000));
    }

    // Twin.gau and TWIN.GAU are two files, one gauge name, a backup copy each.
    void gaugeNamesDifferingOnlyInCase() {
        QVERIFY(tree::writeFile(gauges + QStringLiteral("/Twin.gau"), "the first twin"));
        QVERIFY(tree::writeFile(gauges + QStringLiteral("/TWIN.GAU"), "the second twin, longer"));
        startProgram();
        form->cmdScan->click();
        QVERIFY2(errorShown().isEmpty(), qPrintable(errorShown()));
        gaugesBefore = tree::snapshot(gauges);
        const QStringList checked = listed(true);
        QCOMPARE(checked.count(QStringLiteral("TWIN")), 2);
        clean();
        QVERIFY2(errorShown().isEmpty(), qPrintable(errorShown()));
        expectNothingLost(checked, backup);
        QVERIFY(!QFileInfo::exists(gauges + QStringLiteral("/Twin.gau")));
        QVERIFY(!QFileInfo::exists(gauges + QStringLiteral("/TWIN.GAU")));
    }
#endif

    void gaugesChosenAsBackupFolder_data() {
        QTest::addColumn<QString>("spelling");
        QTest::newRow("as it is") << "/GAUGES";
        QTest::newRow("other letter case") << "/gauges";
        QTest::newRow("trailing separator") << "/GAUGES/";
#ifndef _WIN32 // QFile::link makes a shortcut file on Windows, no link
        QTest::newRow("through a link") << "/../GaugeLink";
#endif
        QTest::newRow("through a parent step") << "/AIRCRAFT/../GAUGES";
    }
    void gaugesChosenAsBackupFolder() {
        QFETCH(QString, spelling);
#ifndef _WIN32
        QVERIFY(QFile::link(gauges, tmp->path() + QStringLiteral("/GaugeLink")));
#endif
        startProgram();
        scan();
        form->cPathBackup = testsupport::native(sim + spelling);
        clean();
        QVERIFY2(!shown(QStringLiteral("Operation complete")), "Clean went ahead");
        QVERIFY2(!errorShown().isEmpty(), "no error was shown");
        qInfo("%s", qPrintable(errorShown()));
        expectNoGaugeDeleted();
    }

    void backupFolderUnusable_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("number"); // the error number expected, 0: any
        QTest::newRow("missing") << "missing" << 0;
        QTest::newRow("under a regular file") << "file" << 0;
#ifndef _WIN32 // the immutable flag and a tmpfs of our own are Linux's
        QTest::newRow("not writable (immutable)") << "immutable" << 0;
        QTest::newRow("fills up part-way (tmpfs)") << "tmpfs" << int(ENOSPC);
#endif
        QTest::newRow("copy fails part-way (injected)") << "inject" << kDiskFull;
    }
    void backupFolderUnusable() {
        QFETCH(QString, how);
        QFETCH(int, number);
        startProgram();
        // An older copy that a failing copy must not truncate.
        QVERIFY(tree::writeFile(backup + QStringLiteral("/ALPHA.GAU"), "an older copy"));
#ifndef _WIN32
        std::unique_ptr<tree::Immutable> locked;
        std::shared_ptr<void> mounted;
#endif
        if (how == QLatin1String("missing")) {
            form->cPathBackup = testsupport::native(tmp->path() + QStringLiteral("/nowhere"));
        } else if (how == QLatin1String("file")) {
            QVERIFY(tree::writeFile(tmp->path() + QStringLiteral("/plain"), "x"));
            form->cPathBackup = testsupport::native(tmp->path() + QStringLiteral("/plain/backup"));
        }
#ifndef _WIN32
        else if (how == QLatin1String("immutable")) {
            locked = std::make_unique<tree::Immutable>(backup);
            if (!locked->ok())
                QSKIP("the immutable flag cannot be set here");
        } else if (how == QLatin1String("tmpfs")) {
            if (!privateMounts)
                QSKIP("no mount namespace of our own here");
            // Room for two of the three 20000-byte gauges and the older copy.
            const QString small = tmp->path() + QStringLiteral("/small");
            QVERIFY(QDir().mkpath(small));
            QVERIFY2(
                ::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=48k") == 0,
                strerror(errno));
            mounted.reset(static_cast<void*>(nullptr),
                          [small](void*) { ::umount(QFile::encodeName(small).constData()); });
            QVERIFY(tree::writeFile(small + QStringLiteral("/ALPHA.GAU"), "an older copy"));
            form->cPathBackup = small;
        }
#endif
        const QString backupDir = form->cPathBackup;
        const QMap<QByteArray, QByteArray> backupBefore = tree::snapshot(backupDir);
        scan();
        if (how == QLatin1String("inject"))
            platform::fs::injectCopyFailureForTesting(5000, kDiskFull); // hits the copy of ALPHA
        clean();
        expectErrorAndGoOn(number);
        expectNoGaugeDeleted();
        // Where the first copy fails, the older copy it would replace stays.
        if (!backupBefore.isEmpty() && how != QLatin1String("tmpfs"))
            QCOMPARE(tree::readFile(backupDir + QStringLiteral("/ALPHA.GAU")),
                     QByteArray("an older copy"));
        expectOnlyWholeCopies(backupDir, backupBefore);
    }

    void reportCannotBeWritten_data() {
        QTest::addColumn<QString>("how");
#ifndef _WIN32 // the immutable flag is Linux's
        QTest::newRow("program folder not writable (immutable)") << "immutable";
#endif
        QTest::newRow("MISSINGGAUGES.TXT is a folder") << "folder";
        QTest::newRow("program folder removed after start-up") << "removed";
    }
    void reportCannotBeWritten() {
        QFETCH(QString, how);
        const QString report = program + QStringLiteral("/MISSINGGAUGES.TXT");
        if (how == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(report));
        else
            QVERIFY(tree::writeFile(report, "OLD [report]\r\n"));
        startProgram();
#ifndef _WIN32
        std::unique_ptr<tree::Immutable> locked;
        if (how == QLatin1String("immutable")) {
            locked = std::make_unique<tree::Immutable>(program);
            if (!locked->ok())
                QSKIP("the immutable flag cannot be set here");
        }
#endif
        if (how == QLatin1String("removed")) {
            QVERIFY(QDir(program).removeRecursively());
        }
        const QMap<QByteArray, QByteArray> programBefore = tree::snapshot(program);
        bool dialogShown = false;
        onDialog = [&](QDialog* dialog) {
            dialogShown = true;
            auto* write = dialog->findChild<QPushButton*>(QStringLiteral("cmdWrite"));
            if (write)
                write->click();
            return int(QDialog::Accepted);
        };
        form->cmdFind->click();
        QVERIFY(dialogShown);
        expectErrorAndGoOn();
        QVERIFY(!shown(QStringLiteral("WRITTEN FILE")));
        // Nothing half-written, nothing left over.
        QCOMPARE(tree::snapshot(program), programBefore);
        if (how == QLatin1String("folder"))
            QVERIFY(QFileInfo(report).isDir());
        else if (how == QLatin1String("immutable"))
            QCOMPARE(tree::readFile(report), QByteArray("OLD [report]\r\n"));
    }

#ifndef _WIN32 // links and a tmpfs of our own
    // A link in the log's place would have Clean add its lines to whatever
    // file the link names (or create one where a dangling link points).
    void cleanLogThatIsALinkIsNeverWritten_data() {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("link to a file") << false;
        QTest::newRow("dangling link") << true;
    }
    void cleanLogThatIsALinkIsNeverWritten() {
        QFETCH(bool, dangling);
        const QString target = tmp->path() + QStringLiteral("/someone-elses.txt");
        if (!dangling)
            QVERIFY(tree::writeFile(target, "their own lines\n"));
        QVERIFY(QFile::link(target, program + QStringLiteral("/CLEANLOG.TXT")));
        startProgram();
        scan();
        const QMap<QByteArray, QByteArray> backupBefore = tree::snapshot(backup);
        clean();
        expectErrorAndGoOn(ELOOP);
        QVERIFY2(errorShown().contains(QStringLiteral("CLEANLOG.TXT")) &&
                     errorShown().contains(QStringLiteral("link")),
                 qPrintable(errorShown()));
        expectNoGaugeDeleted();
        QCOMPARE(tree::snapshot(backup), backupBefore); // nothing copied either
        if (dangling)
            QVERIFY(!QFileInfo::exists(target));
        else
            QCOMPARE(tree::readFile(target), QByteArray("their own lines\n"));
    }

    // The disk of the log fills up between a delete and its "deleted" line:
    // the line is not left torn, and no further gauge goes unrecorded.
    void cleanLogOnAFullDisk() {
        if (!privateMounts)
            QSKIP("no mount namespace of our own here");
        const QString logDisk = tmp->path() + QStringLiteral("/logdisk");
        QVERIFY(QDir().mkpath(logDisk));
        QVERIFY2(::mount("tmpfs", QFile::encodeName(logDisk).constData(), "tmpfs", 0, "size=64k") ==
                     0,
                 strerror(errno));
        const std::shared_ptr<void> mounted(
            nullptr, [logDisk](void*) { ::umount(QFile::encodeName(logDisk).constData()); });
        platform::setProgramFolderForTesting(logDisk);
        program = logDisk;
        startProgram();
        QVERIFY(QDir().mkpath(backup));
        form->cPathBackup = backup;
        scan();
        const QString log = program + QStringLiteral("/CLEANLOG.TXT");
        commands::setAfterDeleteHookForTesting([&](const commands::CleanItem&) {
            // The log's last page full but for a few bytes, then every other
            // page taken: the next line can be written only in part.
            const qint64 size = QFileInfo(log).size();
            const QByteArray time = "2026-01-01T00:00:00+00:00\t";
            qint64 room = 4096 - size % 4096 - 40;
            if (room < time.size() + 3)
                room += 4096;
            QFile file(log);
            if (file.open(QIODevice::Append))
                file.write(time + QByteArray(room - time.size() - 2, 'p') + "\r\n");
            file.close();
            fillUp(logDisk);
        });
        clean();
        commands::setAfterDeleteHookForTesting({});
        expectErrorAndGoOn(ENOSPC);
        expectNothingLost(kUnused, backup);
        QCOMPARE(tree::snapshot(gauges).keys(),
                 QList<QByteArray>({"Beta.gau", "Gamma.gau", "Used.gau"}));
        QStringList lines = logLines();
        lines.removeIf([](const QString& line) { return line.startsWith(u'p'); });
        // Alpha's record is its "to delete" line: it may be gone; look.
        QCOMPARE(lines, QStringList({QStringLiteral("clean\t") + sim + u'\t' + backup,
                                     gaugeLine(QStringLiteral("to delete"),
                                               QStringLiteral("Alpha.gau"), backup)}));
    }

#endif

    // SIGINT or SIGTERM between a delete and its "deleted" line (on Windows
    // the console's Ctrl+C or Ctrl+Break): that gauge is recorded, the next
    // is left alone, and the log and the error say how far the Clean got. The
    // signals do what they did before afterwards.
    void signalDuringTheDeletes_data() {
        QTest::addColumn<int>("signal");
#ifdef _WIN32
        // Ctrl+Break and a closed console take the same way. Windows raises a
        // Ctrl+Break for the whole console too; Wine 8 refuses (error 6).
        QTest::newRow("Ctrl+C") << int(CTRL_C_EVENT);
#else
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
#endif
    }
    void signalDuringTheDeletes() {
        QFETCH(int, signal);
#ifdef _WIN32
        QVERIFY2(ownConsole, "no console of the test's own to press Ctrl+C on");
#else
        struct sigaction before {};
        QCOMPARE(::sigaction(signal, nullptr, &before), 0);
#endif
        startProgram();
        scan();
        QString raised;
        commands::setAfterDeleteHookForTesting([signal, &raised](const commands::CleanItem& item) {
            if (item.name != QLatin1String("BETA"))
                return;
#ifdef _WIN32
            // The console calls its handlers on a thread of its own: wait
            // until the request has arrived.
            if (!GenerateConsoleCtrlEvent(DWORD(signal), 0)) {
                raised = QStringLiteral("not raised: error %1").arg(GetLastError());
                return;
            }
            QElapsedTimer waited;
            waited.start();
            while (!platform::StopRequest::requested() && waited.elapsed() < 10000)
                Sleep(10);
            raised = platform::StopRequest::requested() ? QStringLiteral("arrived")
                                                        : QStringLiteral("never arrived");
#else
            std::raise(signal);
            raised = QStringLiteral("arrived");
#endif
        });
        clean();
        commands::setAfterDeleteHookForTesting({});
        QCOMPARE(raised, QStringLiteral("arrived"));
        expectErrorAndGoOn(platform::errors::kStopped);
        QVERIFY2(errorShown().contains(QStringLiteral("2 of 3 gauges deleted")),
                 qPrintable(errorShown()));
        expectNothingLost(kUnused, backup);
        QCOMPARE(tree::snapshot(gauges).keys(), QList<QByteArray>({"Gamma.gau", "Used.gau"}));
        QCOMPARE(logLines(),
                 QStringList(
                     {QStringLiteral("clean\t") + sim + u'\t' + backup,
                      gaugeLine(QStringLiteral("to delete"), QStringLiteral("Alpha.gau"), backup),
                      gaugeLine(QStringLiteral("deleted"), QStringLiteral("Alpha.gau"), backup),
                      gaugeLine(QStringLiteral("to delete"), QStringLiteral("Beta.gau"), backup),
                      gaugeLine(QStringLiteral("deleted"), QStringLiteral("Beta.gau"), backup),
                      QStringLiteral("stopped\t") + sim + QStringLiteral("\t2\t3")}));
        // The signal asked the program to end: once the error is seen, it does.
        QVERIFY(!form->isVisible());
#ifndef _WIN32
        struct sigaction now {};
        QCOMPARE(::sigaction(signal, nullptr, &now), 0);
        QVERIFY(now.sa_handler == before.sa_handler);
#endif
    }

#ifndef _WIN32 // POSIX signals, links and file times set through a link

    // A signal during the copies ends the backup pass after the copy in
    // hand: nothing deleted, no temporary left. Temporaries of a Clean that
    // was killed outright go once a day old; younger ones, links and other
    // names stay.
    void signalDuringTheCopiesAndStaleTemporaries() {
        const QByteArray folder = QFile::encodeName(backup);
        for (const char* name : {".bswold123", ".bswnew123", ".bswlongername", ".bswlnk123"}) {
            const QByteArray path = folder + '/' + name;
            if (std::strcmp(name, ".bswlnk123") == 0)
                QCOMPARE(::symlink((folder + "/.bswold123").constData(), path.constData()), 0);
            else
                QVERIFY(tree::writeFile(QFile::decodeName(path), "part of a copy"));
            if (std::strcmp(name, ".bswnew123") != 0) {
                const timeval twoDaysAgo[2] = {{::time(nullptr) - 2 * 86400, 0},
                                               { ::time(nullptr) - 2 * 86400,
                                                 0 }};
                QCOMPARE(::lutimes(path.constData(), twoDaysAgo), 0);
            }
        }
        startProgram();
        scan();
        form->atMsg = [](const QString& text) {
            if (text == QLatin1String("Saving gauge BETA"))
                std::raise(SIGINT);
        };
        clean();
        form->atMsg = nullptr;
        expectErrorAndGoOn(EINTR);
        QVERIFY2(errorShown().contains(QStringLiteral("0 of 3 gauges deleted")),
                 qPrintable(errorShown()));
        expectNoGaugeDeleted();
        QMap<QByteArray, QByteArray> left = tree::snapshot(backup);
        QCOMPARE(left.keys(), QList<QByteArray>({".bswlnk123", ".bswlongername", ".bswnew123",
                                                 "Alpha.gau", "Beta.gau"}));
        QCOMPARE(left.value("Beta.gau"), tree::gaugeBytes(QStringLiteral("Beta"), 20000));
        QCOMPARE(logLines(),
                 QStringList({QStringLiteral("clean\t") + sim + u'\t' + backup,
                              QStringLiteral("stopped\t") + sim + QStringLiteral("\t0\t3")}));
    }
#endif

    // What anyone who can write the log and the backup folder could make
    // Restore do: each row is one such trick against a copy Evil.gau. It is
    // shown for what it is, and nothing is ever written outside the
    // installation's GAUGES folder nor read through a link. Questions are
    // answered No.
    void restoreTrustsNothingItReads_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("state");
        QTest::newRow("logged path with ..") << "dotdot"
                                             << "not in the log";
#ifndef _WIN32 // QFile::link makes a shortcut file on Windows, no link
        QTest::newRow("logged path through a link in GAUGES") << "linkinside"
                                                              << "not in the log";
#endif
        QTest::newRow("logged target a panel file") << "panel"
                                                    << "not in the log";
        QTest::newRow("logged in another installation")
            << "other"
            << "from another installation: " + testsupport::native(kOtherInstallation);
#ifndef _WIN32 // links and FIFOs are POSIX
        QTest::newRow("copy is a link") << "copylink"
                                        << "not a backup copy";
        QTest::newRow("copy is a FIFO") << "fifo"
                                        << "not a backup copy";
#endif
        QTest::newRow("copy emptied since its Clean") << "emptied"
                                                      << "changed since its Clean";
#ifndef _WIN32 // QFile::link makes a shortcut file on Windows, no link
        QTest::newRow("GAUGES is a link") << "gaugeslink"
                                          << "ready";
        QTest::newRow("log is a link") << "loglink"
                                       << "not in the log";
#endif
    }
    void restoreTrustsNothingItReads() {
        QFETCH(QString, how);
        QFETCH(QString, state);
        const QString outside = tmp->path() + QStringLiteral("/outside");
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(QDir().mkpath(backup));
        const QString secret = outside + QStringLiteral("/secret");
        QVERIFY(tree::writeFile(secret, "not a gauge"));
        const QString panel = testsupport::native(sim + QStringLiteral("/AIRCRAFT/Cub/panel.cfg"));
        const QByteArray panelBefore = tree::readFile(panel);
        const QString copy = backup + platform::kSep + QStringLiteral("Evil.gau");
        QByteArray logged = "2026-01-01T10:00:00+00:00\tdeleted\t";
        QByteArray target = QFile::encodeName(gauges + platform::kSep + QStringLiteral("Evil.gau"));
        qint64 bytes = 9;
        if (how == QLatin1String("copylink"))
            QVERIFY(QFile::link(secret, copy));
#ifndef _WIN32
        else if (how == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(copy).constData(), 0644), 0);
#endif
        else
            QVERIFY(tree::writeFile(copy, how == QLatin1String("emptied") ? "" : "#!/bin/sh"));
        if (how == QLatin1String("dotdot"))
            target = QFile::encodeName(
                testsupport::native(gauges + QStringLiteral("/../../outside/Evil.gau")));
        else if (how == QLatin1String("linkinside")) {
            QVERIFY(QFile::link(outside, gauges + QStringLiteral("/lnk")));
            target = QFile::encodeName(gauges + QStringLiteral("/lnk/Evil.gau"));
        } else if (how == QLatin1String("panel")) {
            target = QFile::encodeName(panel);
        } else if (how == QLatin1String("other")) {
            target = QFile::encodeName(
                testsupport::native(kOtherInstallation + QStringLiteral("/GAUGES/Evil.gau")));
        } else if (how == QLatin1String("gaugeslink")) {
            // The gauges live elsewhere; the folder the simulator has is a link.
            const QString real = tmp->path() + QStringLiteral("/realgauges");
            QVERIFY(QDir().rename(gauges, real));
            QVERIFY(QFile::link(outside, gauges));
        }
        logged +=
            target + '\t' + QByteArray::number(bytes) + '\t' + QFile::encodeName(copy) + "\r\n";
        const QString log = program + QStringLiteral("/CLEANLOG.TXT");
        if (how == QLatin1String("loglink")) {
            QVERIFY(tree::writeFile(outside + QStringLiteral("/log"), logged));
            QVERIFY(QFile::link(outside + QStringLiteral("/log"), log));
        } else {
            QVERIFY(tree::writeFile(log, logged));
        }
        const QMap<QByteArray, QByteArray> outsideBefore = tree::snapshot(outside);
        startProgram();
        gaugesBefore = tree::snapshot(gauges);
        QString shownState, label;
        onDialog = [&](QDialog* dialog) {
            auto* window = qobject_cast<restoreForm*>(dialog);
            if (!window)
                return 0;
            label = window->lblRestore->text();
            for (int i = 0; i < window->lstBackup->topLevelItemCount(); ++i)
                if (window->lstBackup->topLevelItem(i)->text(restoreForm::ColCopy) ==
                    QLatin1String("Evil.gau"))
                    shownState = window->lstBackup->topLevelItem(i)->text(restoreForm::ColState);
            window->cmdCheckAll->click();
            if (window->cmdRestore->isEnabled())
                window->cmdRestore->click();
            return 1;
        };
        messages.clear();
        answerNo = true;
        form->mnuRestore->trigger();
        answerNo = false;
        QVERIFY2(shownState.startsWith(state), qPrintable(shownState));
        if (how == QLatin1String("loglink"))
            QVERIFY2(label.contains(QStringLiteral("link")), qPrintable(label));
        if (how == QLatin1String("gaugeslink"))
            expectErrorAndGoOn(ELOOP);
        else
            QVERIFY2(errorShown().isEmpty(), qPrintable(errorShown()));
        QCOMPARE(tree::snapshot(outside), outsideBefore);
        QCOMPARE(tree::readFile(panel), panelBefore);
        expectNoGaugeDeleted(); // and none added
        QVERIFY(!shown(QStringLiteral("1 gauge restored")));
    }

    // An exclusion file that is no plain file is no exclusion file; one that
    // cannot be read is an error.
    void exclusionFileOfOddKind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("fails");
        QTest::newRow("a folder") << "folder" << false;
#ifdef _WIN32
        QTest::newRow("held open by another program") << "held" << true;
#else // /proc is Linux's
        QTest::newRow("read fails with EIO") << "eio" << true;
#endif
    }
    void exclusionFileOfOddKind() {
        QFETCH(QString, kind);
        QFETCH(bool, fails);
        const QString file = program + platform::kSep + QStringLiteral("sysgau.txt");
#ifdef _WIN32
        std::unique_ptr<HeldOpen> held;
#endif
        if (kind == QLatin1String("folder")) {
            QVERIFY(tree::writeFile(file + QStringLiteral("/Alpha"), "Alpha\r\n"));
        } else {
#ifdef _WIN32
            QVERIFY(tree::writeFile(file, "Alpha\r\n"));
            held = std::make_unique<HeldOpen>(file, 0);
            QVERIFY(held->ok());
#else
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), file));
#endif
        }
        startProgram();
        QElapsedTimer clock;
        clock.start();
        form->cmdScan->click();
        const qint64 ms = clock.elapsed();
        QVERIFY2(ms < 15000, qPrintable(QStringLiteral("Scan took %1 ms").arg(ms)));
        if (fails) {
            expectErrorAndGoOn();
            QCOMPARE(form->GauList->count(), 0);
        } else {
            QVERIFY2(errorShown().isEmpty(), qPrintable(errorShown()));
            QCOMPARE(listed(true), kUnused);
            QCOMPARE(listed(false), QStringList{"USED"});
        }
        if (kind == QLatin1String("folder")) {
            // The editor item must not turn the folder into a file, nor fail
            // silently.
            messages.clear();
            form->mnuEdit->trigger();
            QVERIFY(QFileInfo(file).isDir());
            QVERIFY(QFileInfo::exists(file + QStringLiteral("/Alpha")));
        }
    }
};

int main(int argc, char** argv) {
#ifndef _WIN32
    // A mount namespace of our own, before any thread starts, so a full disk
    // can be staged without touching the machine's mounts.
    privateMounts = ::unshare(CLONE_NEWNS) == 0 &&
                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
#endif
    QApplication app(argc, argv);
    Faults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Faults.moc"
