#include "router_a.h"

#include "app/core/router/start_route.h"
#include "base/time/clock.h"

namespace tavrel {

const di::NotifierProvider<SplashStateA> splashStateAProvider("splashStateAProvider", [](di::Ref&) {
    return std::make_shared<SplashStateA>();
});

std::optional<QString> redirectA(bool splashShowing, const QString& path)
{
    if (splashShowing) return path == "/splash" ? std::nullopt : std::optional<QString>("/splash");
    return path == "/splash" ? std::optional<QString>("/") : std::nullopt;
}

std::vector<RouteDef> routesA()
{
    auto row = [](QString path, QString name, QString page, bool dialog = false) {
        return RouteDef{std::move(path), std::move(name), std::move(page), std::nullopt, dialog, {}};
    };
    return {
        row("/splash", "SplashA", "SplashPageA", true),      row("/", "MainA", "FaceAMainScreen"),
        row("/speed-test", "SpeedTestA", "SpeedTestScreen"), row("/terms", "TermsA", "TermsPage"),
        row("/privacy", "PrivacyA", "PrivacyPage"),          row("/disclaimer", "DisclaimerA", "DisclaimerPage"),
    };
}

RouterNotifierA::RouterNotifierA(di::Container& container) : m_container(&container)
{
    m_splash = container.listen(splashStateAProvider, [this](bool) { emit refreshRequested(); });
}

std::optional<QString> RouterNotifierA::redirect(const RouteLocation& location) const
{
    if (!m_container) return std::nullopt;
    return redirectA(m_container->read(splashStateAProvider), location.path);
}

const di::Provider<std::shared_ptr<RouterNotifierA>> routerNotifierAProvider(
    "routerNotifierAProvider", [](di::Ref& ref) { return std::make_shared<RouterNotifierA>(ref.container()); },
    di::Lifetime::AutoDispose);

const di::Provider<std::shared_ptr<Router>> routerAProvider(
    "routerAProvider",
    [](di::Ref& ref) {
        std::shared_ptr<RouterNotifierA> notifier = ref.watch(routerNotifierAProvider);
        std::weak_ptr<RouterNotifierA> weak = notifier;
        RouterConfig config{QStringLiteral("/splash"),
                            routesA(),
                            [weak](const RouteLocation& location) -> std::optional<QString> {
                                auto n = weak.lock();
                                return n ? n->redirect(location) : std::nullopt;
                            },
                            5,
                            false,
                            ref.read(clockProvider)};
        auto router = std::make_shared<Router>(std::move(config));
        QObject::connect(notifier.get(), &RouterNotifierA::refreshRequested, router.get(), &Router::refresh);
        openStartRouteFromEnvironment(*router);
        return router;
    },
    di::Lifetime::AutoDispose);

} // namespace tavrel
