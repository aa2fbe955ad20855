#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrlQuery>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <vector>

namespace tavrel {

class Clock;

/// How a page of a custom-transition route enters (and, reversed, leaves).
enum class TransitionType { slideFromRight, slideFromBottom, fadeIn, scaleIn };

/// The name pages and tests use for a transition: the value name, or "standard" for the
/// toolkit's own page transition.
QString transitionName(std::optional<TransitionType> type);

/// A location split into what matching and pages read.
struct RouteLocation {
    /// The path alone: no query, no fragment, no trailing "/" (except the root).
    QString path;
    QUrlQuery query;
    /// The location as given.
    QString uri;

    static RouteLocation parse(const QString& location);
};

/// One row of a route table.
struct RouteDef {
    QString path;
    /// The route's name, given to its page.
    QString name;
    /// The page's QML file name without ".qml" (qrc:/Tavrel/App/<page>.qml). Until that file
    /// exists the shared placeholder page stands in.
    QString page;
    /// Empty for the toolkit's standard page.
    std::optional<TransitionType> transition;
    /// A standard page shown as a full-screen dialog.
    bool fullscreenDialog = false;
    /// What the page is given, from the location and the navigation's extra object.
    std::function<QVariantMap(const RouteLocation&, const QVariant& extra)> arguments;
};

/// Where a redirect sends a location instead, or nothing.
using RedirectFn = std::function<std::optional<QString>(const RouteLocation&)>;

/// A router's fixed set-up.
struct RouterConfig {
    QString initialLocation;
    /// Matching order is table order.
    std::vector<RouteDef> routes;
    RedirectFn redirect;
    /// More redirects than this in one navigation end on the error page.
    int redirectLimit = 5;
    /// Whether the error page shows the routing error's description.
    bool errorShowsDescription = true;
    /// What the burst of repeated pushes is timed with; the system clock when none.
    const Clock* clock = nullptr;
};

/// Where a navigation ends: a route (after every redirect) or an error.
struct RouteResolution {
    QString location;
    const RouteDef* route = nullptr;
    /// Set when no route matches or the redirects went past the limit.
    QString error;
    QVariantMap arguments;
};

/// A page pushed by its QML file name rather than by a location (a plain page route): it
/// leaves the location where it was and is not matched against the table.
struct PlainPage {
    QString page;
    QVariantMap properties;
};

/// One page on the stack.
struct PageEntry {
    quint64 key = 0;
    RouteResolution resolution;
    /// Set for a plain page route.
    std::optional<PlainPage> plain;
    /// Called once with the pop result, or an empty value when the page goes another way.
    std::function<void(QVariant)> onResult;
};

/// A path-based navigator: a route table, a redirect run before every navigation and on
/// refresh, and a stack of pages that the router view (RouterView.qml) mirrors.
class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Routers are made by the container")
    /// The location of the top page.
    Q_PROPERTY(QString location READ location NOTIFY stackChanged)
    /// Whether the top page can be popped.
    Q_PROPERTY(bool canPop READ canPop NOTIFY stackChanged)
    /// The item that shows the pages (the root navigator); set by the router view.
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
public:
    /// Custom-transition pages enter in 300 ms and leave in 250 ms.
    static constexpr int kForwardMs = 300;
    static constexpr int kReverseMs = 250;
    /// The toolkit's standard page takes 300 ms both ways.
    static constexpr int kStandardMs = 300;
    /// A push of the page that the last push put on top, asked again within this time while
    /// that page is still on top, is a repeat of the same click burst (a double click on a row
    /// that pushes or opens a window) and is ignored.
    static constexpr qint64 kBurstMs = 1000;

    explicit Router(RouterConfig config, QObject* parent = nullptr);
    ~Router() override;

    /// Runs the redirects from `location` and matches the result against the table.
    RouteResolution resolve(const QString& location, const QVariant& extra = {}) const;

    /// Replaces the whole stack with `location`.
    Q_INVOKABLE void go(const QString& location, const QVariant& extra = {});
    /// Adds `location` on top. When the redirect sends it to a location already on the stack,
    /// the stack goes back to that page instead of showing it twice. A repeat within the click
    /// burst (kBurstMs) does nothing.
    Q_INVOKABLE void push(const QString& location, const QVariant& extra = {});
    /// Adds `location` on top; `onResult` gets what the page is popped with (nothing when the
    /// push lands on a page already on the stack).
    void push(const QString& location, const QVariant& extra, std::function<void(QVariant)> onResult);
    /// Adds the page `page` (its QML file name) with `properties` on top, as a plain page route;
    /// `onResult` gets what the page is popped with. A repeat within the click burst does nothing.
    void pushPage(const QString& page, const QVariantMap& properties, std::function<void(QVariant)> onResult = {});
    /// The view has finished bringing the top page in (its entry transition has ended). While
    /// it comes in, and for the click burst from now, the push that put it there is not
    /// repeated: on a busy machine that page's first frames can take longer than the burst,
    /// while the row that was clicked stays under the pointer (a closing drawer that has not
    /// drawn a frame yet) and takes the burst's second click.
    Q_INVOKABLE void pageOnScreen();
    /// Replaces the top page with `location`; a redirect to a page already below goes back to it.
    Q_INVOKABLE void replace(const QString& location, const QVariant& extra = {});
    /// Removes the top page, handing `result` to whoever pushed it.
    Q_INVOKABLE void pop(const QVariant& result = {});
    bool canPop() const { return m_stack.size() > 1; }
    /// The page's way back (its ← and the back keys): removes the top page, or, for a page alone
    /// on the stack (one opened by its path), goes to the start page "/"; nothing there.
    Q_INVOKABLE void back();

    /// Runs the redirect again for every page on the stack, bottom first: a page sent elsewhere
    /// is replaced by its target, or goes when that target is already below it (with everything
    /// between), so going back never shows a page the redirect now refuses.
    void refresh();

    QString location() const;
    const std::vector<PageEntry>& stack() const { return m_stack; }
    /// The pages now on the stack, bottom first, as the view shows them.
    Q_INVOKABLE QVariantList pages() const;
    /// The table's paths in matching order: what a check that walks every page of the program
    /// reads, so a new route is walked without naming it there.
    Q_INVOKABLE QStringList paths() const;

    QQuickItem* view() const { return m_view; }
    void setView(QQuickItem* view);

    /// What the view needs to show one page: key, url, properties, transition, forwardMs,
    /// reverseMs, name, location.
    QVariantMap describe(const PageEntry& entry) const;

signals:
    /// The view adds `page` on top.
    void pushed(const QVariantMap& page);
    /// The view removes its top page (`page`, whose transition runs in reverse).
    void popped(const QVariantMap& page);
    /// The view replaces its top page with `page`.
    void replaced(const QVariantMap& page);
    /// The view drops every page and shows `page` alone.
    void reset(const QVariantMap& page);
    /// The view keeps its bottom `keep` pages and lays `pages` (bottom first) over them; with no
    /// `pages` it goes back to its page `keep` - 1, `leaving` (the old top) running in reverse.
    void restacked(int keep, const QVariantList& pages, const QVariantMap& leaving);
    void stackChanged();
    void viewChanged();

private:
    PageEntry makeEntry(const QString& location, const QVariant& extra, std::function<void(QVariant)> onResult = {});
    static void finish(PageEntry& entry, const QVariant& result);
    /// Whether `resolution` came from a redirect to a page already on the stack; if so the
    /// stack goes back to that page.
    bool landOnExisting(const QString& asked, const RouteResolution& resolution);
    /// Makes `next` the stack and tells the view the least it must change.
    void restack(std::vector<PageEntry> next);
    /// Whether pushing `target` now repeats the last push within its click burst; if not, the
    /// caller's push becomes the last one once it is on top (remember()).
    bool repeatsLastPush(const QString& target) const;
    void remember(const QString& target);

    /// The last push that put a page on top: what was asked, the page's key and when.
    struct LastPush {
        QString target;
        quint64 key = 0;
        qint64 atMs = 0;
        // Its page is still coming in on the view (until pageOnScreen()).
        bool entering = false;
    };
    LastPush m_lastPush;

    RouterConfig m_config;
    std::vector<PageEntry> m_stack;
    quint64 m_nextKey = 0;
    QPointer<QQuickItem> m_view;
};

} // namespace tavrel
