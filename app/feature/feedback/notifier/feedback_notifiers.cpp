#include "feedback_notifiers.h"

#include "app/feature/feedback/data/feedback_datasource.h"
#include "base/logging/print_line.h"

namespace tavrel::feedback {

QCoro::Task<> FeedbackNotifier::submitFeedback(QString content, FeedbackType type)
{
    QPointer<FeedbackNotifier> self(this);
    QPointer<di::Container> c = m_container;
    if (!c) co_return;
    setState(FeedbackSubmitting{});
    auto repository = c->read(feedbackRepositoryProvider);
    const auto r = co_await repository->submitFeedback(std::move(content), type);
    if (!self) co_return;
    if (r) self->setState(FeedbackSuccess{});
    else self->setState(FeedbackError{r.error()});
}

const di::NotifierProvider<FeedbackNotifier> feedbackNotifierProvider(
    "feedbackNotifierProvider", [](di::Ref& ref) { return std::make_shared<FeedbackNotifier>(ref.container()); },
    di::Lifetime::AutoDispose);

QCoro::Task<> FeedbackListNotifier::loadFeedbackList()
{
    QPointer<FeedbackListNotifier> self(this);
    QPointer<di::Container> c = m_container;
    if (!c) co_return;
    const quint64 generation = ++m_generation;
    logging::printLine(QStringLiteral("🔥 FeedbackListNotifier: 开始加载反馈列表..."));
    setState(FeedbackListLoading{});
    api::Result<std::vector<FeedbackItem>> r = std::unexpected(api::ResponseFailure::unexpected(QString()));
    try {
        auto repository = c->read(feedbackRepositoryProvider);
        r = co_await repository->getFeedbackList();
    } catch (const std::exception& e) {
        const QString what = QString::fromUtf8(e.what());
        logging::printLine(QStringLiteral("❌ FeedbackListNotifier: 加载反馈列表异常 - ") + what);
        r = std::unexpected(api::ResponseFailure::unexpected(QStringLiteral("加载反馈列表失败: ") + what));
    }
    if (!self || generation != self->m_generation) co_return;
    if (r) {
        logging::printLine(QStringLiteral("✅ FeedbackListNotifier: 加载反馈列表成功，共 ") + QString::number(r->size())
                           + QStringLiteral(" 条记录"));
        self->setState(FeedbackListSuccess{std::move(*r)});
    } else {
        logging::printLine(QStringLiteral("❌ FeedbackListNotifier: 加载反馈列表失败 - ") + r.error().toString());
        self->setState(FeedbackListError{r.error()});
    }
}

const di::NotifierProvider<FeedbackListNotifier> feedbackListNotifierProvider(
    "feedbackListNotifierProvider",
    [](di::Ref& ref) { return std::make_shared<FeedbackListNotifier>(ref.container()); }, di::Lifetime::AutoDispose);

} // namespace tavrel::feedback
