#include "announcement_page_controller.h"

#include <QVariantMap>

#include "app/feature/announcement/notifier/announcement_notifiers.h"

namespace tavrel::announcement {

QString announcementView(const AnnouncementState& state)
{
    return std::visit(overloaded{
                          [](const AnnouncementInitial&) { return QStringLiteral("loading"); },
                          [](const AnnouncementLoading&) { return QStringLiteral("loading"); },
                          [](const AnnouncementSuccess& s) {
                              return s.announcements.empty() ? QStringLiteral("empty") : QStringLiteral("list");
                          },
                          [](const AnnouncementError&) { return QStringLiteral("error"); },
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

void AnnouncementPageController::startLoad()
{
    container()->notifier(announcementNotifierProvider)->loadAnnouncements();
}

QCoro::Task<> AnnouncementPageController::reload()
{
    const auto notifier = container()->notifier(announcementNotifierProvider);
    co_await notifier->refresh();
}

} // namespace tavrel::announcement
