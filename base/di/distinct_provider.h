#pragma once

#include <memory>

#include "base/di/container.h"

namespace tavrel::di {

/// Marks `computed` as a value whose listeners only pass its changes on into another value:
/// the container runs them before any other listener of the same change (container.cpp).
void passesChangesOn(const ProviderBase* computed);

/// A value computed from others, like a Provider, whose watchers are rebuilt only when it
/// really changes. A change upstream makes every watcher below it anew, even when the value
/// computed from it comes out the same (a sign-out resets three keys and invalidates the
/// sign-in state, each a pass of its own); this provider recomputes on each pass and lets a
/// pass through only when its value differs from the last.
template <class T>
class DistinctProvider : public NotifierProvider<Notifier<T>> {
public:
    DistinctProvider(const char* name, typename Provider<T>::Create compute, Lifetime lifetime = Lifetime::KeepAlive)
        : NotifierProvider<Notifier<T>>(name, follow(&m_computed), lifetime),
          m_computed(name, std::move(compute), Lifetime::AutoDispose)
    {
        passesChangesOn(&m_computed);
    }

private:
    // The computation watches the inputs; this value only listens to it, so its watchers are
    // told of nothing but real changes (Notifier::setState drops equal values).
    static typename NotifierProvider<Notifier<T>>::Create follow(const Provider<T>* computed)
    {
        return [computed](Ref& ref) {
            Container& c = ref.container();
            auto distinct = std::make_shared<Notifier<T>>(c.read(*computed));
            std::weak_ptr<Notifier<T>> weak = distinct;
            auto following = std::make_shared<Subscription>(c.listen(*computed, [weak](const T& value) {
                if (auto n = weak.lock()) n->setState(value);
            }));
            ref.onDispose([following] { following->reset(); });
            return distinct;
        };
    }
    Provider<T> m_computed;
};

} // namespace tavrel::di
