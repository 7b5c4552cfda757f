#include "EngineState.h"
#include "GauModule.h"

#include <algorithm>

namespace GauModule {

bool CompareForSort(const QString& a, const QString& b, bool bDescending) {
    ++detail::sortComparisons;
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return bDescending ? c > 0 : c < 0;
}

// The library's sort: n log n comparisons at worst whatever the input
// (sorted, reversed, all equal), and no recursion deeper than log n. Equal
// names are the same text, so which of them comes first changes nothing.
void SortStrings(QStringList& items, bool bDescending, int nLow, int nHigh) {
    if (nLow == -1 && nHigh == -1) {
        nLow = 0;
        nHigh = int(items.size()) - 1;
    }
    if (nLow >= nHigh)
        return;
    std::sort(items.begin() + nLow, items.begin() + nHigh + 1,
              [bDescending](const QString& a, const QString& b) {
                  return CompareForSort(a, b, bDescending);
              });
}

} // namespace GauModule
