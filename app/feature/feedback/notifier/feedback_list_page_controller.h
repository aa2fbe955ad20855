#pragma once

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/core/qml/page_controller.h"
#include "app/feature/feedback/model/feedback_models.h"

namespace tavrel::feedback {

/// A card of the list page: type label, status, content, reply and the times as shown now.
QVariantMap feedbackCard(const FeedbackItem& item, const QDateTime& now);

/// What the feedback list page decides: its view, its error message and the cards. It keeps
/// the list notifier alive while the page lives.
class FeedbackListPageController : public tavrel::qml::ListPageController {
    Q_OBJECT
    QML_ELEMENT
    /// The cards, in the service's order (see `feedbackCard`).
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
public:
    using ListPageController::ListPageController;

    QVariantList items() const { return m_items; }

protected:
    void attach() override;
    QCoro::Task<> reload() override;

private:
    void follow(const FeedbackListState& state);

    QVariantList m_items;
};

} // namespace tavrel::feedback
