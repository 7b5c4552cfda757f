/*
 * Checks that a setting saved by one process is read back by another through the store on disk.
 * main() runs the tests unless its first argument starts with two dashes, in which case
 * childMain() saves or prints one key and exits. The test class starts this same executable
 * through runChild(), so both sides use the same saveSetting() and getSetting(). initTestCase()
 * must redirect the store before a test touches it, since children take its place from the
 * inherited environment.
 */
#include "platform/core/Settings.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace platform;

// The second process of the round trip is this program itself, started with
// --save KEY VALUE or --print KEY.
namespace {
int childMain(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testsupport::isolateSettings(qEnvironmentVariable("XDG_CONFIG_HOME"));
    const QStringList args = app.arguments();
    if (args.at(1) == QLatin1String("--save") && args.size() == 4) {
        saveSetting(QStringLiteral("Brimstow"), QStringLiteral("General"), args.at(2), args.at(3));
        return 0;
    }
    if (args.at(1) == QLatin1String("--print") && args.size() == 3) {
        const QString value = getSetting(QStringLiteral("Brimstow"), QStringLiteral("General"),
                                         args.at(2), QStringLiteral("<none>"));
        std::fputs(value.toUtf8().constData(), stdout);
        return 0;
    }
    return 2;
}
} // namespace

class TestSettings : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;

    QString runChild(const QStringList& args) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), args);
        // A timeout or a nonzero exit code, such as childMain()'s 2 for unknown arguments, becomes
        // a text no test expects, so the caller's comparison fails.
        if (!child.waitForFinished(30000) || child.exitCode() != 0)
            return QStringLiteral("<child failed>");
        return QString::fromUtf8(child.readAllStandardOutput());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        // Before the first QSettings: the store goes under this folder, and
        // the child inherits the same environment.
        testsupport::isolateSettings(tmp_.path() + QStringLiteral("/config"));
        qputenv("HOME", QFile::encodeName(tmp_.path() + QStringLiteral("/home")));
    }

    void valueWrittenByOneProcessReadsBackInAnother() {
        const QString folder = QStringLiteral("/media/Sicherung \u00e9/backup");
        // --save prints nothing, so an empty result means the child succeeded.
        QCOMPARE(runChild({"--save", "BackupDir", folder}), QString());
        QCOMPARE(getSetting("Brimstow", "General", "BackupDir"), folder);

#ifdef _WIN32
        QFile file(tmp_.path() + QStringLiteral("/config/Brimstow/Brimstow.ini"));
#else
        QFile file(tmp_.path() + QStringLiteral("/config/Brimstow/Brimstow.conf"));
#endif
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        file.close(); // Windows replaces no file that is open
        // QSettings reserves the name General for keys without a group, so a group really called
        // General is written as %General.
        QVERIFY2(text.contains("[%General]") && text.contains("BackupDir="), text.constData());

        const QString other = QStringLiteral("/home/pilot/gauges backup");
        saveSetting("Brimstow", "General", "BackupDir", other);
        QCOMPARE(runChild({"--print", "BackupDir"}), other);
    }

    void missingKeyGivesDefault() {
        QCOMPARE(getSetting("Brimstow", "General", "NoSuchKey"), QString());
        QCOMPARE(getSetting("Brimstow", "General", "NoSuchKey", "dflt"), QStringLiteral("dflt"));
        QCOMPARE(runChild({"--print", "NoSuchKey"}), QStringLiteral("<none>"));
    }
};

int main(int argc, char** argv) {
    // Qt Test's own options start with a single dash: -v2 goes on to qExec(), --print to the
    // child.
    if (argc > 1 && argv[1][0] == '-' && argv[1][1] == '-')
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings.moc"
