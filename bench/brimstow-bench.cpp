// brimstow-bench: times Scan and Find on one generated installation.
//
//   brimstow-bench --sim DIR --program DIR [--manifest FILE] [--runs N] [--warmup N]
//                  [--modes floor,floorraw,scan,scan1,steps,find,find1,same,gui,handoff,
//                           peer-NAME...]
//                  [--peer-NAME COMMAND]... [--read-ahead on|off]
//                  [--workers N]
//
// The figures run in rounds: each round runs every mode once, in the order
// given, so a machine that is busy for a while slows every figure alike.
// `warmup` rounds go untimed, then `runs` timed rounds; medians are
// reported, one line per mode:
//   RESULT mode=scan median_ms=... min_ms=... max_ms=... runs=5 peak_kb=... ok=1
// peak_kb is the process's peak resident size at the end (getrusage keeps the
// peak of the whole process, so run one mode per process to see a mode's own
// peak; child_peak_kb is the largest of the commands it ran). "steps" is
// Scan again, timed step by step; "same" runs Scan and Find with the panels
// read by workers and by the scanner alone and checks that every table is the
// same; a peer mode runs a shell command. ok=0 means the answer differs from what the manifest says
// the installation holds; a CHECK line says how. `--read-ahead off` runs Scan and Find without the
// threads that list the gauge folders ahead of them;
// `--workers N` reads the panels with N threads beside the scanner's own (0:
// the scanner alone; by default one per processor). "scan1" and "find1" are
// Scan and Find by the scanner alone, on the first processor the process may
// use: taken round after round beside the figures with workers, they are
// what those are compared with on the same processors at the same time.
// "handoff" times a cache line passed between the first two processors the
// process may use (handoff_ns, its median over the rounds, and the fastest
// and slowest): what threads handing work to one another pay.
#include "app/FolderList.h"
#include "app/GaugeList.h"
#include "app/MainForm.h"
#include "commands/gui/Commands.h"
#include "engine/EngineState.h"
#include "engine/GauModule.h"
#include "engine/GauWindow.h"
#include "platform/core/Error.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Paths.h"
#include "platform/core/Process.h"
#include "platform/core/ReadAhead.h"
#include "platform/core/TestHooks.h"
#include "platform/gui/Dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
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
    bool showsProgress() const override { return false; }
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

// Processor time used so far by every thread of this process and by the
// commands it ran and waited for, in ms.
double cpuMsSoFar() {
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return ms(self.ru_utime) + ms(self.ru_stime) + ms(children.ru_utime) + ms(children.ru_stime);
}

long peakKb(int who = RUSAGE_SELF) {
    rusage u{};
    getrusage(who, &u);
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
                // By its bytes: a name that is not UTF-8 is no QFile name.
                FILE* f = std::fopen(fs::toNative(path).constData(), "rb");
                if (!f)
                    throw platform::Error(1, "Cannot read " + path);
                char buffer[1 << 16];
                for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
                    c.units += qint64(n);
                std::fclose(f);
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
    // Every AIRCRAFT and GAUGES folder at the top, as Scan takes them.
    const QString path = sim + kSep;
    for (const QString& folder : GauModule::TopFolders(path, QStringLiteral("AIRCRAFT")))
        floorFolder(folder, raw, c);
    for (const QString& folder : GauModule::TopFolders(path, QStringLiteral("GAUGES")))
        c.gauges += fs::Listing(folder + "*.GAU", fs::maskFiles).names().size();
    return c;
}

// --- the engine, as the Scan and Find commands drive it --------------------

int runEngineScan(const QString& sim) {
    fs::RunCache cache; // the command holds one for its run
    NullWindow window;
    GauModule::ResetForScan();
    GauModule::LoadExclusionList();
    const QString path = sim + kSep;
    GauModule::ScanAircraftFolders(window, path, false);
    GauModule::LoadInstalledGauges(window, path);
    return GauModule::MarkUnusedGauges(window, path);
}

// Runs `run` by the scanner alone, on the first processor of those the
// process may use.
// The first `count` processors the calling thread may use, fewer where it
// may use fewer.
std::vector<int> firstProcessors(int count) {
    std::vector<int> cpus;
    cpu_set_t all;
    if (pthread_getaffinity_np(pthread_self(), sizeof all, &all) != 0)
        return cpus;
    for (int c = 0; c < CPU_SETSIZE && int(cpus.size()) < count; ++c)
        if (CPU_ISSET(c, &all))
            cpus.push_back(c);
    return cpus;
}

void pinToProcessor(int cpu) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
}

template <typename Run> auto onOneProcessor(Run run) {
    cpu_set_t all;
    pthread_getaffinity_np(pthread_self(), sizeof all, &all);
    if (const std::vector<int> first = firstProcessors(1); !first.empty())
        pinToProcessor(first[0]);
    const int workers = GauModule::detail::scanWorkers;
    GauModule::detail::scanWorkers = 0;
    const auto result = run();
    GauModule::detail::scanWorkers = workers;
    pthread_setaffinity_np(pthread_self(), sizeof all, &all);
    return result;
}

// How long a cache line takes to pass from the first processor the process
// may use to the second, in ns, one way: two threads, one on each, hand a
// number back and forth. Two processors of one die pass it through the cache
// they share; on a virtual machine, two of them may stand on different dies
// of the host for a while, and all that threads hand to one another then
// costs several times as much. 0 for a process with one processor.
double handoffNs() {
    const std::vector<int> cpus = firstProcessors(2);
    if (cpus.size() < 2)
        return 0;
    cpu_set_t all;
    pthread_getaffinity_np(pthread_self(), sizeof all, &all);
    // At most so many passes, and no more than a moment: on a busy machine
    // either thread may have to wait for its processor at each pass.
    constexpr int kPasses = 100000;
    constexpr qint64 kMostNs = 200'000'000;
    constexpr int kDone = -1;
    alignas(64) std::atomic<int> ball{0};
    std::thread other([&] {
        pinToProcessor(cpus[1]);
        for (int i = 0;; ++i) {
            int seen;
            while ((seen = ball.load(std::memory_order_acquire)) != 2 * i + 1) {
                if (seen == kDone)
                    return;
            }
            ball.store(2 * i + 2, std::memory_order_release);
        }
    });
    pinToProcessor(cpus[0]);
    QElapsedTimer t;
    t.start();
    int passes = 0;
    while (passes < kPasses && (passes % 1024 != 0 || t.nsecsElapsed() < kMostNs)) {
        ball.store(2 * passes + 1, std::memory_order_release);
        while (ball.load(std::memory_order_acquire) != 2 * passes + 2) {
        }
        ++passes;
    }
    const double ns = double(t.nsecsElapsed()) / (2.0 * passes);
    ball.store(kDone, std::memory_order_release);
    other.join();
    pthread_setaffinity_np(pthread_self(), sizeof all, &all);
    return ns;
}

// The same Scan, step by step: where its time goes.
struct Steps {
    std::vector<double> panels, inventory, marking;
};

void runEngineScanSteps(const QString& sim, Steps& steps) {
    fs::RunCache cache;
    NullWindow window;
    GauModule::ResetForScan();
    GauModule::LoadExclusionList();
    const QString path = sim + kSep;
    QElapsedTimer t;
    t.start();
    GauModule::ScanAircraftFolders(window, path, false);
    steps.panels.push_back(double(t.nsecsElapsed()) / 1e6);
    t.restart();
    GauModule::LoadInstalledGauges(window, path);
    steps.inventory.push_back(double(t.nsecsElapsed()) / 1e6);
    t.restart();
    GauModule::MarkUnusedGauges(window, path);
    steps.marking.push_back(double(t.nsecsElapsed()) / 1e6);
}

int runEngineFind(const QString& sim) {
    fs::RunCache cache;
    NullWindow window;
    GauModule::ResetForFind();
    const QString path = sim + kSep;
    GauModule::ScanAircraftFolders(window, path, true);
    GauModule::LoadInstalledGauges(window, path);
    return GauModule::FindMissingGauges(window);
}

// Everything Scan and then Find leave in the tables and their rows, as text.
QStringList scanAndFindTables(const QString& sim) {
    using namespace GauModule;
    QStringList out;
    const auto used = [&] {
        out << "|used" << colGauUsed << "|first panel" << colGauPanel << "|panels" << colPanelFiles;
        for (const QList<int>& panels : colGauPanels) {
            QStringList numbers;
            for (int k : panels)
                numbers << QString::number(k);
            out << numbers.join(',');
        }
    };
    out << QString::number(runEngineScan(sim)) << QString::number(unusedBytes);
    used();
    out << "|gauges" << cGau.mid(0, nGau + 1) << cGauFile.mid(0, nGau + 1);
    ListGauges();
    for (const ListedGauge& row : listedGauges)
        out << QString::number(row.bytes);
    out << "|find" << QString::number(runEngineFind(sim));
    used();
    out << "|missing" << colGauMissing;
    return out;
}

// Whether Scan and Find with the panels read by workers leave exactly the
// tables that the scanner reading alone leaves.
bool sameAsSequential(const QString& sim, QString& extra) {
    const int workers = GauModule::detail::scanWorkers;
    GauModule::detail::scanWorkers = 0;
    const QStringList alone = scanAndFindTables(sim);
    GauModule::detail::scanWorkers = workers;
    const QStringList ahead = scanAndFindTables(sim);
    extra = QString("entries=%1").arg(alone.size());
    if (ahead == alone)
        return true;
    qsizetype i = 0;
    while (i < ahead.size() && i < alone.size() && ahead.at(i) == alone.at(i))
        ++i;
    std::printf("CHECK mode=same entry=%lld workers=\"%s\" alone=\"%s\"\n", (long long)i,
                qPrintable(ahead.value(i).left(200)), qPrintable(alone.value(i).left(200)));
    return false;
}

// --- timing ----------------------------------------------------------------

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One figure: what one run does, what it checks afterwards, its timings.
struct Figure {
    QString mode;
    std::function<void()> run;
    std::function<bool(QString& extra)> verify;
    std::vector<double> ms;
    std::vector<double> cpuMs;
};

bool check(const QString& mode, const char* what, qint64 got, const QHash<QString, qint64>& m,
           const char* key) {
    if (!m.contains(key))
        return true;
    const bool ok = got == m.value(key);
    if (!ok)
        std::printf("CHECK mode=%s %s=%lld expected=%lld\n", qPrintable(mode), what, (long long)got,
                    (long long)m.value(key));
    return ok;
}

// --- Scan through the main window -----------------------------------------

// The main window with its commands, on nothing of the user's own: settings
// in test mode, an empty Wine prefix, the exclusion file in a folder of ours.
struct GuiScan {
    QTemporaryDir prefix, programFolder;
    std::unique_ptr<MainForm> form;
    int boxes = 0;
    QString lastBox;

    bool open(const Options& o) {
        qputenv("WINEPREFIX", QFile::encodeName(prefix.path()));
        QStandardPaths::setTestModeEnabled(true);
        QFile::copy(o.program + kSep + "sysgau.txt", programFolder.path() + kSep + "sysgau.txt");
        platform::setProgramFolderForTesting(QDir::toNativeSeparators(programFolder.path()));
        platform::ui::setMessageHandler([this](const platform::ui::Message& msg) {
            ++boxes;
            lastBox = msg.text;
            return msg.buttons == platform::ui::Buttons::YesNo ? platform::ui::Answer::No
                                                               : platform::ui::Answer::Ok;
        });
        platform::ui::setExitHandler([this](int code) {
            std::printf("CHECK mode=gui exit=%d message=\"%s\"\n", code, qPrintable(lastBox));
            std::fflush(stdout);
            std::_Exit(3);
        });
        form = std::make_unique<MainForm>();
        commands::connectCommands(*form);
        form->Load();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get(), 10000))
            std::printf("CHECK mode=gui window not exposed\n");
        if (!form->Dir->setPath(o.sim) || !form->cmdScan->isEnabled()) {
            std::printf("CHECK mode=gui Scan not enabled for %s\n", qPrintable(o.sim));
            return false;
        }
        QCoreApplication::processEvents();
        return true;
    }

    void scan() {
        form->cmdScan->click(); // returns when Scan has ended
        // What Scan left to paint reaches the screen (and, under X, the server).
        QCoreApplication::processEvents();
        QGuiApplication::sync();
    }

    bool verify(const QHash<QString, qint64>& m, QString& extra) {
        int checked = 0;
        for (int i = 0; i < form->GauList->count(); ++i)
            checked += form->GauList->isChecked(i);
        bool ok = check("gui", "list", form->GauList->count(), m, "expect_installed");
        ok &= check("gui", "checked", checked, m, "expect_unused");
        extra = "platform=" + QGuiApplication::platformName() + " boxes=" + QString::number(boxes);
        return ok;
    }
};

int usage() {
    std::fprintf(stderr,
                 "usage: brimstow-bench --sim DIR --program DIR [--modes floor,floorraw,scan,scan1,"
                 "steps,find,find1,same,gui,handoff,peer-NAME...]\n"
                 "                      [--runs N] [--warmup N] [--manifest FILE]\n"
                 "                      [--peer-NAME COMMAND]... [--read-ahead on|off] "
                 "[--workers N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    platform::process::holdAllocatorThresholds(); // as the program's main does
    Options o;
    QHash<QString, QString> peers;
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
        else if (key == "--read-ahead" && (value == "on" || value == "off"))
            fs::ReadAhead::setEnabled(value == "on");
        else if (key == "--workers")
            GauModule::detail::scanWorkers = std::max(-1, value.toInt());
        else if (key.startsWith("--peer-") && key.size() > 7)
            peers.insert(key.mid(2), value);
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

    // Every figure runs once per round, in the order given, so that a machine
    // that slows down for a while slows all figures alike.
    std::vector<Figure> figures;
    FloorCount floorCount, rawCount;
    int unused = 0, missing = 0;
    Steps steps;
    GuiScan gui;
    try {
        for (const QString& mode : o.modes) {
            Figure f{mode, {}, {}, {}, {}};
            if (mode == "floor" || mode == "floorraw") {
                const bool raw = mode == "floorraw";
                FloorCount* c = raw ? &rawCount : &floorCount;
                f.run = [&o, c, raw] { *c = runFloor(o.sim, raw); };
                f.verify = [&m, c, raw, mode](QString& extra) {
                    bool ok = check(mode, "files", c->files, m, "panel_files");
                    ok &= check(mode, "folders", c->folders, m, "folders_listed");
                    if (raw)
                        ok &= check(mode, "bytes", c->units, m, "panel_bytes");
                    extra = QString("folders=%1 files=%2 lines=%3 gauges=%4")
                                .arg(c->folders)
                                .arg(c->files)
                                .arg(c->lines)
                                .arg(c->gauges);
                    return ok;
                };
            } else if (mode == "scan" || mode == "scan1") {
                if (mode == "scan1")
                    f.run = [&] { unused = onOneProcessor([&] { return runEngineScan(o.sim); }); };
                else
                    f.run = [&] { unused = runEngineScan(o.sim); };
                f.verify = [&, mode](QString& extra) {
                    // The tables hold the last run's answer, a Find's when
                    // Find ran after it in the round: check the count only.
                    extra = QString("unused=%1").arg(unused);
                    return check(mode, "unused", unused, m, "expect_unused");
                };
            } else if (mode == "steps") {
                f.run = [&] { runEngineScanSteps(o.sim, steps); };
                f.verify = [&](QString& extra) {
                    auto cut = [&](std::vector<double> v) { // the timed runs only
                        v.erase(v.begin(), v.begin() + std::min<size_t>(v.size(), o.warmup));
                        return median(v);
                    };
                    extra = QString("panels_ms=%1 inventory_ms=%2 marking_ms=%3")
                                .arg(cut(steps.panels), 0, 'f', 2)
                                .arg(cut(steps.inventory), 0, 'f', 2)
                                .arg(cut(steps.marking), 0, 'f', 2);
                    return true;
                };
            } else if (mode == "find" || mode == "find1") {
                // Find uses the exclusion list of the Scan before it.
                if (!o.modes.contains("scan") && !o.modes.contains("scan1") &&
                    !o.modes.contains("steps"))
                    runEngineScan(o.sim);
                if (mode == "find1")
                    f.run = [&] { missing = onOneProcessor([&] { return runEngineFind(o.sim); }); };
                else
                    f.run = [&] { missing = runEngineFind(o.sim); };
                f.verify = [&, mode](QString& extra) {
                    extra = QString("missing=%1").arg(missing);
                    return check(mode, "missing", missing, m, "expect_missing");
                };
            } else if (mode == "handoff") {
                auto ns = std::make_shared<std::vector<double>>();
                f.run = [ns] {
                    if (const double one = handoffNs(); one > 0)
                        ns->push_back(one);
                };
                f.verify = [ns](QString& extra) {
                    if (ns->empty())
                        return true;
                    const auto [lo, hi] = std::minmax_element(ns->begin(), ns->end());
                    extra = QString("handoff_ns=%1 handoff_min_ns=%2 handoff_max_ns=%3")
                                .arg(median(*ns), 0, 'f', 1)
                                .arg(*lo, 0, 'f', 1)
                                .arg(*hi, 0, 'f', 1);
                    return true;
                };
            } else if (mode == "same") {
                // The tables of Scan and Find against the scanner alone.
                auto same = std::make_shared<bool>(true);
                auto entries = std::make_shared<QString>();
                f.run = [&o, same, entries] { *same = sameAsSequential(o.sim, *entries); };
                f.verify = [same, entries](QString& extra) {
                    extra = *entries;
                    return *same;
                };
            } else if (mode == "gui") {
                if (!gui.open(o))
                    return 1;
                f.run = [&] { gui.scan(); };
                f.verify = [&](QString& extra) { return gui.verify(m, extra); };
            } else if (peers.contains(mode)) {
                const QByteArray command = peers.value(mode).toLocal8Bit();
                f.run = [command] {
                    if (std::system(command.constData()) != 0)
                        std::printf("CHECK peer command failed: %s\n", command.constData());
                };
                f.verify = [](QString&) { return true; };
            } else {
                return usage();
            }
            figures.push_back(std::move(f));
        }

        for (int round = 0; round < o.warmup + o.runs; ++round) {
            for (Figure& f : figures) {
                QElapsedTimer t;
                const double cpu0 = cpuMsSoFar();
                t.start();
                f.run();
                if (round >= o.warmup) {
                    f.ms.push_back(double(t.nsecsElapsed()) / 1e6);
                    f.cpuMs.push_back(cpuMsSoFar() - cpu0);
                }
                // As the window does after each command (a Scan through the
                // window does it within its time): the peak is then one
                // run's, not what the runs before it left in the allocator.
                platform::process::returnFreedMemory();
                // The answer is checked after every run, outside the timing.
                QString extra;
                if (round == 0 && !f.verify(extra))
                    std::printf("CHECK mode=%s first run wrong\n", qPrintable(f.mode));
            }
        }
    } catch (const platform::Error& e) {
        std::printf("CHECK error=%d description=\"%s\"\n", e.number(), qPrintable(e.description()));
        return 1;
    } catch (const GauModule::Stopped&) {
        std::printf("CHECK stopped\n");
        return 1;
    }

    bool allOk = true;
    for (Figure& f : figures) {
        QString extra;
        const bool ok = f.verify(extra);
        allOk &= ok;
        const auto [lo, hi] = std::minmax_element(f.ms.begin(), f.ms.end());
        std::printf("RESULT mode=%s median_ms=%.2f min_ms=%.2f max_ms=%.2f cpu_ms=%.2f runs=%d "
                    "peak_kb=%ld child_peak_kb=%ld ok=%d%s\n",
                    qPrintable(f.mode), median(f.ms), *lo, *hi, median(f.cpuMs), int(f.ms.size()),
                    peakKb(), peakKb(RUSAGE_CHILDREN), ok ? 1 : 0,
                    extra.isEmpty() ? "" : qPrintable(" " + extra));
    }
    return allOk ? 0 : 1;
}
