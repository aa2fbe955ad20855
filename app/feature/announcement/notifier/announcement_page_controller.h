#pragma once

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/core/qml/page_controller.h"
#include "app/feature/announcement/model/announcement.h"

namespace tavrel::announcement {

/// Which body the announcement page shows for a state.
widgets::ListPageView::Value announcementView(const AnnouncementState& state);

/// What the announcement page decides: its body, the cards, and the read rule (every success
/// marks the listed ids above 0 as read, in one call). It keeps the notifier alive while the
/// page lives.
class AnnouncementPageController : public tavrel::qml::ListPageController {
    Q_OBJECT
    QML_ELEMENT
    /// The cards in the service's order: maps of title, content and time (the service's text).
    Q_PROPERTY(QVariantList announcements READ announcements NOTIFY changed)
public:
    using ListPageController::ListPageController;

    QVariantList announcements() const { return m_announcements; }

protected:
    void attach() override;
    QCoro::Task<> reload() override;

private:
    void follow(const AnnouncementState& state);

    QVariantList m_announcements;
};

} // namespace tavrel::announcement
