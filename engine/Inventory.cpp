#include "EngineState.h"
#include "GauModule.h"

#include "platform/core/FileSystem.h"
#include "platform/core/NameRules.h"
#include "platform/core/Paths.h"

#include <algorithm>
#include <numeric>

namespace GauModule {

namespace {

namespace fs = platform::fs;
using detail::GaugeInventory;

constexpr int kGauGrowth = 10000;

// One GAUGES folder's *.GAU files, in listing order, each with the name it
// is known by and whether the exclusion list holds it.
QList<GaugeInventory::Listed> listGauges(const QString& folder, const detail::NameSet& excluded,
                                         int& error) {
    fs::Listing listing(folder + QStringLiteral("*.GAU"), fs::maskFiles);
    error = listing.error();
    QList<GaugeInventory::Listed> listed;
    if (error != 0)
        return listed;
    listed.reserve(listing.names().size());
    for (const QString& name : listing.names()) {
        GaugeInventory::Listed entry;
        entry.name = name;
        if (platform::upperCase(name.right(3)) == QLatin1String("GAU")) {
            entry.gauge = fs::nameKey(name.left(std::max<qsizetype>(0, name.size() - 4)));
            entry.excluded = excluded.contains(entry.gauge);
        }
        listed.append(std::move(entry));
    }
    return listed;
}

// Slots first..first + n - 1 of names, with fileName(i) the name of slot i's
// file, in the inventory's order: ascending by name; twins by their file's
// own name, then by their GAUGES folder in listing order (the order they were
// found in, which a stable sort keeps). The slots' places, relative to
// `first`.
template <typename FileName>
QList<int> sortedOrder(const QStringList& names, const FileName& fileName, int first, int n) {
    QList<int> order(n);
    std::iota(order.begin(), order.end(), first);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (const int c = QString::compare(names[a], names[b], Qt::CaseSensitive))
            return c < 0;
        return fileName(a).compare(fileName(b), Qt::CaseSensitive) < 0;
    });
    for (int& i : order)
        i -= first;
    return order;
}

// Puts slots first..first + order.size() - 1 of cGau and cGauFile in `order`.
void putInOrder(const QList<int>& order, int first) {
    QStringList names(order.size()), files(order.size());
    for (qsizetype k = 0; k < order.size(); ++k) {
        names[k] = std::move(cGau[first + order[k]]);
        files[k] = std::move(cGauFile[first + order[k]]);
    }
    for (qsizetype k = 0; k < order.size(); ++k) {
        cGau[first + k] = std::move(names[k]);
        cGauFile[first + k] = std::move(files[k]);
    }
}

// The inventory taken ahead, when it was taken of what this one lists.
std::optional<GaugeInventory> takenAhead(const QString& simulatorPath,
                                         const QStringList& excluded) {
    std::optional<GaugeInventory> ahead = std::exchange(detail::inventoryAhead, std::nullopt);
    if (ahead && ahead->complete && nGau == 0 && ahead->simulatorPath == simulatorPath &&
        ahead->folders == detail::inventoryFolders && ahead->excluded == excluded)
        return ahead;
    return std::nullopt;
}

} // namespace

QStringList TopFolders(const QString& simulatorPath, const QString& upperName) {
    return platform::names::foldersNamed(simulatorPath, upperName);
}

namespace detail {

QStringList exclusionNames() {
    return cSysGau.mid(1, filledSlots(cSysGau, nSysGau));
}

NameSet cabinetGauges(const QStringList& folders) {
    NameSet names;
    for (const QString& folder : folders) {
        fs::Listing listing(folder + QStringLiteral("*.CAB"), fs::maskFiles);
        for (const QString& file : listing.names()) {
            const QString upper = fs::nameKey(file);
            if (upper.endsWith(QLatin1String(".CAB")))
                names.insert(upper.chopped(4));
        }
    }
    return names;
}

GaugeInventory TakeInventory(const QString& simulatorPath, const QStringList& folders,
                             const QStringList& excluded, bool measure, bool cabinets,
                             const std::atomic<bool>& stop) {
    GaugeInventory inventory;
    inventory.simulatorPath = simulatorPath;
    inventory.folders = folders;
    inventory.excluded = excluded;
    NameSet excludedSet;
    for (const QString& name : excluded)
        excludedSet.insert(name);
    QStringList names(1);
    for (const QString& folder : folders) {
        if (stop.load(std::memory_order_relaxed))
            return inventory;
        inventory.listed.append(listGauges(folder, excludedSet, inventory.error));
        if (inventory.error != 0) {
            inventory.complete = true;
            return inventory;
        }
        const QList<GaugeInventory::Listed>& listed = inventory.listed.constLast();
        for (qsizetype e = 0; e < listed.size(); ++e) {
            if (listed[e].gauge.isEmpty() || listed[e].excluded)
                continue;
            inventory.kept.append({int(inventory.listed.size() - 1), int(e)});
            names.append(listed[e].gauge);
        }
    }
    const int n = int(inventory.kept.size());
    const auto listedAt = [&](int i) -> const GaugeInventory::Listed& {
        const auto [f, e] = inventory.kept[i];
        return inventory.listed[f][e];
    };
    const auto fileName = [&](int i) { return QStringView(listedAt(i - 1).name); };
    if (n >= 2)
        inventory.order = sortedOrder(names, fileName, 1, n);
    else
        inventory.order = QList<int>(n, 0);
    if (cabinets) {
        if (stop.load(std::memory_order_relaxed))
            return inventory;
        inventory.cabinets = cabinetGauges(folders);
    }
    if (!measure) {
        inventory.complete = true;
        return inventory;
    }
    // Each gauge by its path on disk, as its folder's listing spelt it: not
    // looked up again. What cannot be measured so is left to the marking,
    // which measures it again, failing then as it would have.
    QStringList onDisk;
    for (const QString& folder : folders)
        onDisk.append(fs::resolvePath(platform::withoutTrailingSep(folder)));
    inventory.bytes = QList<qint64>(n, -1);
    for (int k = 0; k < n; ++k) {
        if (stop.load(std::memory_order_relaxed))
            return inventory;
        const int i = inventory.order[k];
        const QString& folder = onDisk[inventory.kept[i].first];
        if (!folder.isEmpty())
            inventory.bytes[k] = fs::fileLengthOnDisk(folder + platform::kSep + listedAt(i).name);
    }
    inventory.complete = true;
    return inventory;
}

} // namespace detail

void LoadInstalledGauges(GauWindow& window, const QString& simulatorPath) {
    detail::inventoryPath = simulatorPath;
    detail::inventoryFolders = TopFolders(simulatorPath, QStringLiteral("GAUGES"));
    detail::measuredAhead = {};
    detail::cabinetsAhead.reset();

    // LoadExclusionList sorts the list, and on a sorted list the walk that
    // stops at the first greater name finds exactly the names the list
    // holds: a set answers the same.
    const QStringList excludedNames = detail::exclusionNames();
    const detail::NameSet excluded =
        detail::setOfSlots(cSysGau, detail::filledSlots(cSysGau, nSysGau));
    std::optional<GaugeInventory> ahead = takenAhead(simulatorPath, excludedNames);
    if (ahead)
        detail::cabinetsAhead = std::move(ahead->cabinets);

    const int first = nGau + 1;
    const bool showsProgress = window.showsProgress();
    for (qsizetype f = 0; f < detail::inventoryFolders.size(); ++f) {
        const QString& folder = detail::inventoryFolders[f];
        int error = 0;
        const QList<GaugeInventory::Listed> listed =
            ahead ? (f < ahead->listed.size() ? ahead->listed[f] : QList<GaugeInventory::Listed>())
                  : listGauges(folder, excluded, error);
        if (ahead && f == ahead->listed.size() - 1)
            error = ahead->error;
        // A gauge folder that is there but cannot be listed would hide its
        // gauges: Find would report them missing and Scan show a list that
        // is not the installation's.
        if (error != 0)
            throw platform::Error::fromErrno(error, QStringLiteral("Cannot list the folder"),
                                             folder.chopped(1));
        for (const GaugeInventory::Listed& entry : listed) {
            if (window.yield())
                throw Stopped{};
            if (entry.gauge.isEmpty())
                continue;
            if (showsProgress)
                window.setMsg(QStringLiteral("Found ") + fs::readableName(entry.name));
            if (entry.excluded)
                continue;
            ++nGau;
            if (nGau > nGauMax)
                nGauMax += kGauGrowth;
            if (cGau.size() <= nGauMax)
                cGau.resize(nGauMax + 1);
            if (cGauFile.size() <= nGauMax)
                cGauFile.resize(nGauMax + 1);
            cGau[nGau] = entry.gauge;
            cGauFile[nGau] = folder + entry.name;
        }
    }
    window.flush();
    const int n = nGau - first + 1;
    if (ahead) {
        putInOrder(ahead->order, first);
        if (!ahead->bytes.isEmpty()) {
            detail::measuredAhead.files = cGauFile.mid(first, n);
            detail::measuredAhead.bytes = ahead->bytes;
        }
    } else if (nGau >= 2) {
        const auto fileName = [](int i) {
            const QString& path = cGauFile[i];
            return QStringView(path).mid(path.lastIndexOf(platform::kSep) + 1);
        };
        putInOrder(sortedOrder(cGau, fileName, 1, nGau), 1);
    }
}

} // namespace GauModule
