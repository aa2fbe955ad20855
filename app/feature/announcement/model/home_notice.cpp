#include "home_notice.h"

#include "base/json/json_numbers.h"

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

HomeNotice HomeNotice::fromJson(const json::Reader& r)
{
    HomeNotice n;
    n.id = json::truncatedInteger(r, "id");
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
