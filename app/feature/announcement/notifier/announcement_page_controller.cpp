#include "announcement_page_controller.h"

#include <QTimer>
#include <QVariantMap>

#include "app/core/qml/qml_scope.h"
#include "app/feature/announcement/notifier/announcement_notifiers.h"

namespace tavrel::announcement {

using View = widgets::ListPageView::Value;

widgets::ListPageView::Value announcementView(const AnnouncementState& state)
{
    return std::visit(overloaded{
                          [](const AnnouncementInitial&) { return View::Loading; },
                          [](const AnnouncementLoading&) { return View::Loading; },
                          [](const AnnouncementSuccess& s) {
                              return s.announcements.empty() ? View::Empty : View::List;
                          },
                          [](const AnnouncementError&) { return View::Error; },
                      },
                      state);
}

void AnnouncementPageController::setContainer(di::Container* container)
{
    m_container = container;
    attach();
}

void AnnouncementPageController::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
    attach();
}

void AnnouncementPageController::attach()
{
    if (!m_container) return;
    m_subscription = m_container->listen(announcementNotifierProvider,
                                         [this](const AnnouncementState& state) { follow(state); });
    const AnnouncementState& state = m_container->read(announcementNotifierProvider);
    follow(state);
    // The first load starts once the page has drawn its loading view.
    if (std::holds_alternative<AnnouncementInitial>(state))
        QTimer::singleShot(0, this, [this] {
            if (m_container
                && std::holds_alternative<AnnouncementInitial>(m_container->read(announcementNotifierProvider)))
                load();
        });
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
        if (!ids.isEmpty() && m_container) m_container->notifier(announcementNotifierProvider)->markAsRead(ids);
    }
    const widgets::ListPageView::Value view = announcementView(state);
    if (view == m_view && cards == m_announcements) return;
    m_view = view;
    m_announcements = cards;
    emit changed();
}

void AnnouncementPageController::load()
{
    if (m_container) m_container->notifier(announcementNotifierProvider)->loadAnnouncements();
}

namespace {
QCoro::Task<> runRefresh(QPointer<AnnouncementPageController> controller, std::shared_ptr<AnnouncementNotifier> notifier)
{
    co_await notifier->refresh();
    if (controller) emit controller->refreshFinished();
}
} // namespace

void AnnouncementPageController::refresh()
{
    if (!m_container) {
        emit refreshFinished();
        return;
    }
    runRefresh(QPointer<AnnouncementPageController>(this), m_container->notifier(announcementNotifierProvider));
}

} // namespace tavrel::announcement
