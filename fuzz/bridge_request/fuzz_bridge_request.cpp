// A campaign page's posted text as the window reads it: a request that parses posts back the
// same request, and the page's origin check never trips on the texts it carries.
#include <QByteArray>
#include <QUrl>
#include <cstdint>
#include <cstdlib>

#include "app/feature/activity_webview/bridge/bridge_messages.h"
#include "app/feature/activity_webview/bridge/bridge_origin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavrel::activity::bridge;
    const QByteArrayView text(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto parsed = BridgeRequest::tryParse(text);
    if (!parsed) return 0;
    if (parsed->callId.isEmpty() || parsed->method.isEmpty() || !parsed->params.is_object()) std::abort();
    const std::string again = parsed->toJson().dump(-1, ' ', false, tavrel::json::Json::error_handler_t::replace);
    const auto reread = BridgeRequest::tryParse(QByteArrayView(again.data(), qsizetype(again.size())));
    if (!reread || reread->method != parsed->method) std::abort();
    const auto answer = BridgeResponse::error(parsed->callId, 401, parsed->method)
                            .toJson()
                            .dump(-1, ' ', false, tavrel::json::Json::error_handler_t::replace);
    (void)answer;
    // The posted method and its params as an address: the trust rule must hold for any text.
    const auto route = parsed->params.find("route");
    if (route != parsed->params.end() && route->is_string()) {
        const auto origin = WebOrigin::of(QUrl(QString::fromStdString(route->get<std::string>())));
        if (origin && WebOrigin::of(QUrl(origin->toString())) != origin) std::abort();
        (void)refuseUntrusted(BridgeTrust::trustedOrigin, *parsed, origin, origin);
    }
    return 0;
}
