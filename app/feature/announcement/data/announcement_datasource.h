#pragma once

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/api/dio_http_client.h"
#include "base/di/container.h"
#include "app/core/api/done.h"
#include "app/feature/announcement/model/announcement.h"
#include "app/feature/announcement/model/home_notice.h"

namespace tavrel::announcement {

/// The service's announcement calls.
class AnnouncementDatasource {
public:
    explicit AnnouncementDatasource(std::shared_ptr<api::DioHttpClient> client) : m_client(std::move(client)) { }

    /// GET /api/bulletin_list: the announcements in the service's order; data that is not an
    /// array, or none, gives an empty list.
    QCoro::Task<api::Result<std::vector<Announcement>>> getAnnouncements();
    /// POST /api/bulletin_read {"bulletin_ids": [...]}; the answer's data is not read.
    QCoro::Task<api::Result<api::Done>> markAsRead(QList<qint64> ids);

    /// GET /api/bulletin_unread_count: "unread_count" as a JSON integer; missing or null data
    /// or key give 0.
    QCoro::Task<api::Result<int>> getUnreadCount();
    /// GET /api/home_notice with the error toast off; missing or null data give none.
    QCoro::Task<api::Result<std::optional<HomeNotice>>> getHomeNotice();

private:
    std::shared_ptr<api::DioHttpClient> m_client;
};

/// Rebuilt with the API client.
extern const di::Provider<std::shared_ptr<AnnouncementDatasource>> announcementDatasourceProvider;

} // namespace tavrel::announcement
