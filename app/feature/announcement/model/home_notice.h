#pragma once

#include <QString>
#include <optional>

#include "base/json/json_reader.h"

namespace tavrel::announcement {

/// The one notice the service may publish for the home page's header. Whether it is current
/// is the service's decision alone: the times are carried, never compared.
struct HomeNotice {
    qint64 id = 0;
    QString title;
    /// HTML text.
    QString contentHtml;
    std::optional<QString> h5Url;
    std::optional<QString> startTime;
    std::optional<QString> endTime;
    bool operator==(const HomeNotice&) const = default;

    /// "id" takes any JSON number, cut towards zero; any other wrong kind fails the whole record.
    static HomeNotice fromJson(const json::Reader& r);
    json::Json toJson() const;
    /// "HomeNotice(id: …, title: …, contentHtml: …, h5Url: …, startTime: …, endTime: …)".
    QString toString() const;
};

} // namespace tavrel::announcement
