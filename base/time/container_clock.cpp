#include "container_clock.h"

#include <atomic>

namespace tavrel {

Clock& clockOf(di::Container* container)
{
    return container ? *container->read(clockProvider) : Clock::system();
}

namespace {
// Null stands for the system clock. Log records are stamped on any thread, hence atomic; the
// container's clock outlives the container, so it is valid for as long as it is held here.
std::atomic<Clock*> g_processClock{nullptr};
QMetaObject::Connection g_processClockRelease;
} // namespace

Clock& processClock()
{
    Clock* clock = g_processClock.load(std::memory_order_acquire);
    return clock ? *clock : Clock::system();
}

void useClockOf(di::Container& container)
{
    // Only the container last handed gives the clock back: an earlier one that goes later
    // must not take away the clock of the one that replaced it.
    QObject::disconnect(g_processClockRelease);
    g_processClock.store(container.read(clockProvider), std::memory_order_release);
    g_processClockRelease = QObject::connect(&container, &QObject::destroyed,
                                             [] { g_processClock.store(nullptr, std::memory_order_release); });
}

} // namespace tavrel
