#include "session_end_gate.h"

#include "app/core/api/signed_in_session.h"
#include "base/time/container_clock.h"

namespace tavrel::widgets {

const di::Provider<std::shared_ptr<ActionGate>> sessionEndGateProvider("sessionEndGateProvider", [](di::Ref&) {
    return std::make_shared<ActionGate>();
});

ActionGate::Ticket enterSessionEnd(di::Container* container)
{
    if (!container) return {};
    // Asked first: every click carries its gesture on, also one refused below.
    ActionGate::Ticket ticket = container->read(sessionEndGateProvider)->enter(clockOf(container));
    // The session is ending by another way: there is nothing left to sign out of.
    if (ticket && container->read(api::sessionEndingProvider)->active()) return {};
    return ticket;
}

bool sessionEnding(di::Container* container)
{
    return container && container->read(api::sessionEndingProvider)->active();
}

bool sessionTokenKept(di::Container* container)
{
    return container && !container->read(currentTokenProvider).isEmpty();
}

std::shared_ptr<const std::function<void()>> watchSessionEnding(di::Container& container, std::function<void()> watcher)
{
    return container.read(api::sessionEndingProvider)->watch(std::move(watcher));
}

} // namespace tavrel::widgets
