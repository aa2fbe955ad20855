#include "feedback_list_page_controller.h"

#include <QVariantMap>

#include "app/feature/feedback/notifier/feedback_notifiers.h"
#include "base/time/container_clock.h"

namespace tavrel::feedback {

using View = widgets::ListPageView::Value;

QVariantMap feedbackCard(const FeedbackItem& item, const QDateTime& now)
{
    const bool replied = item.isReplied();
    return QVariantMap{
        {QStringLiteral("typeLabel"), displayLabel(item.type)},
        {QStringLiteral("replied"), replied},
        {QStringLiteral("statusText"), replied ? QStringLiteral("已回复") : QStringLiteral("未回复")},
        {QStringLiteral("content"), item.content},
        {QStringLiteral("reply"), item.reply},
        {QStringLiteral("replyTime"), replied ? formatFeedbackTime(*item.repliedAt, now) : QString()},
        {QStringLiteral("time"), formatFeedbackTime(item.createdAt, now)},
    };
}

void FeedbackListPageController::attach()
{
    followList<FeedbackListInitial>(feedbackListNotifierProvider,
                                    [this](const FeedbackListState& state) { follow(state); });
}

void FeedbackListPageController::follow(const FeedbackListState& state)
{
    View view = View::Loading;
    QString error;
    QVariantList items;
    if (const auto* success = std::get_if<FeedbackListSuccess>(&state)) {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(clockOf(container()).epochMs());
        for (const FeedbackItem& item : success->feedbackList) items.append(feedbackCard(item, now));
        view = items.isEmpty() ? View::Empty : View::List;
    } else if (const auto* failed = std::get_if<FeedbackListError>(&state)) {
        view = View::Error;
        error = feedbackListFailureMessage(failed->failure);
    }
    const bool itemsChanged = items != m_items;
    m_items = items;
    show(view, error, itemsChanged);
}

QCoro::Task<> FeedbackListPageController::reload()
{
    const auto notifier = container()->notifier(feedbackListNotifierProvider);
    co_await notifier->refresh();
}

} // namespace tavrel::feedback
