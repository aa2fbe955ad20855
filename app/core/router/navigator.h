#pragma once

#include <QObject>
#include <QJSValue>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "app/core/router/router.h"

class QQmlEngine;
class QJSEngine;

namespace tavrel {

/// Navigation for pages: `Navigator.push("/vip?group=100")`, `Navigator.go("/")`,
/// `Navigator.pop()`. It drives the running face's router, which the app shell hands it.
class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The running face's router.
    Q_PROPERTY(tavrel::Router* router READ router WRITE setRouter NOTIFY routerChanged)
    /// Whether the top page can be popped.
    Q_PROPERTY(bool canPop READ canPop NOTIFY stackChanged)
    /// The top page's location.
    Q_PROPERTY(QString location READ location NOTIFY stackChanged)
public:
    explicit Navigator(QObject* parent = nullptr) : QObject(parent) { }
    static Navigator* create(QQmlEngine*, QJSEngine*) { return new Navigator; }

    Router* router() const { return m_router; }
    void setRouter(Router* router);
    bool canPop() const { return m_router && m_router->canPop(); }
    QString location() const { return m_router ? m_router->location() : QString(); }

    /// Replaces the stack with `location`.
    Q_INVOKABLE void go(const QString& location, const QVariant& extra = {});
    /// Adds `location` on top.
    Q_INVOKABLE void push(const QString& location, const QVariant& extra = {});
    /// Adds the page `page` (a QML file name, e.g. "ServerListPage") on top as a plain page
    /// route; `onResult`, when a function, gets what the page is popped with.
    Q_INVOKABLE void pushPage(const QString& page, const QVariantMap& properties = {}, const QJSValue& onResult = {});
    /// Replaces the top page with `location`.
    Q_INVOKABLE void replace(const QString& location, const QVariant& extra = {});
    /// Removes the top page.
    Q_INVOKABLE void pop(const QVariant& result = {});
    /// A page's way back: its ← and the back keys (see Router::back).
    Q_INVOKABLE void back();
    /// Opens the membership page; `group` is a number or undefined.
    Q_INVOKABLE void pushVip(const QVariant& group = {});
    /// Opens the order list.
    Q_INVOKABLE void pushOrderList();
    /// Opens the trial success page.
    Q_INVOKABLE void pushTrialSuccess();

signals:
    void routerChanged();
    void stackChanged();

private:
    /// The router, or a warning when none is set yet.
    Router* target() const;

    QPointer<Router> m_router;
    QMetaObject::Connection m_stackConnection;
};

} // namespace tavrel
