#include "feedback_list_page_controller.h"

#include <QTimer>
#include <QVariantMap>

#include "app/core/qml/qml_scope.h"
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

void FeedbackListPageController::setContainer(di::Container* container)
{
    m_container = container;
    attach();
}

void FeedbackListPageController::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
    attach();
}

void FeedbackListPageController::attach()
{
    if (!m_container) return;
    m_subscription = m_container->listen(feedbackListNotifierProvider,
                                         [this](const FeedbackListState& state) { follow(state); });
    const FeedbackListState& state = m_container->read(feedbackListNotifierProvider);
    follow(state);
    // The first load starts once the page has drawn its loading view.
    if (std::holds_alternative<FeedbackListInitial>(state))
        QTimer::singleShot(0, this, [this] {
            if (m_container
                && std::holds_alternative<FeedbackListInitial>(m_container->read(feedbackListNotifierProvider)))
                load();
        });
}

void FeedbackListPageController::follow(const FeedbackListState& state)
{
    View view = View::Loading;
    QString error;
    QVariantList items;
    if (const auto* success = std::get_if<FeedbackListSuccess>(&state)) {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(clockOf(m_container).epochMs());
        for (const FeedbackItem& item : success->feedbackList) items.append(feedbackCard(item, now));
        view = items.isEmpty() ? View::Empty : View::List;
    } else if (const auto* failed = std::get_if<FeedbackListError>(&state)) {
        view = View::Error;
        error = feedbackListFailureMessage(failed->failure);
    }
    if (view == m_view && error == m_errorMessage && items == m_items) return;
    m_view = view;
    m_errorMessage = error;
    m_items = items;
    emit changed();
}

void FeedbackListPageController::load()
{
    if (m_container) m_container->notifier(feedbackListNotifierProvider)->loadFeedbackList();
}

namespace {
QCoro::Task<> runRefresh(QPointer<FeedbackListPageController> controller,
                         std::shared_ptr<FeedbackListNotifier> notifier)
{
    co_await notifier->refresh();
    if (controller) emit controller->refreshFinished();
}
} // namespace

void FeedbackListPageController::refresh()
{
    if (!m_container) {
        emit refreshFinished();
        return;
    }
    runRefresh(QPointer<FeedbackListPageController>(this), m_container->notifier(feedbackListNotifierProvider));
}

} // namespace tavrel::feedback
