#include "app_router.h"

#include "app/core/session/auth_service.h"
#include "app/core/router/start_route.h"
#include "base/time/clock.h"

namespace tavrel {

const di::NotifierProvider<SplashState> splashStateProvider("splashStateProvider",
                                                            [](di::Ref&) { return std::make_shared<SplashState>(); });

namespace AppRoutes {

bool isAuthPage(const QString& path)
{
    return path == "/auth" || path == "/register" || path == "/forgot-password" || path == "/auth/code";
}

bool isLegalPage(const QString& path)
{
    return path == "/terms" || path == "/privacy" || path == "/disclaimer";
}

bool isPublicPage(const QString& path)
{
    return isAuthPage(path) || isLegalPage(path);
}

QString vipLocation(std::optional<int> group)
{
    return group ? QStringLiteral("/vip?group=") + QString::number(*group) : QStringLiteral("/vip");
}

void pushVip(Router& router, std::optional<int> group)
{
    router.push(vipLocation(group));
}

void pushOrderList(Router& router)
{
    router.push(QStringLiteral("/order-list"));
}

} // namespace AppRoutes

namespace TrialRoutes {
void pushTrialSuccess(Router& router)
{
    router.push(QStringLiteral("/trial-success"));
}
} // namespace TrialRoutes

std::optional<QString> appRedirect(bool splashShowing, bool loggedIn, const QString& path)
{
    if (splashShowing) return path == "/splash" ? std::nullopt : std::optional<QString>("/splash");
    if (path == "/splash") return loggedIn ? QStringLiteral("/") : QStringLiteral("/auth");
    if (!loggedIn && !AppRoutes::isPublicPage(path)) return QStringLiteral("/auth");
    if (loggedIn && AppRoutes::isAuthPage(path)) return QStringLiteral("/");
    return std::nullopt;
}

namespace {

/// The membership group from "?group=": a decimal integer, else none.
QVariantMap vipArguments(const RouteLocation& location, const QVariant&)
{
    QVariantMap out;
    if (location.query.hasQueryItem("group")) {
        bool ok = false;
        const int group = location.query.queryItemValue("group").toInt(&ok);
        if (ok) out["group"] = group;
    }
    return out;
}

/// The campaign page's arguments: the navigation's extra object when there is one, else the
/// location's query parameters.
QVariantMap activityArguments(const RouteLocation& location, const QVariant& extra)
{
    if (extra.isValid() && !extra.isNull()) return {{"args", extra}};
    QVariantMap query;
    for (const auto& [key, value] : location.query.queryItems(QUrl::FullyDecoded)) query.insert(key, value);
    return {{"args", query}};
}

} // namespace

std::vector<RouteDef> appRoutes()
{
    using T = TransitionType;
    using Arguments = decltype(RouteDef::arguments);
    auto row = [](QString path, QString name, QString page, std::optional<T> transition, Arguments arguments = {}) {
        return RouteDef{std::move(path), std::move(name), std::move(page), transition, false, std::move(arguments)};
    };
    return {
        row("/splash", "Splash", "SplashPage", std::nullopt),
        row("/auth", "Auth", "AuthPage", std::nullopt),
        row("/register", "Register", "RegisterPage", T::slideFromRight),
        row("/forgot-password", "ForgotPassword", "ForgotPasswordPage", T::slideFromRight),
        row("/auth/code", "AuthCode", "AuthCodePage", T::slideFromRight),
        row("/", "Main", "FaceBMainScreen", T::fadeIn),
        row("/vip", "Vip", "VipPage", T::slideFromRight, vipArguments),
        row("/trial", "Trial", "TrialPage", T::slideFromBottom),
        row("/trial-success", "TrialSuccess", "TrialSuccessPage", T::scaleIn),
        row("/support", "Support", "SupportPage", T::fadeIn),
        row("/feedback", "Feedback", "FeedbackPage", T::fadeIn),
        row("/feedback-list", "FeedbackList", "FeedbackListPage", T::slideFromRight),
        row("/announcement", "Announcement", "AnnouncementPage", T::scaleIn),
        row("/terms", "Terms", "TermsPage", T::fadeIn),
        row("/privacy", "Privacy", "PrivacyPage", T::fadeIn),
        row("/account-security", "AccountSecurity", "AccountSecurityPage", T::slideFromRight),
        row("/bind-account", "BindAccount", "BindAccountPage", T::slideFromRight),
        row("/account-delete", "AccountDelete", "AccountDeletePage", T::fadeIn),
        row("/logout", "Logout", "LogoutPage", T::fadeIn),
        row("/disclaimer", "Disclaimer", "DisclaimerPage", T::fadeIn),
        row("/activity", "ActivityWebView", "ActivityWebViewPage", T::slideFromRight, activityArguments),
        row("/smart-notifications", "SmartNotifications", "SmartNotificationsScreen", T::slideFromRight),
        row("/ai-optimization", "AIOptimization", "AIOptimizationScreen", T::slideFromRight),
        row("/analytics", "Analytics", "AnalyticsDashboardScreen", T::slideFromRight),
        row("/speed-test", "SpeedTest", "SpeedTestScreen", T::slideFromRight),
        row("/security", "Security", "SecurityScreen", T::slideFromRight),
        row("/server-list", "ServerList", "ServerListScreen", T::slideFromRight),
        row("/order-list", "OrderList", "OrderListPage", T::slideFromRight),
        row("/toast-test", "ToastTest", "ToastTestPage", T::slideFromRight),
        row("/my-account", "MyAccount", "MyAccountPage", T::slideFromRight),
        row("/settings", "Settings", "SettingsPage", T::slideFromRight),
        row("/change-password", "ChangePassword", "ChangePasswordPage", T::slideFromRight),
    };
}

RouterNotifier::RouterNotifier(di::Container& container) : m_container(&container)
{
    m_splash = container.listen(splashStateProvider, [this](bool) { emit refreshRequested(); });
    m_login = container.listen(loginStateProvider, [this](bool) { emit refreshRequested(); });
}

std::optional<QString> RouterNotifier::redirect(const RouteLocation& location) const
{
    if (!m_container) return std::nullopt;
    return appRedirect(m_container->read(splashStateProvider), m_container->read(loginStateProvider), location.path);
}

const di::Provider<std::shared_ptr<RouterNotifier>> routerNotifierProvider(
    "routerNotifierProvider", [](di::Ref& ref) { return std::make_shared<RouterNotifier>(ref.container()); },
    di::Lifetime::AutoDispose);

const di::Provider<std::shared_ptr<Router>> appRouterProvider(
    "appRouterProvider",
    [](di::Ref& ref) {
        std::shared_ptr<RouterNotifier> notifier = ref.watch(routerNotifierProvider);
        std::weak_ptr<RouterNotifier> weak = notifier;
        RouterConfig config{QStringLiteral("/splash"),
                            appRoutes(),
                            [weak](const RouteLocation& location) -> std::optional<QString> {
                                auto n = weak.lock();
                                return n ? n->redirect(location) : std::nullopt;
                            },
                            5,
                            true,
                            ref.read(clockProvider)};
        auto router = std::make_shared<Router>(std::move(config));
        QObject::connect(notifier.get(), &RouterNotifier::refreshRequested, router.get(), &Router::refresh);
        openStartRouteFromEnvironment(*router);
        return router;
    },
    di::Lifetime::AutoDispose);

} // namespace tavrel
