#include "app/feature/activity_webview/bridge/bridge_dispatcher.h"

#include "app/core/session/auth_service.h"
#include "base/di/container.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::activity::bridge {

namespace {

const QString kLoginRequired = QStringLiteral("login required");

} // namespace

BridgeDispatcher::BridgeDispatcher(di::Container& container, std::vector<std::shared_ptr<BridgeHandler>> handlers)
    : m_container(&container)
{
    for (auto& handler : handlers)
        if (handler) m_handlers.insert(handler->method(), std::move(handler));
}

BridgeTrust BridgeDispatcher::trustOf(const QString& method) const
{
    const auto handler = m_handlers.value(method);
    return handler ? handler->trust() : BridgeTrust::trustedOrigin;
}

QCoro::Task<BridgeResponse> BridgeDispatcher::dispatch(std::function<BridgeContext(const BridgeHandler&)> makeContext,
                                                       BridgeRequest request)
{
    // Everything this call needs is copied into the frame: the window may drop the dispatcher
    // while a handler waits (a login takes up to 300 s).
    const QString callId = request.callId;
    const QString method = request.method;
    const std::shared_ptr<BridgeHandler> handler = m_handlers.value(method);
    if (!handler)
        co_return BridgeResponse::error(callId, 1002,
                                        QStringLiteral("method ") + method + QStringLiteral(" not implemented"));
    QPointer<di::Container> container = m_container;
    std::string failure;
    try {
        BridgeContext context = makeContext ? makeContext(*handler) : BridgeContext{};
        context.request = request;
        if (!context.container) context.container = container.data();
        // Applied here, on the context the window built, so no caller can skip the trust rule.
        if (auto refused = refuseUntrusted(handler->trust(), request, context.documentOrigin, context.trustedOrigin))
            co_return *refused;
        if (handler->requiresLogin() && (!container || !container->read(loginStateProvider)))
            co_return BridgeResponse::error(callId, 401, kLoginRequired);
        std::optional<json::Json> data = co_await handler->handle(std::move(context));
        co_return BridgeResponse::ok(callId, std::move(data));
    } catch (const BridgeBadParams& e) {
        co_return BridgeResponse::error(callId, 1001, e.msg());
    } catch (const BridgeFailure& e) {
        co_return BridgeResponse::error(callId, e.code(), e.msg());
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        rethrowIfAbandoned();
        failure = "unknown error";
    }
    logging::Logger::named("JSBridge")
        .log(logging::LogLevel::Debug, QStringLiteral("bridge handler error: ") + method, failure);
    co_return BridgeResponse::error(callId, 500, QString::fromStdString(failure));
}

} // namespace tavrel::activity::bridge
