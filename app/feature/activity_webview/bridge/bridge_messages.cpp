#include "app/feature/activity_webview/bridge/bridge_messages.h"
#include "base/async/latch.h"

namespace tavrel::activity::bridge {

namespace {

std::optional<QString> nonEmptyString(const json::Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    const auto& text = it->get_ref<const std::string&>();
    if (text.empty()) return std::nullopt;
    return QString::fromStdString(text);
}

} // namespace

std::optional<BridgeRequest> BridgeRequest::tryParse(QByteArrayView text)
{
    try {
        auto parsed = json::tryParseText(std::string_view(text.data(), std::size_t(text.size())));
        if (!parsed || !parsed->is_object()) return std::nullopt;
        auto callId = nonEmptyString(*parsed, "callId");
        auto method = nonEmptyString(*parsed, "method");
        if (!callId || !method) return std::nullopt;
        BridgeRequest request;
        request.callId = std::move(*callId);
        request.method = std::move(*method);
        const auto params = parsed->find("params");
        if (params != parsed->end() && params->is_object()) request.params = std::move(*params);
        return request;
    } catch (...) {
        rethrowIfAbandoned();
        // A page's text never takes the window down: whatever the reader raises is "no request".
        return std::nullopt;
    }
}

json::Json BridgeRequest::toJson() const
{
    json::Json out = json::Json::object();
    out["callId"] = callId.toStdString();
    out["method"] = method.toStdString();
    out["params"] = params.is_object() ? params : json::Json::object();
    return out;
}

BridgeResponse BridgeResponse::ok(QString callId, std::optional<json::Json> data)
{
    BridgeResponse out;
    out.callId = std::move(callId);
    out.data = std::move(data);
    return out;
}

BridgeResponse BridgeResponse::error(QString callId, int code, QString msg)
{
    BridgeResponse out;
    out.callId = std::move(callId);
    out.code = code;
    out.msg = std::move(msg);
    return out;
}

json::Json BridgeResponse::toJson() const
{
    json::Json out = json::Json::object();
    out["callId"] = callId.toStdString();
    out["code"] = code;
    if (data) out["data"] = *data;
    if (msg) out["msg"] = msg->toStdString();
    return out;
}

json::Json BridgeEvent::toJson() const
{
    json::Json out = json::Json::object();
    out["type"] = "event";
    out["event"] = event.toStdString();
    out["data"] = data;
    return out;
}

} // namespace tavrel::activity::bridge
