#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/feature/feedback/model/feedback_models.h"
#include "app/core/widgets/page_views.h"
#include "base/di/container.h"

namespace tavrel::feedback {

/// A card of the list page: type label, status, content, reply and the times as shown now.
QVariantMap feedbackCard(const FeedbackItem& item, const QDateTime& now);

/// What the feedback list page decides: its view, the cards, the first load after the first
/// frame, retry and pull to refresh. It keeps the list notifier alive while the page lives.
class FeedbackListPageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// Which body the page shows.
    Q_PROPERTY(tavrel::widgets::ListPageView::Value view READ view NOTIFY changed)
    /// The error view's message.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    /// The cards, in the service's order (see `feedbackCard`).
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
public:
    explicit FeedbackListPageController(QObject* parent = nullptr) : QObject(parent) { }

    widgets::ListPageView::Value view() const { return m_view; }
    QString errorMessage() const { return m_errorMessage; }
    QVariantList items() const { return m_items; }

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
    /// The pull's load is over.
    void refreshFinished();

private:
    void attach();
    void follow(const FeedbackListState& state);

    QPointer<di::Container> m_container;
    di::Subscription m_subscription;
    widgets::ListPageView::Value m_view = widgets::ListPageView::Value::Loading;
    QString m_errorMessage;
    QVariantList m_items;
};

} // namespace tavrel::feedback
