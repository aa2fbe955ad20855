#pragma once

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/api/dio_http_client.h"
#include "app/core/api/done.h"
#include "app/feature/feedback/model/feedback_models.h"
#include "base/di/container.h"

namespace tavrel::feedback {

/// The service's feedback calls.
class FeedbackDatasource {
public:
    explicit FeedbackDatasource(std::shared_ptr<api::DioHttpClient> client) : m_client(std::move(client)) { }

    /// POST /api/feedback_commit with the request as its body; the answer's data is not read.
    QCoro::Task<api::Result<api::Done>> submitFeedback(FeedbackRequest request);
    /// GET /api/feedback_list: the items in the service's order; data that is not an array, or
    /// none, gives an empty list; an unreadable item fails the whole call.
    QCoro::Task<api::Result<std::vector<FeedbackItem>>> getFeedbackList();

private:
    std::shared_ptr<api::DioHttpClient> m_client;
};

/// Checks and shapes a submission before the data source sends it.
class FeedbackRepository {
public:
    explicit FeedbackRepository(std::shared_ptr<FeedbackDatasource> datasource)
        : m_datasource(std::move(datasource)) { }

    /// Sends the trimmed `content`; blank content fails at once with "反馈内容不能为空" and
    /// sends nothing.
    QCoro::Task<api::Result<api::Done>> submitFeedback(QString content, FeedbackType type);
    /// The data source's answer, unchanged.
    QCoro::Task<api::Result<std::vector<FeedbackItem>>> getFeedbackList() { return m_datasource->getFeedbackList(); }

private:
    std::shared_ptr<FeedbackDatasource> m_datasource;
};

/// Rebuilt with the API client.
extern const di::Provider<std::shared_ptr<FeedbackDatasource>> feedbackDatasourceProvider;
/// Rebuilt with the data source.
extern const di::Provider<std::shared_ptr<FeedbackRepository>> feedbackRepositoryProvider;

} // namespace tavrel::feedback
