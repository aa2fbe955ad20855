// The floating promotion ball. Its image is an SVG carried in the answer itself (a data:
// address), so the client draws it without any network or certificate of its own.
//
// Other answers for tests, by the signed-in user (issue the token through /control/token with
// that userId):
//   40121  the external open type ("browser"), a page on the web
//   40122  no data (null)
//   40123  a wrongly typed member ("show": "yes")
//   40124  a ball the service does not want shown ("show": false)
//   40125  not closable, a fractional size (72.9 × 48.2)
// Service errors, transport failures and slow answers go through /control/fail-next as usual.
#include "route.h"

#include <QByteArray>

namespace tavrel::backend {
namespace {

constexpr const char* kBallSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='128' height='128' viewBox='0 0 128 128'>"
    "<defs><linearGradient id='g' x1='0' y1='0' x2='1' y2='1'>"
    "<stop offset='0' stop-color='#FF8A3D'/><stop offset='1' stop-color='#F43F5E'/></linearGradient></defs>"
    "<circle cx='64' cy='64' r='60' fill='url(#g)'/>"
    "<rect x='34' y='56' width='60' height='40' rx='6' fill='#FFFFFF'/>"
    "<rect x='30' y='44' width='68' height='16' rx='5' fill='#FFE4D6'/>"
    "<rect x='60' y='44' width='8' height='52' fill='#F43F5E'/>"
    "<path d='M64 44 C52 26 38 34 50 44 Z M64 44 C76 26 90 34 78 44 Z' fill='#FFFFFF'/>"
    "</svg>";

std::string iconAddress()
{
    return "data:image/svg+xml;base64," + QByteArray(kBallSvg).toBase64().toStdString();
}

json ball(bool show, const char* openType, const char* url, bool closable, json width, json height)
{
    return json{{"show", show},         {"icon", iconAddress()}, {"open_type", openType}, {"url", url},
                {"closable", closable}, {"width", width},        {"height", height}};
}

ApiResult floatBall(const ApiRequest& r)
{
    switch (r.userId.value_or(0)) {
    case 40121: return ball(true, "browser", "https://www.example.com/tavrel/promo", true, 64, 64);
    case 40122: return nullptr;
    case 40123: {
        json wrong = ball(true, "webview", "https://www.example.com/tavrel/promo", true, 64, 64);
        wrong["show"] = "yes";
        return wrong;
    }
    case 40124: return ball(false, "webview", "https://www.example.com/tavrel/promo", true, 64, 64);
    case 40125: return ball(true, "webview", "https://www.example.com/tavrel/promo", false, 72.9, 48.2);
    default: return ball(true, "webview", "https://www.example.com/tavrel/promo", true, 64, 64);
    }
}

const RouteTable::Add routes{{
    {"GET", "/api/float_ball", Access::Signed, floatBall},
}};

} // namespace
} // namespace tavrel::backend
