#include "EngineState.h"
#include "GauModule.h"

#include <QTime>
#include <random>

namespace GauModule {

namespace {
bool bSeeded = false;
std::mt19937& generator() {
    static std::mt19937 g;
    return g;
}
} // namespace

bool CompareForSort(const QString& a, const QString& b, bool bDescending) {
    ++detail::sortComparisons;
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return bDescending ? c > 0 : c < 0;
}

int RandomPivot(int nLow, int nHigh) {
    if (!bSeeded) {
        generator().seed(static_cast<std::mt19937::result_type>(
            QTime::currentTime().msecsSinceStartOfDay() / 1000));
        bSeeded = true;
    }
    // 24 random bits give r in [0, 1) exactly, whatever the library's
    // floating-point distributions do at their upper end.
    const double r = double(generator()() >> 8) / double(1u << 24);
    const qint64 count = qint64(nHigh) - nLow + 1;
    return int(qint64(r * double(count)) + nLow);
}

void SwapItems(QString& a, QString& b) {
    a.swap(b);
}

// Quicksort with a random pivot. Each pass splits the range three ways in
// one sweep (before the pivot, equal to it, after it), so a range of equal
// names is done in one pass instead of one level of recursion per name, and
// only the smaller side is sorted by a recursive call, the larger one by the
// loop: the depth stays below log2 of the range's size.
void SortStrings(QStringList& items, bool bDescending, int nLow, int nHigh) {
    if (nLow == -1 && nHigh == -1) {
        nLow = 0;
        nHigh = int(items.size()) - 1;
    }
    while (nLow < nHigh) {
        if (nHigh - nLow == 1) {
            if (CompareForSort(items[nLow], items[nHigh], !bDescending))
                SwapItems(items[nLow], items[nHigh]);
            return;
        }
        const int k = RandomPivot(nLow, nHigh);
        if (k != nHigh)
            SwapItems(items[nHigh], items[k]);
        const QString pivot = items[nHigh];

        // items[nLow..lt-1] come before the pivot, items[lt..i-1] equal it,
        // items[gt+1..nHigh] come after it; items[i..gt] are still to look at.
        int lt = nLow;
        int i = nLow;
        int gt = nHigh;
        while (i <= gt) {
            QString& item = items[i];
            if (CompareForSort(item, pivot, bDescending)) {
                if (i != lt)
                    SwapItems(items[lt], item);
                ++lt;
                ++i;
            } else if (CompareForSort(item, pivot, !bDescending)) {
                SwapItems(item, items[gt]);
                --gt;
            } else {
                ++i;
            }
        }

        if (lt - nLow < nHigh - gt) {
            SortStrings(items, bDescending, nLow, lt - 1);
            nLow = gt + 1;
        } else {
            SortStrings(items, bDescending, gt + 1, nHigh);
            nHigh = lt - 1;
        }
    }
}

} // namespace GauModule
