#include "announcement_page_controller.h"

#include <QVariantMap>

#include "app/feature/announcement/notifier/announcement_notifiers.h"

namespace tavrel::announcement {

using View = widgets::ListPageView::Value;

widgets::ListPageView::Value announcementView(const AnnouncementState& state)
{
    return std::visit(
        overloaded{
            [](const AnnouncementInitial&) { return View::Loading; },
            [](const AnnouncementLoading&) { return View::Loading; },
            [](const AnnouncementSuccess& s) { return s.announcements.empty() ? View::Empty : View::List; },
            [](const AnnouncementError&) { return View::Error; },
        },
        state);
}

void AnnouncementPageController::attach()
{
    followList<AnnouncementInitial>(announcementNotifierProvider,
                                    [this](const AnnouncementState& state) { follow(state); });
}

void AnnouncementPageController::follow(const AnnouncementState& state)
{
    QVariantList cards;
    if (const auto* success = std::get_if<AnnouncementSuccess>(&state)) {
        for (const Announcement& a : success->announcements)
            cards.append(QVariantMap{{QStringLiteral("title"), a.title},
                                     {QStringLiteral("content"), a.textInfo},
                                     {QStringLiteral("time"), a.createdAt}});
        // Every list shown is marked read, whatever the user scrolled to.
        const QList<qint64> ids = idsToMarkRead(success->announcements);
        if (!ids.isEmpty() && container()) container()->notifier(announcementNotifierProvider)->markAsRead(ids);
    }
    const bool cardsChanged = cards != m_announcements;
    m_announcements = cards;
    show(announcementView(state), {}, cardsChanged);
}

QCoro::Task<> AnnouncementPageController::reload()
{
    const auto notifier = container()->notifier(announcementNotifierProvider);
    co_await notifier->refresh();
}

} // namespace tavrel::announcement
