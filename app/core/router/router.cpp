#include "router.h"

#include "base/time/clock.h"

#include <QFile>
#include <QUrl>
#include <algorithm>

namespace tavrel {

namespace {

const QString kModulePath = QStringLiteral(":/Tavrel/App/");

QString pageUrl(const QString& page)
{
    return QStringLiteral("qrc") + kModulePath + page + QStringLiteral(".qml");
}

bool pageExists(const QString& page)
{
    return !page.isEmpty() && QFile::exists(kModulePath + page + QStringLiteral(".qml"));
}

/// The routed page of `stack` that shows `location`: the page a redirect to it lands on.
std::vector<PageEntry>::const_iterator findRouted(const std::vector<PageEntry>& stack, const QString& location)
{
    return std::find_if(stack.begin(), stack.end(), [&location](const PageEntry& entry) {
        return !entry.plain && entry.resolution.route && entry.resolution.location == location;
    });
}

} // namespace

QString transitionName(std::optional<TransitionType> type)
{
    if (!type) return QStringLiteral("standard");
    switch (*type) {
    case TransitionType::slideFromRight: return QStringLiteral("slideFromRight");
    case TransitionType::slideFromBottom: return QStringLiteral("slideFromBottom");
    case TransitionType::fadeIn: return QStringLiteral("fadeIn");
    case TransitionType::scaleIn: return QStringLiteral("scaleIn");
    }
    return QStringLiteral("standard");
}

RouteLocation RouteLocation::parse(const QString& location)
{
    const QUrl url(location);
    RouteLocation out;
    out.uri = location;
    out.path = url.path();
    if (out.path.isEmpty()) out.path = QStringLiteral("/");
    while (out.path.size() > 1 && out.path.endsWith(u'/')) out.path.chop(1);
    out.query = QUrlQuery(url);
    return out;
}

Router::Router(RouterConfig config, QObject* parent) : QObject(parent), m_config(std::move(config))
{
    m_stack.push_back(makeEntry(m_config.initialLocation, {}));
}

Router::~Router()
{
    for (auto& entry : m_stack) finish(entry, {});
}

RouteResolution Router::resolve(const QString& location, const QVariant& extra) const
{
    RouteResolution out;
    QString current = location;
    QStringList trail{current};
    for (int redirects = 0;;) {
        const auto next = m_config.redirect ? m_config.redirect(RouteLocation::parse(current)) : std::nullopt;
        if (!next || *next == current) break;
        if (++redirects > m_config.redirectLimit) {
            out.location = current;
            out.error = QStringLiteral("too many redirects ") + trail.join(QStringLiteral(" => "))
                + QStringLiteral(" => ") + *next;
            return out;
        }
        current = *next;
        trail << current;
    }
    out.location = current;
    const RouteLocation parsed = RouteLocation::parse(current);
    for (const auto& route : m_config.routes) {
        if (route.path != parsed.path) continue;
        out.route = &route;
        if (route.arguments) out.arguments = route.arguments(parsed, extra);
        return out;
    }
    out.error = QStringLiteral("no routes for location: ") + current;
    return out;
}

PageEntry Router::makeEntry(const QString& location, const QVariant& extra, std::function<void(QVariant)> onResult)
{
    return PageEntry{++m_nextKey, resolve(location, extra), std::nullopt, std::move(onResult)};
}

void Router::finish(PageEntry& entry, const QVariant& result)
{
    if (auto callback = std::exchange(entry.onResult, nullptr)) callback(result);
}

void Router::go(const QString& location, const QVariant& extra)
{
    auto entry = makeEntry(location, extra);
    auto old = std::exchange(m_stack, {});
    m_stack.push_back(std::move(entry));
    for (auto& gone : old) finish(gone, {});
    emit reset(describe(m_stack.back()));
    emit stackChanged();
}

void Router::push(const QString& location, const QVariant& extra)
{
    push(location, extra, nullptr);
}

bool Router::repeatsLastPush(const QString& target) const
{
    const Clock& clock = m_config.clock ? *m_config.clock : Clock::system();
    return !m_lastPush.target.isEmpty() && m_lastPush.target == target && m_stack.back().key == m_lastPush.key
        && ((m_lastPush.entering && m_view) || clock.monotonicMs() - m_lastPush.atMs < kBurstMs);
}

void Router::remember(const QString& target)
{
    // Remembered again once the view has built the page: the burst counts from then, as the
    // second click of a double click may have waited behind a heavy page on a busy machine for
    // longer than the burst itself.
    const Clock& clock = m_config.clock ? *m_config.clock : Clock::system();
    const quint64 key = m_stack.back().key;
    // Entering only where a view shows the pages, and says when a page is in.
    const bool entering = m_lastPush.key == key ? m_lastPush.entering : m_view != nullptr;
    m_lastPush = LastPush{target, key, clock.monotonicMs(), entering};
}

void Router::pageOnScreen()
{
    if (m_lastPush.target.isEmpty() || m_stack.back().key != m_lastPush.key) return;
    remember(m_lastPush.target);
    m_lastPush.entering = false;
}

void Router::push(const QString& location, const QVariant& extra, std::function<void(QVariant)> onResult)
{
    const QString target = QStringLiteral("route:") + location;
    if (repeatsLastPush(target)) {
        if (onResult) onResult({});
        return;
    }
    auto entry = makeEntry(location, extra, std::move(onResult));
    if (landOnExisting(location, entry.resolution)) {
        finish(entry, {});
        return;
    }
    // A failed navigation shows the error page in place of every page.
    if (!entry.resolution.error.isEmpty()) {
        go(location, extra);
        return;
    }
    m_stack.push_back(std::move(entry));
    remember(target);
    emit pushed(describe(m_stack.back()));
    if (m_stack.back().key == m_lastPush.key) remember(target);
    emit stackChanged();
}

void Router::pushPage(const QString& page, const QVariantMap& properties, std::function<void(QVariant)> onResult)
{
    const QString target = QStringLiteral("page:") + page;
    if (repeatsLastPush(target)) {
        if (onResult) onResult({});
        return;
    }
    PageEntry entry{++m_nextKey, m_stack.back().resolution, PlainPage{page, properties}, std::move(onResult)};
    m_stack.push_back(std::move(entry));
    remember(target);
    emit pushed(describe(m_stack.back()));
    if (m_stack.back().key == m_lastPush.key) remember(target);
    emit stackChanged();
}

void Router::replace(const QString& location, const QVariant& extra)
{
    auto entry = makeEntry(location, extra);
    if (landOnExisting(location, entry.resolution)) return;
    if (!entry.resolution.error.isEmpty()) {
        go(location, extra);
        return;
    }
    PageEntry old = std::exchange(m_stack.back(), std::move(entry));
    finish(old, {});
    emit replaced(describe(m_stack.back()));
    emit stackChanged();
}

void Router::pop(const QVariant& result)
{
    if (!canPop()) return;
    PageEntry leaving = std::move(m_stack.back());
    m_stack.pop_back();
    emit popped(describe(leaving));
    emit stackChanged();
    finish(leaving, result);
}

void Router::back()
{
    if (canPop()) pop();
    else if (m_stack.empty() || m_stack.back().resolution.location != u"/") go(QStringLiteral("/"));
}

bool Router::landOnExisting(const QString& asked, const RouteResolution& resolution)
{
    if (resolution.location == asked || !resolution.route) return false;
    const auto existing = findRouted(m_stack, resolution.location);
    if (existing == m_stack.end()) return false;
    restack(std::vector<PageEntry>(m_stack.cbegin(), existing + 1));
    return true;
}

void Router::refresh()
{
    std::vector<PageEntry> next;
    for (const PageEntry& entry : m_stack) {
        const QString at = entry.resolution.location;
        RouteResolution again = resolve(at);
        if (again.location == at && again.error == entry.resolution.error) {
            next.push_back(entry);
            continue;
        }
        if (const auto below = findRouted(next, again.location); below != next.end()) {
            next.erase(below + 1, next.cend());
            continue;
        }
        next.push_back(PageEntry{++m_nextKey, std::move(again), std::nullopt, {}});
    }
    restack(std::move(next));
}

void Router::restack(std::vector<PageEntry> next)
{
    std::vector<PageEntry> old = std::exchange(m_stack, std::move(next));
    size_t keep = 0;
    while (keep < old.size() && keep < m_stack.size() && old[keep].key == m_stack[keep].key) ++keep;
    if (keep == old.size() && keep == m_stack.size()) return;
    QVariantList pages;
    for (size_t i = keep; i < m_stack.size(); ++i) pages << describe(m_stack[i]);
    emit restacked(int(keep), pages, describe(old.back()));
    emit stackChanged();
    // Pages that went hand their pusher nothing, once the stack is settled.
    for (auto& gone : old)
        if (std::none_of(m_stack.cbegin(), m_stack.cend(), [&gone](const PageEntry& e) { return e.key == gone.key; }))
            finish(gone, {});
}

QString Router::location() const
{
    return m_stack.back().resolution.location;
}

QVariantList Router::pages() const
{
    QVariantList out;
    for (const auto& entry : m_stack) out << describe(entry);
    return out;
}

QStringList Router::paths() const
{
    QStringList out;
    for (const RouteDef& route : m_config.routes) out << route.path;
    return out;
}

void Router::setView(QQuickItem* view)
{
    if (m_view == view) return;
    m_view = view;
    emit viewChanged();
}

QVariantMap Router::describe(const PageEntry& entry) const
{
    const auto& r = entry.resolution;
    QVariantMap page{{"key", entry.key}, {"location", r.location}};
    if (entry.plain) {
        const bool exists = pageExists(entry.plain->page);
        page["url"] = pageUrl(exists ? entry.plain->page : QStringLiteral("PlaceholderPage"));
        page["name"] = entry.plain->page;
        page["properties"] =
            exists ? entry.plain->properties : QVariantMap{{"routeName", entry.plain->page}, {"location", r.location}};
        page["transition"] = transitionName(std::nullopt);
        page["forwardMs"] = kStandardMs;
        page["reverseMs"] = kStandardMs;
        return page;
    }
    if (!r.route) {
        page["url"] = pageUrl(QStringLiteral("RouteErrorPage"));
        page["name"] = QStringLiteral("Error");
        page["properties"] = QVariantMap{{"description", m_config.errorShowsDescription ? r.error : QString()}};
        page["transition"] = transitionName(std::nullopt);
        page["forwardMs"] = kStandardMs;
        page["reverseMs"] = kStandardMs;
        return page;
    }
    const RouteDef& route = *r.route;
    page["name"] = route.name;
    if (pageExists(route.page)) {
        page["url"] = pageUrl(route.page);
        page["properties"] = r.arguments;
    } else {
        page["url"] = pageUrl(QStringLiteral("PlaceholderPage"));
        page["properties"] = QVariantMap{{"routeName", route.name}, {"location", r.location}};
    }
    page["transition"] = route.fullscreenDialog ? QStringLiteral("fullscreenDialog") : transitionName(route.transition);
    page["forwardMs"] = route.transition ? kForwardMs : kStandardMs;
    page["reverseMs"] = route.transition ? kReverseMs : kStandardMs;
    return page;
}

} // namespace tavrel
