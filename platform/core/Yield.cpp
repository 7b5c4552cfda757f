#include "Yield.h"

#include <QCoreApplication>

namespace platform {

namespace {
bool g_stop = false;
}

bool yieldToEventLoop() {
    QCoreApplication::processEvents();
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
