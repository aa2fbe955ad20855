#include "container.h"

#include "distinct_provider.h"

#include <QTimer>
#include <algorithm>
#include <unordered_set>
#include "base/async/latch.h"

namespace tavrel::di {

namespace {
void erase(std::vector<Element*>& v, Element* e)
{
    v.erase(std::remove(v.begin(), v.end(), e), v.end());
}
} // namespace

void Element::adoptNotifier(std::shared_ptr<NotifierBase> n)
{
    notifier = n.get();
    value = std::move(n);
}

void Ref::onDispose(std::function<void()> fn)
{
    m_element->disposers.push_back(std::move(fn));
}

void Ref::invalidateSelf()
{
    Container* c = m_container;
    Element* e = m_element;
    // Never tear a value down in the middle of its own build or callback.
    QTimer::singleShot(0, c, [c, p = e->provider]() { c->invalidate(*p); });
}

Subscription& Subscription::operator=(Subscription&& o) noexcept
{
    if (this != &o) {
        reset();
        m_container = o.m_container;
        m_provider = o.m_provider;
        m_id = o.m_id;
        o.m_container = nullptr;
    }
    return *this;
}

void Subscription::reset()
{
    if (m_container) m_container->removeListener(m_provider, m_id);
    m_container = nullptr;
}

Container::Container(std::vector<Override> overrides, Container* parent) : m_parent(parent)
{
    for (auto& o : overrides) m_overrides[o.provider] = std::move(o.build);
}

Container::~Container()
{
    // Dependents were created after what they read, so reverse creation order disposes
    // every value before the values it depends on.
    m_disposing = true;
    std::vector<Element*> all;
    for (auto& [p, e] : m_elements) all.push_back(e.get());
    std::sort(all.begin(), all.end(), [](auto* a, auto* b) { return a->creationOrder > b->creationOrder; });
    for (Element* e : all) disposeValue(*e);
    m_elements.clear();
}

Container* Container::ownerFor(const ProviderBase* p)
{
    for (Container* c = this; c; c = c->m_parent) {
        if (c->m_overrides.contains(p)) return c;
    }
    Container* root = this;
    while (root->m_parent) root = root->m_parent;
    return root;
}

Element& Container::element(const ProviderBase* p, Element* watcher)
{
    if (m_disposing) throw ProviderError(std::string("container disposed while reading ") + p->name());
    auto& slot = m_elements[p];
    if (!slot) {
        slot = std::make_unique<Element>();
        slot->provider = p;
        slot->owner = this;
    }
    Element& e = *slot;
    if (!e.hasValue) {
        if (e.building) throw ProviderError(std::string("circular dependency on ") + p->name());
        e.building = true;
        Ref ref(*this, e);
        try {
            auto it = m_overrides.find(p);
            (it != m_overrides.end() ? it->second : p->defaultBuild())(e, ref);
        } catch (...) {
            e.building = false;
            disposeValue(e);
            if (unused(e)) m_elements.erase(p);
            throw;
        }
        e.building = false;
        e.hasValue = true;
        // Counted once built, so a value always comes after everything it read.
        e.creationOrder = ++m_nextOrder;
        if (e.notifier) {
            e.notifierConnection = QObject::connect(e.notifier, &NotifierBase::changed, this, [this, p]() {
                if (auto it = m_elements.find(p); it != m_elements.end()) notifyChanged(*it->second);
            });
        }
    }
    if (watcher && std::find(e.dependents.begin(), e.dependents.end(), watcher) == e.dependents.end()) {
        e.dependents.push_back(watcher);
        watcher->dependencies.push_back(&e);
    }
    if (!watcher && p->isAutoDispose()) scheduleCollect();
    return e;
}

namespace {
/// `e` and everything that watches it, directly or not, each once.
void collectStale(Element& e, std::vector<Element*>& out)
{
    if (!e.hasValue || std::find(out.begin(), out.end(), &e) != out.end()) return;
    out.push_back(&e);
    for (Element* d : e.dependents) collectStale(*d, out);
}

void callListeners(Element& e)
{
    const auto listeners = e.listeners;
    for (const auto& [id, fn] : listeners) {
        if (e.listeners.contains(id)) fn();
    }
}

/// The values that only pass their changes on into another value (the computations behind
/// DistinctProvider): their listeners run before every other listener of the same change.
std::unordered_set<const ProviderBase*>& passersOn()
{
    static std::unordered_set<const ProviderBase*> set;
    return set;
}

bool passesOn(const Element& e)
{
    return passersOn().contains(e.provider);
}
} // namespace

void passesChangesOn(const ProviderBase* computed)
{
    passersOn().insert(computed);
}

void Container::refresh(const std::vector<Element*>& stale)
{
    // Everything stale goes first, dependents before what they read, so no value is ever
    // rebuilt against a dependency that is about to change under it.
    for (auto it = stale.rbegin(); it != stale.rend(); ++it) (*it)->owner->disposeValue(**it);
    // Only what someone listens to is rebuilt now; the rest waits for its next read. What only
    // passes the change on into another value goes first and finishes its own pass: a listener
    // (or a value rebuilt for one, which may start work in its build) never reads a value that
    // this same change is about to replace. A sign-in's home page would otherwise send its
    // first requests on the API client that the new token replaces a moment later.
    for (Element* x : stale) {
        if (x->listeners.empty() || !passesOn(*x)) continue;
        if (!x->hasValue) x->owner->element(x->provider, nullptr);
        callListeners(*x);
    }
    for (Element* x : stale) {
        if (passesOn(*x)) continue;
        if (x->listeners.empty()) {
            x->owner->scheduleCollect();
            continue;
        }
        if (!x->hasValue) x->owner->element(x->provider, nullptr);
        callListeners(*x);
    }
}

void Container::notifyChanged(Element& e)
{
    std::vector<Element*> stale;
    const auto dependents = e.dependents;
    for (Element* d : dependents) collectStale(*d, stale);
    refresh(stale);
    callListeners(e);
}

void Container::invalidate(const ProviderBase& p)
{
    Container* owner = ownerFor(&p);
    auto it = owner->m_elements.find(&p);
    if (it != owner->m_elements.end()) owner->invalidateElement(*it->second);
}

bool Container::exists(const ProviderBase& p)
{
    Container* owner = ownerFor(&p);
    auto it = owner->m_elements.find(&p);
    return it != owner->m_elements.end() && it->second->hasValue;
}

void Container::invalidateElement(Element& e)
{
    if (!e.hasValue || e.building) return;
    std::vector<Element*> stale;
    collectStale(e, stale);
    refresh(stale);
}

void Container::disposeValue(Element& e)
{
    if (e.notifierConnection) QObject::disconnect(e.notifierConnection);
    e.notifierConnection = {};
    auto disposers = std::move(e.disposers);
    e.disposers.clear();
    for (auto it = disposers.rbegin(); it != disposers.rend(); ++it) (*it)();
    for (Element* dep : e.dependencies) {
        erase(dep->dependents, &e);
        dep->owner->scheduleCollect();
    }
    e.dependencies.clear();
    e.notifier = nullptr;
    e.value.reset();
    e.hasValue = false;
}

bool Container::unused(const Element& e) const
{
    return e.dependents.empty() && e.listeners.empty() && !e.building;
}

void Container::removeListener(const ProviderBase* p, quint64 id)
{
    auto it = m_elements.find(p);
    if (it == m_elements.end()) return;
    it->second->listeners.erase(id);
    scheduleCollect();
}

void Container::scheduleCollect()
{
    if (m_collectQueued || m_disposing) return;
    m_collectQueued = true;
    QTimer::singleShot(0, this, [this]() { collectUnused(); });
}

void Container::collectUnused()
{
    m_collectQueued = false;
    // Disposing one value can free what it read, so repeat until nothing changes.
    for (bool again = true; again;) {
        again = false;
        for (auto it = m_elements.begin(); it != m_elements.end();) {
            Element& e = *it->second;
            if (e.provider->isAutoDispose() && unused(e)) {
                disposeValue(e);
                it = m_elements.erase(it);
                again = true;
            } else {
                ++it;
            }
        }
    }
}

} // namespace tavrel::di
