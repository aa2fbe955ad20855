#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/platform/web_view_window.h"
#include "app/feature/activity_webview/bridge/bridge_messages.h"
#include "app/feature/activity_webview/bridge/bridge_origin.h"

namespace tavrel::activity {

/// Which document an answer may land in: the one that asked, identified by its origin and by
/// the id its transport got at creation. A document of another origin, or a newer document of
/// the same origin, never runs the answer.
struct BridgeDelivery {
    bridge::WebOrigin origin;
    QString documentId;
};

/// The client's end of one campaign window's bridge: page messages in, answers and events out.
class WindowsBridgeChannel {
public:
    /// Gets each valid request with the message that carried it (its committed document address
    /// and document id).
    using RequestCallback = std::function<void(bridge::BridgeRequest, platform::WebMessage)>;

    WindowsBridgeChannel(std::shared_ptr<platform::WebViewWindow> window, RequestCallback onRequest);
    ~WindowsBridgeChannel();

    /// Starts receiving the window's messages; a second call does nothing.
    void attach();
    /// Stops receiving.
    QCoro::Task<> dispose();
    bool attached() const { return m_callbackId.has_value(); }

    /// Delivers an answer into the document that asked; never fails (a failure is logged).
    QCoro::Task<> sendResponse(bridge::BridgeResponse response, BridgeDelivery to);
    /// Delivers an event into the current document when it is of `origin`; never fails.
    QCoro::Task<> sendEvent(bridge::BridgeEvent event, bridge::WebOrigin origin);
    /// Runs the page runtime in the current document; never fails.
    QCoro::Task<> injectRuntime();

    /// The delivery script: `json` reaches `window.JSBridge._onNative` as a string literal, only
    /// in a document of `origin` and, when `documentId` is given, only in that document.
    /// `text` as a JavaScript string literal, as evaluating a script gives a string back.
    static QString stringLiteral(const QString& text);

    static QString deliveryScript(const QString& json, const bridge::WebOrigin& origin,
                                  const std::optional<QString>& documentId);

private:
    QCoro::Task<> runOnNative(QString script);

    std::shared_ptr<platform::WebViewWindow> m_window;
    RequestCallback m_onRequest;
    std::optional<int> m_callbackId;
};

} // namespace tavrel::activity
