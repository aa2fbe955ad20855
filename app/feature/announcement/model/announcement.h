#pragma once

#include <QString>
#include <variant>
#include <vector>

#include "app/core/api/response_model.h"
#include "base/json/json_reader.h"

namespace tavrel::announcement {

/// One system announcement as the service publishes it. The publish time is the service's
/// text, shown as received.
struct Announcement {
    qint64 id = 0;
    QString title;
    QString textInfo;
    QString createdAt;
    bool operator==(const Announcement&) const = default;

    /// "id" takes any JSON number, cut towards zero; any other wrong kind fails the record.
    static Announcement fromJson(const json::Reader& r);
    /// Keys "id", "title", "content", "publish_time".
    json::Json toJson() const;
    /// "Announcement(id: …, title: …, textInfo: …, createdAt: …)".
    QString toString() const;
};

/// The list call's data: an array gives one record per element, in order (an element that is
/// not an object fails the whole list); anything else, null included, gives an empty list.
std::vector<Announcement> announcementsFromData(const json::Json& data);

/// The ids a shown list marks as read: those above 0, in list order.
QList<qint64> idsToMarkRead(const std::vector<Announcement>& announcements);

/// Nothing requested yet.
struct AnnouncementInitial {
    bool operator==(const AnnouncementInitial&) const = default;
};
/// A load runs.
struct AnnouncementLoading {
    bool operator==(const AnnouncementLoading&) const = default;
};
/// The last load's list, possibly empty.
struct AnnouncementSuccess {
    std::vector<Announcement> announcements;
    bool operator==(const AnnouncementSuccess&) const = default;
};
/// The last load failed.
struct AnnouncementError {
    api::ResponseFailure failure;
    bool operator==(const AnnouncementError&) const = default;
};
using AnnouncementState =
    std::variant<AnnouncementInitial, AnnouncementLoading, AnnouncementSuccess, AnnouncementError>;

/// "AnnouncementState.initial()", "AnnouncementState.success(announcements: [...])" and so on.
QString toString(const AnnouncementState& state);

} // namespace tavrel::announcement
