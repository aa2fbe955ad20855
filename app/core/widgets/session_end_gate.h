#pragma once

#include <functional>
#include <memory>

#include "app/core/widgets/action_gate.h"
#include "base/di/container.h"

namespace tavrel::widgets {

/// The gate of the session's ending as the user starts it: the sign-out of the settings page and
/// of the drawer, and the settings page's question that leads to the account's closing. One for
/// the run, shared by those places, so that while one ending runs (its question up, its sign-out
/// under way) neither the second click of a double click nor a click in the other place starts
/// another, and every click belongs to the gesture that started it.
extern const di::Provider<std::shared_ptr<ActionGate>> sessionEndGateProvider;

/// A ticket when a click may start the session's ending now: none while one of these runs, while
/// any other ending is under way (an expired sign-in, the account's closing), or while the clicks
/// still belong to the gesture of the last one.
ActionGate::Ticket enterSessionEnd(di::Container* container);

/// Whether any way of ending the session is under way (false without a container).
bool sessionEnding(di::Container* container);
/// Whether the API client still holds a token to sign with (an ending called off kept it).
bool sessionTokenKept(di::Container* container);
/// Calls `watcher` each time that turns, for as long as the returned token is kept.
std::shared_ptr<const std::function<void()>> watchSessionEnding(di::Container& container,
                                                                std::function<void()> watcher);

} // namespace tavrel::widgets
