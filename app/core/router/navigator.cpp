#include "navigator.h"

#include "app/core/router/app_router.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace tavrel {

void Navigator::setRouter(Router* router)
{
    if (m_router == router) return;
    QObject::disconnect(m_stackConnection);
    m_router = router;
    if (router) m_stackConnection = connect(router, &Router::stackChanged, this, &Navigator::stackChanged);
    emit routerChanged();
    emit stackChanged();
}

Router* Navigator::target() const
{
    if (!m_router) qWarning("Navigator: no router yet");
    return m_router;
}

void Navigator::go(const QString& location, const QVariant& extra)
{
    if (auto* r = target()) r->go(location, extra);
}

void Navigator::push(const QString& location, const QVariant& extra)
{
    if (auto* r = target()) r->push(location, extra);
}

void Navigator::pushPage(const QString& page, const QVariantMap& properties, const QJSValue& onResult)
{
    auto* r = target();
    if (!r) return;
    std::function<void(QVariant)> callback;
    if (onResult.isCallable()) {
        QPointer<QJSEngine> engine = qjsEngine(this);
        callback = [onResult, engine](const QVariant& result) mutable {
            if (engine) onResult.call({engine->toScriptValue(result)});
        };
    }
    r->pushPage(page, properties, std::move(callback));
}

void Navigator::replace(const QString& location, const QVariant& extra)
{
    if (auto* r = target()) r->replace(location, extra);
}

void Navigator::pop(const QVariant& result)
{
    if (auto* r = target()) r->pop(result);
}

void Navigator::back()
{
    if (auto* r = target()) r->back();
}

void Navigator::pushVip(const QVariant& group)
{
    auto* r = target();
    if (!r) return;
    bool ok = false;
    const int value = group.toInt(&ok);
    AppRoutes::pushVip(*r, group.isValid() && !group.isNull() && ok ? std::optional<int>(value) : std::nullopt);
}

void Navigator::pushOrderList()
{
    if (auto* r = target()) AppRoutes::pushOrderList(*r);
}

void Navigator::pushTrialSuccess()
{
    if (auto* r = target()) TrialRoutes::pushTrialSuccess(*r);
}

} // namespace tavrel
