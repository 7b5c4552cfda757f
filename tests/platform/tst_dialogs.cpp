/*
 * Checks the message boxes, error reporting and editor launch of platform::ui with Qt Test. init()
 * installs message and exit handlers before each test, so that a box is answered at once and
 * recorded in shown_ and an exit request lands in exitCode_; cleanup() takes them out again. Tests
 * of the real box remove the message handler and press keys or buttons from a timer while
 * showMessage() blocks. The layout tests instead build a box with messageBox(), show it without a
 * modal loop and measure its label.
 */
#include "platform/gui/Dialogs.h"
#include "platform/gui/Editor.h"

#include "platform/core/FileSystem.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <optional>
#include <stdexcept>
#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace platform;
using namespace platform::ui;

namespace {

// Counts the paint events that cover the whole of a window.
class PaintCounter : public QObject {
public:
    // The window isn't owned and must not be null, since it is used here at once.
    explicit PaintCounter(QWidget* window) : window_(window) { window->installEventFilter(this); }
    int whole = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type is tested first because the cast holds for paint events only. A repaint of just
        // the 50 by 20 control in the 300 by 200 window below doesn't contain rect() and isn't
        // counted.
        if (watched == window_ && event->type() == QEvent::Paint &&
            static_cast<QPaintEvent*>(event)->region().contains(window_->rect()))
            ++whole;
        // False lets the window go on to handle the event, so counting doesn't suppress the
        // painting.
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

    QList<Message> shown_;
    // Empty means that no exit was asked for, which a plain int couldn't tell from an exit with
    // code 0.
    std::optional<int> exitCode_;

private Q_SLOTS:
    // Qt Test calls this before each data row as well, so the messages of one row are never
    // counted in the next.
    void init() {
        shown_.clear();
        exitCode_.reset();
        setMessageHandler([this](const Message& m) {
            shown_.append(m);
            // No for YesNo differs from what Enter gives on the real box, where Yes is the
            // default.
            return m.buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
        });
        setExitHandler([this](int code) { exitCode_ = code; });
    }
    // Runs after a failed test too, which matters because a failed check returns before the test's
    // own resets. A null message handler brings the real box back.
    void cleanup() {
        setMessageHandler(nullptr);
        setExitHandler(nullptr);
        setDialogHandler(nullptr);
        setEditorLauncherForTesting(nullptr);
    }

    void messagesGoThroughTheSeam() {
        Message m;
        m.text = QStringLiteral("Delete 3 gauges?");
        m.icon = Icon::Question;
        m.buttons = Buttons::YesNo;
        QCOMPARE(showMessage(nullptr, m), Answer::No);
        QCOMPARE(shown_.size(), 1);
        QCOMPARE(shown_.front().text, m.text);

        QDialog dialog;
        // The handler stands in for the user; without it execDialog() would wait for somebody to
        // close the dialog.
        setDialogHandler([](QDialog* d) {
            d->accept();
            return int(QDialog::Accepted);
        });
        QCOMPARE(execDialog(&dialog), int(QDialog::Accepted));
    }

    // The real box: Enter takes the default button, Esc the escape one.
    void realBoxDefaultButton_data() {
        QTest::addColumn<Buttons>("buttons");
        QTest::addColumn<int>("key");
        QTest::addColumn<Answer>("answer");
        QTest::newRow("YesNo, Enter") << Buttons::YesNo << int(Qt::Key_Return) << Answer::Yes;
        // Compared with the row above only the button set changes, and with it the default button:
        // the same key now gives No.
        QTest::newRow("NoYes, Enter") << Buttons::NoYes << int(Qt::Key_Return) << Answer::No;
        QTest::newRow("YesNo, Esc") << Buttons::YesNo << int(Qt::Key_Escape) << Answer::No;
    }
    // showMessage() doesn't return until the box closes, so the key press is queued beforehand.
    // The zero timer fires inside the box's own event loop, where the box is the active modal
    // widget.
    void realBoxDefaultButton() {
        QFETCH(Buttons, buttons);
        QFETCH(int, key);
        QFETCH(Answer, answer);
        // The handler from init() would otherwise answer before a box appears.
        setMessageHandler(nullptr);
        QString title;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            title = box->windowTitle();
            QTest::keyClick(box, Qt::Key(key));
        });
        QCOMPARE(showMessage(nullptr, {.text = QStringLiteral("Delete them too?"),
                                       .title = QStringLiteral("Brimstow"),
                                       .icon = Icon::Warning,
                                       .buttons = buttons}),
                 answer);
        QCOMPARE(title, QStringLiteral("Brimstow"));
    }

    // What failed first, the path on a line of its own, the reason last;
    // the program goes on.
    void guardedReportsErrorsAndGoesOn_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        // The path as the user sees it: native separators.
        QTest::newRow("system call") << 0
                                     << "Cannot delete\n" + QDir::toNativeSeparators("/x/A.GAU") +
                                            "\nPermission denied (error 13)";
        // Without a path and a reason the number gets a line of its own; in the row above it
        // follows the reason.
        QTest::newRow("text alone") << 1 << "Too many gauges\n(error 7)";
        QTest::newRow("standard exception") << 2 << "broken";
    }
    // kind chooses what the callback throws. guarded() has to catch it, since an exception that
    // got through would end the test before the checks below.
    void guardedReportsErrorsAndGoesOn() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        bool after = false;
        guarded(nullptr, [&] {
            if (kind == 0)
                throw Error::withReason(13, QStringLiteral("Cannot delete"),
                                        QStringLiteral("/x/A.GAU"),
                                        QStringLiteral("Permission denied"));
            if (kind == 1)
                throw Error(7, QStringLiteral("Too many gauges"));
            throw std::runtime_error("broken");
            after = true;
        });
        QVERIFY(!after);
        QCOMPARE(shown_.size(), 1);
        QCOMPARE(shown_.front().text, text);
        QCOMPARE(shown_.front().title, QStringLiteral("Brimstow"));
        QCOMPARE(shown_.front().icon, Icon::Critical);
        QCOMPARE(shown_.front().buttons, Buttons::Ok);
        // This separates guarded() from reportFatal(), which does ask for an exit.
        QVERIFY(!exitCode_);
    }

    // The handler from init() returns instead of ending the process, so control comes back here.
    // Only a code other than 0 is required, not a particular one.
    void fatalErrorEndsTheProgram() {
        reportFatal(nullptr, Error(2, QStringLiteral("Cannot tell the program's folder")));
        QCOMPARE(shown_.size(), 1);
        QVERIFY(exitCode_.has_value() && *exitCode_ != 0);
    }

    // The window under a box that has closed is painted again at once, as a
    // whole, even when a long piece of work follows without an event loop.
    void windowRepaintedWhenABoxCloses_data() {
        QTest::addColumn<bool>("fromChild"); // the box's parent is a control of the window
        QTest::addColumn<bool>("visible");
        QTest::newRow("window") << false << true;
        QTest::newRow("control of the window") << true << true;
        QTest::newRow("hidden window") << false << false;
    }
    // The count is read in the handler, when a real box would be open, and again after
    // showMessage() returns. The test processes no events in between, so an increase must come
    // from a repaint made within showMessage() itself.
    void windowRepaintedWhenABoxCloses() {
        QFETCH(bool, fromChild);
        QFETCH(bool, visible);
        QWidget window;
        window.resize(300, 200);
        auto* control = new QWidget(&window);
        control->setGeometry(10, 10, 50, 20);
        // Declared after the window and so destroyed before it, which keeps window_ valid for as
        // long as the filter exists.
        PaintCounter counter(&window);
        if (visible) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // Handles the paints queued by showing the window, so they aren't taken for the
            // repaint after the box.
            QCoreApplication::processEvents();
        }
        // The counter can't reach -1, so the equality in the hidden row fails if the handler never
        // ran.
        int paintsWhileOpen = -1;
        setMessageHandler([&](const Message&) {
            paintsWhileOpen = counter.whole;
            return Answer::Yes;
        });
        Message m;
        m.text = QStringLiteral("Are you sure?");
        m.buttons = Buttons::YesNo;
        // The counter watches the top-level window, so the row with the control passes only if
        // showMessage() goes up from its parent to that window.
        QCOMPARE(showMessage(fromChild ? control : &window, m), Answer::Yes);
        if (visible)
            QVERIFY(counter.whole > paintsWhileOpen);
        else
            QCOMPARE(counter.whole, paintsWhileOpen);
        QCOMPARE(showMessage(nullptr, m), Answer::Yes); // no window: nothing to paint
    }

    // Qt wraps a box's text at half the screen's width; each line of a text
    // stays whole, and a line too long for any screen still wraps.
    void boxKeepsEachLineWhole_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::newRow("nothing to remove")
            << QStringLiteral("There aren't gauges to remove...\rAnyway, if you want to recover "
                              "some disk space, you can delete me. :-)")
            << true;
        QTest::newRow("short") << QStringLiteral("Are you sure?") << true;
        // 400 times five characters make a single line of 2,000, with spaces to wrap at.
        QTest::newRow("longer than the screen") << QStringLiteral("word ").repeated(400) << false;
    }
    void boxKeepsEachLineWhole() {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        Message m;
        m.text = text;
        m.icon = Icon::Information;
        const std::unique_ptr<QMessageBox> box = messageBox(nullptr, m);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        // Qt gives the label this object name internally and offers no accessor, so a change in Qt
        // would show up in the QVERIFY below.
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        const QStringList lines = text.split(QLatin1Char('\r'));
        const int lineHeight = label->fontMetrics().lineSpacing();
        // Leaves less than one line of slack: a text of two lines must stay below three line
        // spacings, which a wrapped third line would exceed.
        const bool onTheirLines = label->height() < (lines.size() + 1) * lineHeight;
        QCOMPARE(onTheirLines, whole);
        QVERIFY(box->frameGeometry().width() <= box->screen()->availableGeometry().width());
        if (whole) {
            for (const QString& line : lines)
                QVERIFY2(label->fontMetrics().horizontalAdvance(line) <=
                             label->contentsRect().width(),
                         qPrintable(line));
        }
    }

    // A path longer than the screen is wide breaks after its separators, on
    // a line of its own; the box stands inside the screen, its text can be
    // selected, and what it holds is the text as written.
    void longPathBreaksAtItsSeparators_data() {
        QTest::addColumn<QString>("separator");
        QTest::newRow("slash") << "/";
        QTest::newRow("backslash") << "\\";
    }
    // Each round adds 22 characters to the two of "C:", so the loop stops at 618, and the file
    // name makes it 628. The path holds no space, so an ordinary word wrap finds no place to break
    // it.
    void longPathBreaksAtItsSeparators() {
        QFETCH(QString, separator);
        QString path = QStringLiteral("C:");
        while (path.size() < 600)
            path += separator + QStringLiteral("FlightSimulatorAddOns");
        path += separator + QStringLiteral("panel.cfg");
        const QString text = QStringLiteral("Cannot read\n") + path + QStringLiteral("\nI/O error");
        const std::unique_ptr<QMessageBox> box =
            messageBox(nullptr, {.text = text, .title = {}, .icon = Icon::Critical});
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        const QRect area = box->screen()->availableGeometry();
        QVERIFY2(area.contains(box->frameGeometry()), "the box reaches past the screen");
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        // U+200B is the zero width space, an invisible place to break a line. With these taken
        // out, the label must hold exactly the text given.
        QCOMPARE(QString(label->text()).remove(QChar(0x200B)), text);

        // Lay the path out as the label does: every line but the last ends
        // with a separator.
        const QString shown = label->text().split(u'\n').at(1);
        // The font, wrap mode and width must be the label's own, or the lines would break
        // elsewhere than on the screen.
        QTextLayout layout(shown, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        // setLineWidth() decides how much text the line takes, so it comes before textStart() and
        // textLength() are read. An invalid line means that the text is used up.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(label->contentsRect().width());
            lines << shown.mid(line.textStart(), line.textLength()).remove(QChar(0x200B));
        }
        layout.endLayout();
        // A path that fitted on one line would leave the loop below nothing to check.
        QVERIFY2(lines.size() > 1, qPrintable(lines.join(" | ")));
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            QVERIFY2(lines[i].endsWith(separator), qPrintable(lines[i]));
    }

    // Choices: Enter takes the default one, Esc the escape one, and a click
    // the one clicked, whatever order the style lays them out in.
    void realChoiceBox_data() {
        QTest::addColumn<int>("press"); // -1 Enter, -2 Esc, else the button
        QTest::addColumn<Answer>("answer");
        // Choices are counted from 0 and answers from Choice1: defaultChoice 1 gives Choice2, and
        // escapeChoice 2 gives Choice3.
        QTest::newRow("Enter") << -1 << Answer::Choice2;
        QTest::newRow("Esc") << -2 << Answer::Choice3;
        QTest::newRow("first") << 0 << Answer::Choice1;
        QTest::newRow("third") << 2 << Answer::Choice3;
    }
    void realChoiceBox() {
        QFETCH(int, press);
        QFETCH(Answer, answer);
        setMessageHandler(nullptr);
        const QStringList choices{QStringLiteral("&Delete Them Too"), QStringLiteral("&Keep Them"),
                                  QStringLiteral("Cancel")};
        QStringList captions;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            // The captions are gathered before the key or click, which closes the box. text()
            // includes the & of a mnemonic, so the captions match choices unchanged.
            for (const QPushButton* button : box->findChildren<QPushButton*>())
                captions << button->text();
            if (press == -1)
                QTest::keyClick(box, Qt::Key_Return);
            else if (press == -2)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                for (QPushButton* button : box->findChildren<QPushButton*>())
                    if (button->text() == choices[press])
                        button->click();
        });
        QCOMPARE(showMessage(nullptr, {.text = QStringLiteral("Delete them too?"),
                                       .title = {},
                                       .icon = Icon::Warning,
                                       .buttons = Buttons::Choices,
                                       .choices = choices,
                                       .defaultChoice = 1,
                                       .escapeChoice = 2}),
                 answer);
        // Sorting leaves the order to the style but still finds a button that is missing or one
        // too many.
        captions.sort();
        QStringList sorted = choices;
        sorted.sort();
        QCOMPARE(captions, sorted);
    }

    void guardedPassesOverSuccess() {
        bool ran = false;
        guarded(nullptr, [&] { ran = true; });
        QVERIFY(ran);
        QVERIFY(shown_.isEmpty());
        QVERIFY(!exitCode_);
    }

    // The path goes first to a launcher set by the test, then, outside Windows, to a real process
    // that records its argument count and first argument.
    void editorGetsThePathAsOneArgument() {
        QString seen;
        setEditorLauncherForTesting([&](const QString& p) { seen = p; });
        openInTextEditor(QStringLiteral("/x/sysgau.txt"));
        QCOMPARE(seen, QStringLiteral("/x/sysgau.txt"));
        setEditorLauncherForTesting(nullptr);
#ifndef _WIN32 // Windows starts Notepad: the Win32 layer's tests hold its stand-in
        // A stand-in xdg-open records its arguments; no shell may split or
        // expand the path.
        QTemporaryDir bin;
        const QString out = bin.path() + QStringLiteral("/args");
        QFile script(bin.path() + QStringLiteral("/xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + QFile::encodeName(out) +
                     "\"\n");
        // Linux refuses to execute a file that is still open for writing, and closing also flushes
        // the script.
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The destructor puts PATH back even when a failed check returns early; later tests would
        // otherwise search a deleted folder.
        struct RestorePath {
            QByteArray saved = qgetenv("PATH");
            ~RestorePath() { qputenv("PATH", saved); }
        } restorePath;
        qputenv("PATH", QFile::encodeName(bin.path()));
        // Gives an empty array until the script has written its record, so the comparison below
        // can poll it.
        auto recorded = [&] {
            QFile args(out);
            return args.open(QIODevice::ReadOnly) ? args.readAll() : QByteArray();
        };
        const QString odd = QStringLiteral("/tmp/a b;$(touch x) 'q'.txt");
        // A program folder named in Windows-1252 bytes: the opener gets them
        // as they are, never another path.
        const QByteArray rawFolder = QFile::encodeName(bin.path()) + "/Vieux \xe9t\xe9";
        QCOMPARE(::mkdir(rawFolder.constData(), 0700), 0);
        for (const QByteArray& native : {QFile::encodeName(odd), rawFolder + "/sysgau.txt"}) {
            // Removes the last round's record, so that what is read can only come from this
            // launch.
            QFile::remove(out);
            openInTextEditor(fs::fromNative(native));
            QTRY_COMPARE_WITH_TIMEOUT(recorded(), "1\n" + native + '\n', 10000);
        }

        // No editor to start: an error, not silence.
        QVERIFY(QFile::remove(script.fileName()));
        QVERIFY_THROWS_EXCEPTION(Error, openInTextEditor(odd));
#endif
    }
};

// The Q_OBJECT class is defined in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
