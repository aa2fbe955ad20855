#pragma once

#include <QObject>
#include <QPointer>
#include <QScopeGuard>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/async/latch.h"
#include "base/di/notifier.h"

namespace tavrel::di {

class Container;
class Element;
class Ref;

/// Raised when a provider cannot give a value (not overridden, circular, disposed).
class ProviderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Whether a value outlives its last reader.
enum class Lifetime { KeepAlive, AutoDispose };

/// What a provider or an override does to fill its element.
using BuildFn = std::function<void(Element&, Ref&)>;

/// Replaces a provider's build in one container (and the scopes below it).
struct Override {
    const class ProviderBase* provider;
    BuildFn build;
};

/// A named recipe for one shared value. Providers are constants; their address is their identity.
class ProviderBase {
public:
    ProviderBase(const char* name, Lifetime lifetime) : m_name(name), m_lifetime(lifetime) { }
    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;
    virtual ~ProviderBase() = default;

    const char* name() const { return m_name; }
    bool isAutoDispose() const { return m_lifetime == Lifetime::AutoDispose; }
    virtual BuildFn defaultBuild() const = 0;

private:
    const char* m_name;
    Lifetime m_lifetime;
};

/// One provider's live value inside a container.
class Element {
public:
    const ProviderBase* provider = nullptr;
    Container* owner = nullptr;
    std::shared_ptr<void> value;
    NotifierBase* notifier = nullptr;
    QMetaObject::Connection notifierConnection;
    std::vector<Element*> dependencies;
    std::vector<Element*> dependents;
    std::vector<std::function<void()>> disposers;
    std::unordered_map<quint64, std::function<void()>> listeners;
    quint64 creationOrder = 0;
    bool hasValue = false;
    bool building = false;

    /// Makes `n` this element's notifier: its changes reach dependents and listeners.
    void adoptNotifier(std::shared_ptr<NotifierBase> n);
};

/// What a provider's build sees: reading others, reacting to disposal.
class Ref {
public:
    Ref(Container& c, Element& e) : m_container(&c), m_element(&e) { }

    /// Reads `p` and rebuilds this value whenever `p` changes.
    template <class P>
    typename P::State watch(const P& p);
    /// Reads `p` once, without a dependency.
    template <class P>
    typename P::State read(const P& p);
    /// The notifier object of `p`, without a dependency on its state.
    template <class P>
    auto notifier(const P& p) -> decltype(P::notifierOf(std::declval<Element&>()));
    /// Runs `fn` when this value is disposed or rebuilt.
    void onDispose(std::function<void()> fn);
    /// Drops this value; it is rebuilt on the next read (at once when someone listens).
    void invalidateSelf();
    Container& container() { return *m_container; }

private:
    Container* m_container;
    Element* m_element;
};

/// Keeps a listener attached; destroying it detaches.
class Subscription {
public:
    Subscription() = default;
    Subscription(Container* c, const ProviderBase* p, quint64 id) : m_container(c), m_provider(p), m_id(id) { }
    Subscription(Subscription&& o) noexcept { *this = std::move(o); }
    Subscription& operator=(Subscription&& o) noexcept;
    ~Subscription() { reset(); }
    void reset();

private:
    QPointer<Container> m_container;
    const ProviderBase* m_provider = nullptr;
    quint64 m_id = 0;
};

/// The one dependency and state container. A scope is a container with a parent: it owns the
/// values of the providers it overrides and hands every other read to its parent.
class Container : public QObject {
    Q_OBJECT
public:
    explicit Container(std::vector<Override> overrides = {}, Container* parent = nullptr);
    ~Container() override;

    template <class P>
    typename P::State read(const P& p)
    {
        return P::stateOf(ownerFor(&p)->element(&p, nullptr));
    }
    template <class P>
    auto notifier(const P& p)
    {
        return P::notifierOf(ownerFor(&p)->element(&p, nullptr));
    }

    /// Calls `fn` with the new state after every change; keeps the value alive meanwhile.
    template <class P>
    Subscription listen(const P& p, std::function<void(const typename P::State&)> fn, bool fireImmediately = false)
    {
        Container* owner = ownerFor(&p);
        Element& e = owner->element(&p, nullptr);
        const quint64 id = ++owner->m_nextListener;
        e.listeners.emplace(id, [owner, &p, fn]() { fn(owner->read(p)); });
        if (fireImmediately) fn(P::stateOf(e));
        return Subscription(owner, &p, id);
    }

    /// Awaits the first loaded value of an asynchronous provider; rethrows its error.
    template <class P>
    QCoro::Task<typename P::Value> future(const P& p)
    {
        auto n = QPointer(notifier(p).get());
        while (n && n->state().isLoading()) {
            // Resumes inside the change itself, so no event-loop turn is needed (fake clocks).
            // The connections go with the frame, also when the wait is cut short.
            Latch latch;
            const auto changed =
                qScopeGuard([c = QObject::connect(n.data(), &NotifierBase::changed, [&latch] { latch.fire(); })] {
                    QObject::disconnect(c);
                });
            const auto gone =
                qScopeGuard([c = QObject::connect(n.data(), &QObject::destroyed, [&latch] { latch.fire(); })] {
                    QObject::disconnect(c);
                });
            co_await latch.wait();
        }
        if (!n) throw ProviderError(std::string(p.name()) + " was disposed while loading");
        const auto& st = n->state();
        if (auto err = st.errorOrNull())
            std::rethrow_exception(err->error ? err->error : std::make_exception_ptr(ProviderError(err->message)));
        co_return *st.valueOrNull();
    }

    /// Drops the value of `p`; dependents and listeners see a fresh one.
    void invalidate(const ProviderBase& p);
    /// Whether `p` currently has a live value in the container that owns it.
    bool exists(const ProviderBase& p);
    /// Disposes values whose last reader left (also runs by itself on the event loop).
    void collectUnused();

    Element& element(const ProviderBase* p, Element* watcher);
    Container* ownerFor(const ProviderBase* p);
    void removeListener(const ProviderBase* p, quint64 id);

private:
    friend class Ref;
    void notifyChanged(Element& e);
    void refresh(const std::vector<Element*>& stale);
    void invalidateElement(Element& e);
    void disposeValue(Element& e);
    void scheduleCollect();
    bool unused(const Element& e) const;

    Container* m_parent;
    std::unordered_map<const ProviderBase*, BuildFn> m_overrides;
    std::unordered_map<const ProviderBase*, std::unique_ptr<Element>> m_elements;
    quint64 m_nextOrder = 0;
    quint64 m_nextListener = 0;
    bool m_collectQueued = false;
    bool m_disposing = false;
};

template <class P>
typename P::State Ref::watch(const P& p)
{
    return P::stateOf(m_container->ownerFor(&p)->element(&p, m_element));
}
template <class P>
typename P::State Ref::read(const P& p)
{
    return m_container->read(p);
}
template <class P>
auto Ref::notifier(const P& p) -> decltype(P::notifierOf(std::declval<Element&>()))
{
    return m_container->notifier(p);
}

/// A plain value computed from others.
template <class T>
class Provider : public ProviderBase {
public:
    using State = T;
    using Create = std::function<T(Ref&)>;
    Provider(const char* name, Create create, Lifetime lifetime = Lifetime::KeepAlive)
        : ProviderBase(name, lifetime), m_create(std::move(create))
    { }
    BuildFn defaultBuild() const override { return buildWith(m_create); }
    Override overrideWith(Create create) const { return {this, buildWith(std::move(create))}; }
    Override overrideWithValue(T value) const
    {
        return overrideWith([value](Ref&) { return value; });
    }
    static const T& stateOf(const Element& e) { return *static_cast<const T*>(e.value.get()); }

private:
    static BuildFn buildWith(Create create)
    {
        return [create](Element& e, Ref& ref) { e.value = std::make_shared<T>(create(ref)); };
    }
    Create m_create;
};

/// A notifier object whose state dependents watch.
template <class N>
class NotifierProvider : public ProviderBase {
public:
    using State = typename N::State;
    using Create = std::function<std::shared_ptr<N>(Ref&)>;
    NotifierProvider(const char* name, Create create, Lifetime lifetime = Lifetime::KeepAlive)
        : ProviderBase(name, lifetime), m_create(std::move(create))
    { }
    BuildFn defaultBuild() const override { return buildWith(m_create); }
    Override overrideWith(Create create) const { return {this, buildWith(std::move(create))}; }
    static const State& stateOf(const Element& e) { return static_cast<const N*>(e.notifier)->state(); }
    static std::shared_ptr<N> notifierOf(const Element& e) { return std::static_pointer_cast<N>(e.value); }

protected:
    static BuildFn buildWith(Create create)
    {
        return [create](Element& e, Ref& ref) { e.adoptNotifier(create(ref)); };
    }
    Create m_create;
};

/// An AsyncNotifier: its build() starts when the value is first read.
template <class N>
class AsyncNotifierProvider : public NotifierProvider<N> {
public:
    using Value = typename N::Value;
    using NotifierProvider<N>::NotifierProvider;
    BuildFn defaultBuild() const override { return startWith(this->m_create); }
    Override overrideWith(typename NotifierProvider<N>::Create create) const
    {
        return {this, startWith(std::move(create))};
    }

private:
    static BuildFn startWith(typename NotifierProvider<N>::Create create)
    {
        return [create](Element& e, Ref& ref) {
            auto n = create(ref);
            e.adoptNotifier(n);
            n->start();
        };
    }
};

/// The notifier behind a FutureProvider.
template <class T>
class FutureNotifier final : public AsyncNotifier<T> {
public:
    using Build = std::function<QCoro::Task<T>()>;
    explicit FutureNotifier(Build b) : m_build(std::move(b)) { }

protected:
    QCoro::Task<T> build() override { return m_build(); }

private:
    Build m_build;
};

/// An asynchronous value computed once per build.
template <class T>
class FutureProvider : public AsyncNotifierProvider<FutureNotifier<T>> {
public:
    using Compute = std::function<QCoro::Task<T>(Ref)>;
    FutureProvider(const char* name, Compute compute, Lifetime lifetime = Lifetime::KeepAlive)
        : AsyncNotifierProvider<FutureNotifier<T>>(name, wrap(std::move(compute)), lifetime)
    { }
    Override overrideWithValue(T value) const
    {
        return overrideWithFuture([value](Ref) -> QCoro::Task<T> { co_return value; });
    }
    Override overrideWithFuture(Compute compute) const
    {
        return AsyncNotifierProvider<FutureNotifier<T>>::overrideWith(wrap(std::move(compute)));
    }

private:
    static typename NotifierProvider<FutureNotifier<T>>::Create wrap(Compute compute)
    {
        return [compute](Ref& ref) {
            Ref copy = ref;
            return std::make_shared<FutureNotifier<T>>([compute, copy]() { return compute(copy); });
        };
    }
};

} // namespace tavrel::di
