#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/feature/activity_webview/bridge/bridge_context.h"
#include "app/feature/activity_webview/bridge/bridge_messages.h"

namespace tavrel::di {
class Container;
}

namespace tavrel::activity::bridge {

/// The answer to a request the window could not take on now (too many at once, or the window
/// did not say in time which document asked): the page may ask again.
inline constexpr int kBridgeBusyCode = 1003;
inline const QString kBridgeBusyMessage = QStringLiteral("bridge busy");

/// One bridge method.
class BridgeHandler {
public:
    virtual ~BridgeHandler() = default;
    /// The method it answers, such as "user.getToken".
    virtual QString method() const = 0;
    /// When true the dispatcher refuses the call (401 "login required") while signed out.
    virtual bool requiresLogin() const { return false; }
    /// Whom it answers. Trusted-only unless the handler says it answers any page: it then reads
    /// and does nothing of the user's, and has no voice in the client's windows.
    virtual BridgeTrust trust() const { return BridgeTrust::trustedOrigin; }
    /// The answer's data (nothing for none), or raises BridgeFailure / BridgeBadParams / anything.
    virtual QCoro::Task<std::optional<json::Json>> handle(BridgeContext context) = 0;
};

/// Turns requests into answers: finds the handler, applies the trust rule and the login
/// requirement, runs it and maps every outcome to a code.
class BridgeDispatcher {
public:
    /// A later handler of the same method replaces an earlier one.
    BridgeDispatcher(di::Container& container, std::vector<std::shared_ptr<BridgeHandler>> handlers);

    /// Exactly one answer per request, with its callId; never fails. `makeContext` builds the
    /// context for the chosen handler; its origins decide the trust rule.
    QCoro::Task<BridgeResponse> dispatch(std::function<BridgeContext(const BridgeHandler&)> makeContext,
                                         BridgeRequest request);

    /// The trust of the handler of `method`; trusted-only for a method without one.
    BridgeTrust trustOf(const QString& method) const;
    /// The registered methods, in no particular order.
    QStringList methods() const { return m_handlers.keys(); }

private:
    QPointer<di::Container> m_container;
    QHash<QString, std::shared_ptr<BridgeHandler>> m_handlers;
};

} // namespace tavrel::activity::bridge
