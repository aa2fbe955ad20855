#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

#include "base/di/container.h"
#include "app/core/router/router.h"

namespace tavrel {

/// True while the face B splash page shows; `hideSplash` clears it for good.
class SplashState final : public di::Notifier<bool> {
public:
    SplashState() : di::Notifier<bool>(true) { }
    /// Lets the router leave "/splash".
    void hideSplash() { setState(false); }
};
extern const di::NotifierProvider<SplashState> splashStateProvider;

/// Face B's paths and the helpers other features navigate with.
namespace AppRoutes {
/// "/auth", "/register", "/forgot-password" and "/auth/code" (whole path).
bool isAuthPage(const QString& path);
/// "/terms", "/privacy" and "/disclaimer".
bool isLegalPage(const QString& path);
/// An auth page or a legal page: open to a signed-out user.
bool isPublicPage(const QString& path);
/// "/vip", with "?group=N" when a group is given.
QString vipLocation(std::optional<int> group);
/// Opens the membership page, optionally on one group.
void pushVip(Router& router, std::optional<int> group = std::nullopt);
/// Opens the order list.
void pushOrderList(Router& router);
} // namespace AppRoutes

namespace TrialRoutes {
/// Opens the trial success page.
void pushTrialSuccess(Router& router);
} // namespace TrialRoutes

/// Where face B sends a navigation to `path` instead, given the splash flag and the sign-in
/// state; nothing when it may proceed.
std::optional<QString> appRedirect(bool splashShowing, bool loggedIn, const QString& path);

/// The 32 routes of face B, in matching order.
std::vector<RouteDef> appRoutes();

/// Runs face B's redirect against the container's flags and tells the router when either
/// flag changes.
class RouterNotifier : public QObject {
    Q_OBJECT
public:
    explicit RouterNotifier(di::Container& container);
    /// The redirect for `location`, reading the flags without subscribing.
    std::optional<QString> redirect(const RouteLocation& location) const;

signals:
    /// The splash flag or the sign-in state changed.
    void refreshRequested();

private:
    QPointer<di::Container> m_container;
    di::Subscription m_splash;
    di::Subscription m_login;
};
/// Released when nothing watches it.
extern const di::Provider<std::shared_ptr<RouterNotifier>> routerNotifierProvider;

/// Face B's router, starting at "/splash"; it outlives flag changes because it only watches
/// the notifier's provider. Released when nothing watches it.
extern const di::Provider<std::shared_ptr<Router>> appRouterProvider;

} // namespace tavrel
