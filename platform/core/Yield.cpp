#include "Yield.h"
#include "TestHooks.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace platform {

namespace {
bool g_stop = false;
}

// A scan yields once per file, tens of thousands of times; a turn of the
// event loop every 2 ms keeps the window as responsive as one per file does,
// for a fraction of the cost.
constexpr qint64 kTurnIntervalNs = 2'000'000;

bool yieldToEventLoop() {
    static QElapsedTimer sinceTurn;
    if (!sinceTurn.isValid() || sinceTurn.nsecsElapsed() >= kTurnIntervalNs) {
        QCoreApplication::processEvents();
        sinceTurn.start();
    }
    return g_stop;
}

void requestStop() {
    g_stop = true;
}

bool stopRequested() {
    return g_stop;
}

void resetStopForTesting() {
    g_stop = false;
}

} // namespace platform
