#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "app/feature/announcement/model/announcement.h"
#include "app/core/widgets/page_views.h"
#include "base/di/container.h"

namespace tavrel::announcement {

/// Which body the announcement page shows for a state.
widgets::ListPageView::Value announcementView(const AnnouncementState& state);

/// What the announcement page decides: its body, the cards, the first load after the first
/// frame, pull to refresh, and the read rule (every success marks the listed ids above 0 as
/// read, in one call). It keeps the notifier alive while the page lives.
class AnnouncementPageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// Which body the page shows.
    Q_PROPERTY(tavrel::widgets::ListPageView::Value view READ view NOTIFY changed)
    /// The cards in the service's order: maps of title, content and time (the service's text).
    Q_PROPERTY(QVariantList announcements READ announcements NOTIFY changed)
public:
    explicit AnnouncementPageController(QObject* parent = nullptr) : QObject(parent) { }

    widgets::ListPageView::Value view() const { return m_view; }
    QVariantList announcements() const { return m_announcements; }

    /// The first load and "重新加载".
    Q_INVOKABLE void load();
    /// A pull: one load; `refreshFinished` follows when it is over.
    Q_INVOKABLE void refresh();

    /// Uses `container` instead of the QML engine's (tests without a page).
    void setContainer(di::Container* container);
    void classBegin() override { }
    void componentComplete() override;

signals:
    void changed();
    /// The pull's load is over (with a list or a failure).
    void refreshFinished();

private:
    void attach();
    void follow(const AnnouncementState& state);

    QPointer<di::Container> m_container;
    di::Subscription m_subscription;
    widgets::ListPageView::Value m_view = widgets::ListPageView::Value::Loading;
    QVariantList m_announcements;
};

} // namespace tavrel::announcement
