#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

#include "base/di/container.h"
#include "app/core/router/router.h"

namespace tavrel {

/// True while the face A splash page shows; `hideSplash` clears it for good.
class SplashStateA final : public di::Notifier<bool> {
public:
    SplashStateA() : di::Notifier<bool>(true) { }
    /// Lets face A's router leave "/splash".
    void hideSplash() { setState(false); }
};
extern const di::NotifierProvider<SplashStateA> splashStateAProvider;

/// Where face A sends a navigation to `path` instead; face A has no sign-in rules.
std::optional<QString> redirectA(bool splashShowing, const QString& path);

/// The six routes of face A, in matching order.
std::vector<RouteDef> routesA();

/// Runs face A's redirect against its splash flag and tells the router when it changes.
class RouterNotifierA : public QObject {
    Q_OBJECT
public:
    explicit RouterNotifierA(di::Container& container);
    std::optional<QString> redirect(const RouteLocation& location) const;

signals:
    void refreshRequested();

private:
    QPointer<di::Container> m_container;
    di::Subscription m_splash;
};
extern const di::Provider<std::shared_ptr<RouterNotifierA>> routerNotifierAProvider;

/// Face A's router, starting at "/splash". Released when nothing watches it.
extern const di::Provider<std::shared_ptr<Router>> routerAProvider;

} // namespace tavrel
