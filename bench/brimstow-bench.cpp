// brimstow-bench: times Scan and Find on one generated installation.
//
//   brimstow-bench --sim DIR --program DIR [--modes floor,floorraw,scan,find,gui]
//                  [--runs N] [--warmup N] [--manifest FILE]
//
// Every mode runs `warmup` times untimed, then `runs` times timed; the median
// is reported. One line per mode:
//   RESULT mode=scan median_ms=... min_ms=... max_ms=... runs=5 peak_kb=... ok=1
// peak_kb is the process's peak resident size when the mode ends (getrusage
// keeps the peak of the whole process, so run one mode per process to see a
// mode's own peak). ok=0 means the answer differs from what the manifest
// says the installation holds; a CHECK line says how.
#include "app/FolderList.h"
#include "app/MainForm.h"
#include "commands/Commands.h"
#include "engine/GauModule.h"
#include "engine/GauWindow.h"
#include "platform/core/Error.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/gui/Dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace fs = platform::fs;
using platform::kSep;

namespace {

struct Options {
    QString sim, program, manifest;
    QStringList modes = {"floor", "scan", "find"};
    int runs = 5;
    int warmup = 1;
};

// The window the engine sees in the benchmark: it paints nothing and never
// asks the engine to stop, so the engine figures are the engine's own cost.
class NullWindow : public GauWindow {
public:
    void setMsg(const QString&) override {}
    void setMsgBottom(const QString&) override {}
    void setSpace(const QString&) override {}
    void flush() override {}
    bool allPanelsChecked() const override { return true; } // the start-up state
    void setCleanEnabled(bool) override {}
    void hideList() override {}
    void showList() override {}
    void clearList() override { items_ = 0; }
    void addListItem(const QString&) override { ++items_; }
    int listCount() const override { return items_; }
    void setListItemChecked(int, bool) override {}
    bool yield() override { return false; }

private:
    int items_ = 0;
};

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

QHash<QString, qint64> readManifest(const QString& path) {
    QHash<QString, qint64> m;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return m;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            m.insert(line.left(eq), line.mid(eq + 1).toLongLong());
    }
    return m;
}

// --- the floor: what Scan must at least do --------------------------------

// A panel file as Scan picks it with "Check all *.CFG files" on.
bool isPanelFile(const QString& name) {
    const QString u = platform::upperCase(name);
    return u.endsWith(QLatin1String(".CFG")) && u != QLatin1String("AIRCRAFT.CFG") &&
           u != QLatin1String("MODEL.CFG") && u != QLatin1String("SOUND.CFG");
}

bool isSkippedFolder(const QString& name) {
    const QString u = platform::upperCase(name);
    return u == QLatin1String("SOUND") || u == QLatin1String("MODEL") ||
           u.startsWith(QLatin1String("TEXTURE"));
}

struct FloorCount {
    qint64 folders = 0, files = 0, units = 0, lines = 0, gauges = 0;
};

// Lists each folder Scan enters once, in its spelling on disk (so no lookup
// has to ignore letter case), and reads every panel file once: with the
// layer's TextReader (line splitting and decoding, no parsing), or raw.
void floorFolder(const QString& folder, bool raw, FloorCount& c) {
    const fs::Listing all(folder, fs::maskFilesAndFolders);
    ++c.folders;
    QStringList subfolders;
    for (const QString& name : all.names()) {
        const QString path = folder + name;
        if (fs::isFolder(path)) {
            if (!isSkippedFolder(name))
                subfolders << name;
        } else if (isPanelFile(name)) {
            ++c.files;
            if (raw) {
                QFile f(path);
                if (!f.open(QIODevice::ReadOnly))
                    throw platform::Error(1, "Cannot read " + path);
                c.units += f.readAll().size();
            } else {
                fs::TextReader reader(path);
                while (!reader.atEnd()) {
                    c.units += reader.readLine().size();
                    ++c.lines;
                }
            }
        }
    }
    for (const QString& name : subfolders)
        floorFolder(folder + name + kSep, raw, c);
}

FloorCount runFloor(const QString& sim, bool raw) {
    fs::RunCache cache;
    FloorCount c;
    floorFolder(fs::resolvePath(sim + kSep + "AIRCRAFT") + kSep, raw, c);
    const fs::Listing gauges(fs::resolvePath(sim + kSep + "GAUGES") + kSep + "*.GAU",
                             fs::maskFiles);
    c.gauges = gauges.names().size();
    return c;
}

// --- the engine, as the Scan and Find commands drive it --------------------

int runEngineScan(const QString& sim) {
    fs::RunCache cache; // the command holds one for its run
    NullWindow window;
    GauModule::ResetForScan();
    GauModule::LoadExclusionList();
    const QString path = sim + kSep;
    GauModule::ScanPanelFolder(window, path + "AIRCRAFT" + kSep, false);
    GauModule::LoadInstalledGauges(window, path);
    return GauModule::MarkUnusedGauges(window, path);
}

int runEngineFind(const QString& sim) {
    fs::RunCache cache;
    NullWindow window;
    GauModule::ResetForFind();
    const QString path = sim + kSep;
    GauModule::ScanPanelFolder(window, path + "AIRCRAFT" + kSep, true);
    GauModule::LoadInstalledGauges(window, path);
    return GauModule::FindMissingGauges(window);
}

// --- timing ----------------------------------------------------------------

struct Timing {
    double median = 0, min = 0, max = 0;
};

Timing timeIt(int warmup, int runs, const std::function<void()>& body) {
    for (int i = 0; i < warmup; ++i)
        body();
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        body();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    Timing r;
    r.median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    r.min = ms.front();
    r.max = ms.back();
    return r;
}

bool check(const char* mode, const char* what, qint64 got, const QHash<QString, qint64>& m,
           const char* key) {
    if (!m.contains(key))
        return true;
    const bool ok = got == m.value(key);
    if (!ok)
        std::printf("CHECK mode=%s %s=%lld expected=%lld\n", mode, what, (long long)got,
                    (long long)m.value(key));
    return ok;
}

void report(const char* mode, const Timing& t, int runs, bool ok, const QString& extra = {}) {
    std::printf(
        "RESULT mode=%s median_ms=%.2f min_ms=%.2f max_ms=%.2f runs=%d peak_kb=%ld ok=%d%s\n", mode,
        t.median, t.min, t.max, runs, peakKb(), ok ? 1 : 0,
        extra.isEmpty() ? "" : qPrintable(" " + extra));
    std::fflush(stdout);
}

// --- Scan through the main window -----------------------------------------

bool runGui(const Options& o, const QHash<QString, qint64>& m) {
    // Nothing of the user's own is read or written: settings in test mode,
    // an empty Wine prefix, the exclusion file in a folder of our own.
    QTemporaryDir prefix, programFolder;
    qputenv("WINEPREFIX", QFile::encodeName(prefix.path()));
    QStandardPaths::setTestModeEnabled(true);
    QFile::copy(o.program + kSep + "sysgau.txt", programFolder.path() + kSep + "sysgau.txt");
    platform::setProgramFolderForTesting(QDir::toNativeSeparators(programFolder.path()));

    int boxes = 0;
    QString lastBox;
    platform::ui::setMessageHandler([&](const platform::ui::Message& msg) {
        ++boxes;
        lastBox = msg.text;
        return msg.buttons == platform::ui::Buttons::YesNo ? platform::ui::Answer::No
                                                           : platform::ui::Answer::Ok;
    });
    platform::ui::setExitHandler([&](int code) {
        std::printf("CHECK mode=gui exit=%d message=\"%s\"\n", code, qPrintable(lastBox));
        std::fflush(stdout);
        std::_Exit(3);
    });

    MainForm form;
    commands::connectCommands(form);
    form.Load();
    form.show();
    if (!QTest::qWaitForWindowExposed(&form, 10000))
        std::printf("CHECK mode=gui window not exposed\n");
    if (!form.Dir->setPath(o.sim) || !form.cmdScan->isEnabled()) {
        std::printf("CHECK mode=gui Scan not enabled for %s\n", qPrintable(o.sim));
        return false;
    }
    QCoreApplication::processEvents();

    const Timing t = timeIt(o.warmup, o.runs, [&] {
        form.cmdScan->click(); // returns when Scan has ended
        // What Scan left to paint reaches the screen (and, under X, the server).
        QCoreApplication::processEvents();
        QGuiApplication::sync();
    });
    bool ok = true;
    int checked = 0;
    for (int i = 0; i < form.GauList->count(); ++i)
        checked += form.GauList->item(i)->checkState() == Qt::Checked;
    ok &= check("gui", "list", form.GauList->count(), m, "expect_installed");
    ok &= check("gui", "checked", checked, m, "expect_unused");
    const QString platformName = QGuiApplication::platformName();
    report("gui", t, o.runs, ok, "platform=" + platformName + " boxes=" + QString::number(boxes));
    return ok;
}

int usage() {
    std::fprintf(stderr,
                 "usage: brimstow-bench --sim DIR --program DIR [--modes floor,floorraw,scan,"
                 "find,gui] [--runs N] [--warmup N] [--manifest FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString key = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (key == "--sim")
            o.sim = value;
        else if (key == "--program")
            o.program = value;
        else if (key == "--manifest")
            o.manifest = value;
        else if (key == "--modes")
            o.modes = value.split(',', Qt::SkipEmptyParts);
        else if (key == "--runs")
            o.runs = std::max(1, value.toInt());
        else if (key == "--warmup")
            o.warmup = std::max(0, value.toInt());
        else
            return usage();
    }
    if (o.sim.isEmpty() || o.program.isEmpty())
        return usage();
    o.sim = QDir::toNativeSeparators(QDir(o.sim).absolutePath());
    o.program = QDir::toNativeSeparators(QDir(o.program).absolutePath());
    const QHash<QString, qint64> m = readManifest(o.manifest);

    std::unique_ptr<QCoreApplication> app;
    if (o.modes.contains("gui"))
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    platform::setProgramFolderForTesting(o.program); // the engine's sysgau.txt

    bool allOk = true;
    try {
        for (const QString& mode : o.modes) {
            if (mode == "floor" || mode == "floorraw") {
                const bool raw = mode == "floorraw";
                FloorCount c;
                const Timing t = timeIt(o.warmup, o.runs, [&] { c = runFloor(o.sim, raw); });
                bool ok = check(qPrintable(mode), "files", c.files, m, "panel_files");
                ok &= check(qPrintable(mode), "folders", c.folders, m, "folders_listed");
                if (raw)
                    ok &= check(qPrintable(mode), "bytes", c.units, m, "panel_bytes");
                report(qPrintable(mode), t, o.runs, ok,
                       QString("folders=%1 files=%2 lines=%3 gauges=%4")
                           .arg(c.folders)
                           .arg(c.files)
                           .arg(c.lines)
                           .arg(c.gauges));
                allOk &= ok;
            } else if (mode == "scan") {
                int unused = 0;
                const Timing t = timeIt(o.warmup, o.runs, [&] { unused = runEngineScan(o.sim); });
                bool ok = check("scan", "unused", unused, m, "expect_unused");
                ok &= check("scan", "installed", GauModule::nGau, m, "expect_installed");
                ok &= check("scan", "names", GauModule::colGauUsed.size(), m, "scan_names");
                report("scan", t, o.runs, ok,
                       QString("unused=%1 names=%2").arg(unused).arg(GauModule::colGauUsed.size()));
                allOk &= ok;
            } else if (mode == "find") {
                // Find uses the exclusion list of the Scan before it.
                if (!o.modes.contains("scan"))
                    runEngineScan(o.sim);
                int missing = 0;
                const Timing t = timeIt(o.warmup, o.runs, [&] { missing = runEngineFind(o.sim); });
                bool ok = check("find", "missing", missing, m, "expect_missing");
                ok &= check("find", "names", GauModule::colGauUsed.size(), m, "find_names");
                report(
                    "find", t, o.runs, ok,
                    QString("missing=%1 names=%2").arg(missing).arg(GauModule::colGauUsed.size()));
                allOk &= ok;
            } else if (mode == "gui") {
                allOk &= runGui(o, m);
            } else {
                return usage();
            }
        }
    } catch (const platform::Error& e) {
        std::printf("CHECK error=%d description=\"%s\"\n", e.number(), qPrintable(e.description()));
        return 1;
    } catch (const GauModule::Stopped&) {
        std::printf("CHECK stopped\n");
        return 1;
    }
    return allOk ? 0 : 1;
}
