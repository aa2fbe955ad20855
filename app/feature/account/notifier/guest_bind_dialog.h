#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/session/user_info.h"
#include "base/async/async_value.h"
#include "base/di/container.h"

class QQmlEngine;
class QJSEngine;

namespace tavrel::account {

/// Whether the guest bind dialog is on screen. The window's `GuestBindDialogHost` draws it.
class GuestBindDialogVisible final : public di::Notifier<bool> {
public:
    using di::Notifier<bool>::Notifier;
    using di::Notifier<bool>::setState;
};

/// Kept for the whole run: the dialog stays up while no page watches it.
extern const di::NotifierProvider<GuestBindDialogVisible> guestBindDialogProvider;

/// The dialog is offered only for a refreshed record that exists and is a guest's: a load
/// still running, an error, or no record (signed out, expired token) offers nothing.
bool shouldOfferGuestBinding(const AsyncValue<std::optional<UserInfo>>& refreshed);

/// Puts the guest bind dialog on screen; a tap outside it does not close it.
void showGuestBindDialog(di::Container& container);

/// What the application root runs after an order was created: reloads the current user and
/// shows the dialog when the reloaded record is a guest's. True when the dialog was shown.
QCoro::Task<bool> offerGuestBinding(QPointer<di::Container> container);

/// Reaches the offer from QML: `GuestBinding.offerGuestBinding()` (the order flow's hook).
class GuestBinding : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit GuestBinding(di::Container* container, QObject* parent = nullptr) : QObject(parent), m_container(container)
    { }
    static GuestBinding* create(QQmlEngine* qml, QJSEngine* js);

    /// Reloads the current user and offers binding while the user is a guest.
    Q_INVOKABLE void offerGuestBinding();

private:
    QPointer<di::Container> m_container;
};

/// The dialog's actions for its host: "稍后再说" closes it, "立即绑定" closes it and opens
/// "/bind-account" over the page that was shown.
class GuestBindDialogController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The dialog is on screen.
    Q_PROPERTY(bool open READ open NOTIFY openChanged)
public:
    explicit GuestBindDialogController(QObject* parent = nullptr) : QObject(parent) { }

    bool open() const { return m_open; }

    /// "稍后再说".
    Q_INVOKABLE void later();
    /// "立即绑定".
    Q_INVOKABLE void bindNow();

    /// Uses `container` instead of the QML engine's (tests without a window).
    void setContainer(di::Container* container);
    void classBegin() override { }
    void componentComplete() override;

signals:
    void openChanged();

private:
    void close();
    void update(bool open);

    QPointer<di::Container> m_container;
    di::Subscription m_subscription;
    bool m_open = false;
};

} // namespace tavrel::account
