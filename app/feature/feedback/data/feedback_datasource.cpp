#include "feedback_datasource.h"

namespace tavrel::feedback {

namespace {

// A wrapper: the mapper's optional tells "no data" from an empty list.
struct FeedbackList {
    std::vector<FeedbackItem> items;
};

QCoro::Task<api::Result<api::Done>> submit(std::shared_ptr<api::DioHttpClient> client, FeedbackRequest request)
{
    api::RequestOptions options;
    options.data = request.toJson();
    auto r = co_await client->request(QStringLiteral("/api/feedback_commit"), api::Method::post, std::move(options));
    if (!r) co_return std::unexpected(r.error());
    co_return api::Done{};
}

QCoro::Task<api::Result<std::vector<FeedbackItem>>> list(std::shared_ptr<api::DioHttpClient> client)
{
    const std::function<FeedbackList(const json::Json&)> map = [](const json::Json& data) {
        return FeedbackList{feedbackItemsFromData(data)};
    };
    auto r = co_await client->request<FeedbackList>(QStringLiteral("/api/feedback_list"), api::Method::get, {}, map);
    if (!r) co_return std::unexpected(r.error());
    co_return *r ? std::move((*r)->items) : std::vector<FeedbackItem>();
}

QCoro::Task<api::Result<api::Done>> blankContent()
{
    co_return std::unexpected(api::ResponseFailure::unexpected(QStringLiteral("反馈内容不能为空")));
}

} // namespace

QCoro::Task<api::Result<api::Done>> FeedbackDatasource::submitFeedback(FeedbackRequest request)
{
    return submit(m_client, std::move(request));
}

QCoro::Task<api::Result<std::vector<FeedbackItem>>> FeedbackDatasource::getFeedbackList()
{
    return list(m_client);
}

QCoro::Task<api::Result<api::Done>> FeedbackRepository::submitFeedback(QString content, FeedbackType type)
{
    const QString trimmed = content.trimmed();
    if (trimmed.isEmpty()) return blankContent();
    return m_datasource->submitFeedback(FeedbackRequest{wireNumber(type), trimmed});
}

const di::Provider<std::shared_ptr<FeedbackDatasource>>
    feedbackDatasourceProvider("feedbackDatasourceProvider", [](di::Ref& ref) {
        return std::make_shared<FeedbackDatasource>(ref.watch(api::httpClientProvider));
    });

const di::Provider<std::shared_ptr<FeedbackRepository>>
    feedbackRepositoryProvider("feedbackRepositoryProvider", [](di::Ref& ref) {
        return std::make_shared<FeedbackRepository>(ref.watch(feedbackDatasourceProvider));
    });

} // namespace tavrel::feedback
