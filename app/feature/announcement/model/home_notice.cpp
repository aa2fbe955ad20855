#include "home_notice.h"

#include <cmath>

namespace tavrel::announcement {

namespace {

QString orNull(const std::optional<QString>& s)
{
    return s ? *s : QStringLiteral("null");
}

json::Json optionalText(const std::optional<QString>& s)
{
    return s ? json::Json(json::utf8(*s)) : json::Json(nullptr);
}

} // namespace

qint64 truncatedInteger(const json::Reader& r, std::string_view key)
{
    if (!r.has(key)) return 0;
    const json::Json& v = r.raw().at(std::string(key));
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Beyond 2^53 a double no longer holds whole numbers exactly.
        if (std::isfinite(d) && std::fabs(d) < 9.0e15) return qint64(std::trunc(d));
        throw json::JsonError(r.path() + "." + std::string(key) + ": number out of range");
    }
    throw json::JsonError((r.path().empty() ? std::string() : r.path() + ".") + std::string(key)
                          + ": expected number, got " + v.type_name());
}

HomeNotice HomeNotice::fromJson(const json::Reader& r)
{
    HomeNotice n;
    n.id = truncatedInteger(r, "id");
    n.title = r.get<QString>("title");
    n.contentHtml = r.get<QString>("content_html");
    n.h5Url = r.optional<QString>("h5_url");
    n.startTime = r.optional<QString>("start_time");
    n.endTime = r.optional<QString>("end_time");
    return n;
}

json::Json HomeNotice::toJson() const
{
    json::Json j = json::Json::object();
    j["id"] = id;
    j["title"] = json::utf8(title);
    j["content_html"] = json::utf8(contentHtml);
    j["h5_url"] = optionalText(h5Url);
    j["start_time"] = optionalText(startTime);
    j["end_time"] = optionalText(endTime);
    return j;
}

QString HomeNotice::toString() const
{
    return QStringLiteral("HomeNotice(id: %1, title: %2, contentHtml: %3, h5Url: %4, startTime: %5, endTime: %6)")
        .arg(QString::number(id), title, contentHtml, orNull(h5Url), orNull(startTime), orNull(endTime));
}

} // namespace tavrel::announcement
