#include "float_ball.h"

#include <cmath>
#include <limits>

namespace tavrel::float_ball {

namespace {

/// A size in logical pixels: an integer, or a number whose fraction is dropped.
int readSize(const json::Reader& r, std::string_view key, int fallback)
{
    const auto value = r.optional<json::Json>(key);
    if (!value) return fallback;
    const std::string path = (r.path().empty() ? std::string() : r.path() + ".") + std::string(key);
    if (!value->is_number()) throw json::JsonError(path + ": expected number, got " + value->type_name());
    const double d = value->is_number_integer() ? double(value->get<qint64>()) : std::trunc(value->get<double>());
    if (!std::isfinite(d) || d < double(std::numeric_limits<int>::min()) || d > double(std::numeric_limits<int>::max()))
        throw json::JsonError(path + ": number out of range");
    return int(d);
}

} // namespace

FloatBallOpenType floatBallOpenTypeOf(const QString& openType)
{
    if (openType == u"external" || openType == u"browser") return FloatBallOpenType::external;
    return FloatBallOpenType::webview;
}

FloatBall FloatBall::fromJson(const json::Reader& r)
{
    FloatBall out;
    out.show = r.get<bool>("show", false);
    out.icon = r.get<QString>("icon");
    out.openType = r.get<QString>("open_type", QStringLiteral("webview"));
    out.url = r.get<QString>("url");
    out.closable = r.get<bool>("closable", true);
    out.width = readSize(r, "width", 64);
    out.height = readSize(r, "height", 64);
    return out;
}

json::Json FloatBall::toJson() const
{
    json::Json j = json::Json::object();
    j["show"] = show;
    j["icon"] = json::utf8(icon);
    j["open_type"] = json::utf8(openType);
    j["url"] = json::utf8(url);
    j["closable"] = closable;
    j["width"] = width;
    j["height"] = height;
    return j;
}

} // namespace tavrel::float_ball
