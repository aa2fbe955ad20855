#include "announcement.h"

#include "base/json/json_numbers.h"

#include "base/async/async_value.h"

namespace tavrel::announcement {

Announcement Announcement::fromJson(const json::Reader& r)
{
    Announcement a;
    a.id = json::truncatedInteger(r, "id");
    a.title = r.get<QString>("title");
    a.textInfo = r.get<QString>("content");
    a.createdAt = r.get<QString>("publish_time");
    return a;
}

json::Json Announcement::toJson() const
{
    json::Json j = json::Json::object();
    j["id"] = id;
    j["title"] = json::utf8(title);
    j["content"] = json::utf8(textInfo);
    j["publish_time"] = json::utf8(createdAt);
    return j;
}

QString Announcement::toString() const
{
    return QStringLiteral("Announcement(id: %1, title: %2, textInfo: %3, createdAt: %4)")
        .arg(QString::number(id), title, textInfo, createdAt);
}

std::vector<Announcement> announcementsFromData(const json::Json& data)
{
    std::vector<Announcement> out;
    if (!data.is_array()) return out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i)
        out.push_back(Announcement::fromJson(json::Reader(data[i], "data[" + std::to_string(i) + "]")));
    return out;
}

QList<qint64> idsToMarkRead(const std::vector<Announcement>& announcements)
{
    QList<qint64> ids;
    for (const Announcement& a : announcements)
        if (a.id > 0) ids.append(a.id);
    return ids;
}

QString toString(const AnnouncementState& state)
{
    return std::visit(overloaded{
                          [](const AnnouncementInitial&) { return QStringLiteral("AnnouncementState.initial()"); },
                          [](const AnnouncementLoading&) { return QStringLiteral("AnnouncementState.loading()"); },
                          [](const AnnouncementSuccess& s) {
                              QStringList items;
                              for (const Announcement& a : s.announcements) items << a.toString();
                              return QStringLiteral("AnnouncementState.success(announcements: [%1])")
                                  .arg(items.join(QStringLiteral(", ")));
                          },
                          [](const AnnouncementError& e) {
                              return QStringLiteral("AnnouncementState.error(failure: %1)").arg(e.failure.toString());
                          },
                      },
                      state);
}

} // namespace tavrel::announcement
