#include "PanelWalk.h"

#include "GaugeLine.h"

#include "platform/core/Paths.h"

#include <QThread>
#include <algorithm>
#include <functional>

namespace GauModule::detail {

namespace fs = platform::fs;

namespace {

// A file name holds at most 255 characters, ".GAU" included.
constexpr qsizetype kLongestGaugeName = 255 - 4;
constexpr int kMostWorkers = 16;

std::atomic<int> g_liveWorkers{0};

// What a result costs beyond its names' characters.
constexpr qint64 kNodeBytes = 256;

qint64 weightOf(const PanelNames& names) {
    qint64 bytes = kNodeBytes;
    for (const QString& name : names.names)
        bytes += 2 * name.size() + 32;
    return bytes;
}

qint64 weightOf(const fs::Listing& listing) {
    qint64 bytes = kNodeBytes;
    for (const QString& name : listing.names())
        bytes += 2 * name.size() + 32;
    return bytes;
}

} // namespace

bool isPassedOverFolder(const QString& upperName) {
    return upperName == QLatin1String("SOUND") || upperName == QLatin1String("MODEL") ||
           upperName.startsWith(QLatin1String("TEXTURE"));
}

bool isPassedOverFile(const QString& upperName) {
    return upperName == QLatin1String("AIRCRAFT.CFG") || upperName == QLatin1String("MODEL.CFG") ||
           upperName == QLatin1String("SOUND.CFG");
}

// On Linux the entry's own name: two entries may share an upper-cased name
// there, and the upper-cased one would reach the first of them every time. On
// Windows the upper-cased name, which reaches the one entry there is and is
// what the panel paths record.
QString entryName(const QString& name) {
#ifdef _WIN32
    return platform::upperCase(name);
#else
    return name;
#endif
}

PanelNames ReadPanelNames(const QString& panelPath, bool findMode, const std::atomic<bool>* stop) {
    PanelNames out;
    try {
        fs::TextReader reader(panelPath);
        GaugeLineParser parser;
        // A name the file named before adds nothing: the scanner records a
        // name and its panel file at the first sight of the pair.
        QSet<QString> seen;
        bool begun = false;
        const std::function<void(QStringView)> feed = [&](QStringView piece) {
            if (!begun) {
                parser.begin(findMode);
                begun = true;
            }
            parser.feed(piece);
        };
        for (;;) {
            if (stop && stop->load(std::memory_order_relaxed))
                break;
            // A line comes whole unless it is too long to hold, and then in
            // pieces; both give the same names.
            QStringView line;
            begun = false;
            const fs::TextReader::Line got = reader.readLine(line, feed);
            if (got == fs::TextReader::Line::End)
                break;
            if (got == fs::TextReader::Line::Whole ? !parser.parseWhole(line, findMode)
                                                   : !begun || !parser.finish())
                continue;
            const qsizetype whole = parser.text().size();
            VisitGaugeLineNames(parser, [&](QStringView name) {
                // A scan-mode line of n parts yields n names of growing
                // length. A shorter name than the whole text that is longer
                // than any file name can match no installed gauge; recording
                // them all would make one hostile line cost the square of its
                // length.
                if (!findMode && name.size() > kLongestGaugeName && name.size() < whole)
                    return;
                QString text = name.toString();
                if (seen.contains(text))
                    return;
                seen.insert(text);
                out.names.append(std::move(text));
                out.cut.append(parser.cut() && name.size() == whole);
            });
        }
    } catch (...) {
        out.failure = std::current_exception();
    }
    return out;
}

int PanelWalk::workersFor(int workers) {
    if (workers >= 0)
        return workers;
    // The scanner's own thread takes what no worker has begun, so one
    // processor alone gains nothing from a worker.
    const int processors = QThread::idealThreadCount();
    return processors <= 1 ? 0 : std::min(processors, kMostWorkers);
}

PanelWalk::PanelWalk(const WalkRules& rules, int workers) : rules_(rules) {
    threads_.reserve(size_t(std::max(0, workers)));
    for (int i = 0; i < workers; ++i)
        threads_.emplace_back([this] { work(); });
}

PanelWalk::~PanelWalk() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    workCv_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

WalkNodePtr PanelWalk::addRoot(const QString& folder, int index) {
    auto node = std::make_shared<WalkNode>();
    node->key = {quint32(index)};
    node->path = folder;
    std::lock_guard lock(mutex_);
    pushLocked(node);
    return node;
}

void PanelWalk::pushLocked(const WalkNodePtr& node) {
    // Without workers nothing takes from the queue: the scanner finds each
    // node through its parent.
    if (threads_.empty())
        return;
    heap_.push_back(node);
    std::push_heap(heap_.begin(), heap_.end(), Later{});
    workCv_.notify_one();
}

bool PanelWalk::isDroppedLocked(const WalkNode& node) const {
    for (const WalkNode* n = &node; n; n = n->parent.get())
        if (n->dropped)
            return true;
    return false;
}

void PanelWalk::compute(WalkNode& node) {
    if (node.isFolder) {
        node.identity = fs::folderIdentity(node.path);
        node.listing.emplace(node.path, fs::maskFilesAndFolders);
        node.weight = weightOf(*node.listing);
    } else {
        node.names = ReadPanelNames(node.path, rules_.findMode, &stop_);
        node.weight = weightOf(node.names);
    }
}

void PanelWalk::expandLocked(const WalkNodePtr& node) {
    if (node->expanded || !node->listing || node->listing->error() != 0)
        return;
    node->expanded = true;
    const fs::Listing& all = *node->listing;
    quint32 place = 0;
    const auto child = [&](bool isFolder, const QString& name) {
        auto c = std::make_shared<WalkNode>();
        c->isFolder = isFolder;
        c->key = node->key;
        c->key.push_back(place++);
        c->path = node->path + entryName(name);
        if (isFolder)
            c->path += platform::kSep;
        c->parent = node;
        return c;
    };
    for (qsizetype i = 0; i < all.names().size(); ++i) {
        const QString& name = all.names().at(i);
        if (all.isFolder(i) && !isPassedOverFolder(fs::nameKey(name)))
            node->subfolders.push_back(child(true, name));
    }
    const fs::Listing panels = all.filtered(rules_.panelPattern, fs::maskFiles);
    for (const QString& name : panels.names())
        if (!isPassedOverFile(fs::nameKey(name)))
            node->panels.push_back(child(false, name));
    for (const WalkNodePtr& c : node->subfolders)
        pushLocked(c);
    for (const WalkNodePtr& c : node->panels)
        pushLocked(c);
}

int PanelWalk::liveWorkersForTesting() {
    return g_liveWorkers.load();
}

void PanelWalk::work() {
    ++g_liveWorkers;
    struct Ended {
        ~Ended() { --g_liveWorkers; }
    } ended;
    std::unique_lock lock(mutex_);
    for (;;) {
        workCv_.wait(lock, [&] {
            return stop_ || (!heap_.empty() && held_ < kMostHeld && heldBytes_ < kMostHeldBytes);
        });
        if (stop_)
            return;
        std::pop_heap(heap_.begin(), heap_.end(), Later{});
        WalkNodePtr node = std::move(heap_.back());
        heap_.pop_back();
        if (node->state != WalkNode::State::Queued || isDroppedLocked(*node))
            continue;
        node->state = WalkNode::State::Running;
        lock.unlock();
        compute(*node);
        lock.lock();
        node->state = WalkNode::State::Done;
        if (isDroppedLocked(*node))
            continue;
        node->held = true;
        ++held_;
        heldBytes_ += node->weight;
        // A real folder is expanded once: a link back up the tree would
        // otherwise be listed without end. Which of its names the scanner
        // enters is the scanner's to say; it expands the one it enters
        // itself when a worker took another.
        if (node->isFolder && node->listing->error() == 0 &&
            (node->identity.isEmpty() || !claimed_.contains(node->identity))) {
            if (!node->identity.isEmpty())
                claimed_.insert(node->identity);
            expandLocked(node);
        }
        doneCv_.notify_all();
    }
}

WalkNode& PanelWalk::take(const WalkNodePtr& node) {
    std::unique_lock lock(mutex_);
    if (node->state == WalkNode::State::Queued) {
        node->state = WalkNode::State::Running;
        lock.unlock();
        compute(*node);
        lock.lock();
        node->state = WalkNode::State::Done;
    } else {
        doneCv_.wait(lock, [&] { return node->state == WalkNode::State::Done; });
    }
    if (node->held) {
        node->held = false;
        --held_;
        heldBytes_ -= node->weight;
        workCv_.notify_all();
    }
    if (node->isFolder && node->listing->error() == 0 && !node->expanded) {
        if (!node->identity.isEmpty())
            claimed_.insert(node->identity);
        expandLocked(node);
    }
    return *node;
}

void PanelWalk::dropLocked(WalkNode& node) {
    node.dropped = true;
    if (node.held) {
        node.held = false;
        --held_;
        heldBytes_ -= node.weight;
    }
    for (const WalkNodePtr& c : node.subfolders)
        if (c)
            dropLocked(*c);
    for (const WalkNodePtr& c : node.panels)
        if (c)
            dropLocked(*c);
}

void PanelWalk::drop(const WalkNodePtr& node) {
    {
        std::lock_guard lock(mutex_);
        dropLocked(*node);
    }
    workCv_.notify_all();
}

} // namespace GauModule::detail
