#include "app/feature/activity_webview/window/windows_bridge_channel.h"

#include <nlohmann/json.hpp>

#include "app/feature/activity_webview/bridge/bridge_runtime.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::activity {

namespace {
const logging::Logger& bridgeLog()
{
    return logging::Logger::named("JSBridge");
}

/// `text` as a JavaScript string literal (JSON escaping: quotes, backslashes, control codes).
QString literal(const QString& text)
{
    return QString::fromStdString(
        nlohmann::json(text.toStdString()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        rethrowIfAbandoned();
        return QStringLiteral("unknown error");
    }
}
} // namespace

WindowsBridgeChannel::WindowsBridgeChannel(std::shared_ptr<platform::WebViewWindow> window, RequestCallback onRequest)
    : m_window(std::move(window)), m_onRequest(std::move(onRequest))
{ }

WindowsBridgeChannel::~WindowsBridgeChannel()
{
    if (m_callbackId) m_window->removeWebMessageCallback(*m_callbackId);
}

void WindowsBridgeChannel::attach()
{
    if (m_callbackId) return;
    m_callbackId = m_window->addWebMessageCallback([this](const platform::WebMessage& message) {
        const QByteArray bytes = message.text.toUtf8();
        auto request = bridge::BridgeRequest::tryParse(bytes);
        if (!request) {
            bridgeLog().debug(QStringLiteral("invalid Windows bridge payload: ") + message.text);
            return;
        }
        if (m_onRequest) m_onRequest(std::move(*request), message);
    });
}

QCoro::Task<> WindowsBridgeChannel::dispose()
{
    if (m_callbackId) m_window->removeWebMessageCallback(*m_callbackId);
    m_callbackId.reset();
    co_return;
}

QString WindowsBridgeChannel::stringLiteral(const QString& text)
{
    return literal(text);
}

QString WindowsBridgeChannel::deliveryScript(const QString& json, const bridge::WebOrigin& origin,
                                             const std::optional<QString>& documentId)
{
    QString guard = QStringLiteral("window.location.origin !== ") + literal(origin.toString());
    if (documentId) guard += QStringLiteral(" || window.__tavrelDocument !== ") + literal(*documentId);
    return QStringLiteral("(function () { if (") + guard
        + QStringLiteral(") return; window.JSBridge && window.JSBridge._onNative(") + literal(json)
        + QStringLiteral("); })()");
}

QCoro::Task<> WindowsBridgeChannel::sendResponse(bridge::BridgeResponse response, BridgeDelivery to)
{
    const QString json =
        QString::fromStdString(response.toJson().dump(-1, ' ', false, json::Json::error_handler_t::replace));
    co_await runOnNative(deliveryScript(json, to.origin, to.documentId));
}

QCoro::Task<> WindowsBridgeChannel::sendEvent(bridge::BridgeEvent event, bridge::WebOrigin origin)
{
    const QString json =
        QString::fromStdString(event.toJson().dump(-1, ' ', false, json::Json::error_handler_t::replace));
    co_await runOnNative(deliveryScript(json, origin, std::nullopt));
}

QCoro::Task<> WindowsBridgeChannel::runOnNative(QString script)
{
    const auto window = m_window; // the channel may go while the script runs
    try {
        co_await window->evaluateScript(script);
    } catch (...) {
        rethrowIfAbandoned();
        bridgeLog().debug(QStringLiteral("run Windows _onNative failed: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<> WindowsBridgeChannel::injectRuntime()
{
    const auto window = m_window;
    try {
        co_await window->evaluateScript(bridge::bridgeRuntimeScript());
    } catch (...) {
        rethrowIfAbandoned();
        bridgeLog().debug(QStringLiteral("inject Windows bridge runtime failed: ")
                          + errorText(std::current_exception()));
    }
}

} // namespace tavrel::activity
