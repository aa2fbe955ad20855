#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

namespace tavrel::vip {

/// Loads the signed-in user again (a paid order shows as membership only then), keeping the
/// record alive until the load has ended.
QCoro::Task<> refreshSignedInUser(QPointer<di::Container> container);

/// The application root's watch over payments. On each created order it refreshes the user
/// and, for a guest, offers to bind the account. Payment itself happens in the browser, so
/// the first time the window becomes active again after an order was created it refreshes the
/// user once more: a paid order then shows without a restart. Later activations do nothing
/// until the next order.
class DesktopPaymentResumeListener : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// Bound to the window's active flag.
    Q_PROPERTY(bool windowActive READ windowActive WRITE setWindowActive NOTIFY windowActiveChanged)
public:
    explicit DesktopPaymentResumeListener(QObject* parent = nullptr) : QObject(parent) { }

    bool windowActive() const { return m_active; }
    void setWindowActive(bool active);
    /// An order was created and the window has not come back since.
    bool awaitingReturn() const { return m_awaitingReturn; }

    /// Uses `container` instead of the QML engine's (tests without a window).
    void setContainer(di::Container* container);
    void classBegin() override { }
    void componentComplete() override;

signals:
    void windowActiveChanged();

private:
    void onPaymentState();

    QPointer<di::Container> m_container;
    di::Subscription m_subscription;
    bool m_active = false;
    bool m_awaitingReturn = false;
    bool m_started = false;
};

} // namespace tavrel::vip
