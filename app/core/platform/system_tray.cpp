#include "system_tray.h"

#include "base/platform/clipboard.h"
#include "app/core/platform/method_channel.h"

namespace tavrel::platform {

ChannelSystemTray::ChannelSystemTray(vespral::BinaryMessenger* messenger)
    : m_messenger(messenger ? messenger : engineMessenger())
{
    if (!m_messenger) return;
    QPointer<ChannelSystemTray> self(this);
    m_messenger->setMethodCallHandler(
        QLatin1String(kSystemTrayEventsChannel),
        [self](const QString& method, const QVariant& arguments, std::function<void(vespral::MethodReply)> reply) {
            const QVariantMap map = arguments.toMap();
            if (self && method == QLatin1String("onTrayEvent"))
                emit self->trayEvent(eventFromName(map.value("eventName").toString()));
            else if (self && method == QLatin1String("onMenuItem"))
                emit self->menuItemChosen(map.value("key").toString());
            reply(vespral::MethodReply::success({}));
        });
}

ChannelSystemTray::~ChannelSystemTray()
{
    if (m_messenger) m_messenger->setMethodCallHandler(QLatin1String(kSystemTrayEventsChannel), nullptr);
}

QVariantList ChannelSystemTray::encodeMenu(const QList<TrayMenuItem>& items)
{
    QVariantList out;
    for (const auto& item : items) {
        switch (item.kind) {
        case TrayMenuItem::Kind::action:
            out << QVariantMap{{"type", "action"}, {"key", item.key}, {"label", item.label}};
            break;
        case TrayMenuItem::Kind::separator: out << QVariantMap{{"type", "separator"}}; break;
        }
    }
    return out;
}

TrayEvent ChannelSystemTray::eventFromName(const QString& name)
{
    if (name == QLatin1String("leftMouseDown")) return TrayEvent::leftMouseDown;
    if (name == QLatin1String("rightMouseDown")) return TrayEvent::rightMouseDown;
    return TrayEvent::other;
}

QCoro::Task<> ChannelSystemTray::call(QString method, QVariantMap arguments)
{
    co_await callChannelOrThrow(m_messenger, QLatin1String(kSystemTrayChannel), method, arguments);
}

QCoro::Task<> ChannelSystemTray::setIcon(QString assetPath)
{
    return call(QStringLiteral("setIcon"), {{QStringLiteral("iconPath"), assetPath}});
}

QCoro::Task<> ChannelSystemTray::setToolTip(QString toolTip)
{
    return call(QStringLiteral("setToolTip"), {{QStringLiteral("toolTip"), toolTip}});
}

QCoro::Task<> ChannelSystemTray::setContextMenu(QList<TrayMenuItem> items)
{
    return call(QStringLiteral("setContextMenu"), {{QStringLiteral("items"), encodeMenu(items)}});
}

QCoro::Task<> ChannelSystemTray::popUpContextMenu()
{
    return call(QStringLiteral("popUpContextMenu"));
}

QCoro::Task<> ChannelSystemTray::destroy()
{
    return call(QStringLiteral("destroy"));
}

QCoro::Task<bool> ChannelSystemTray::isAvailable()
{
    const QVariant answer =
        co_await callChannelOrThrow(m_messenger, QLatin1String(kSystemTrayChannel), QStringLiteral("isAvailable"), {});
    co_return answer.toBool();
}

QCoro::Task<> FakeSystemTray::record(QString call)
{
    calls << call;
    if (!failing.isEmpty() && call.section(':', 0, 0) == failing)
        throw PlatformError(QStringLiteral("failed"), failing + " failed");
    co_return;
}

QCoro::Task<> FakeSystemTray::setIcon(QString assetPath)
{
    co_await record("setIcon:" + assetPath);
    icon = assetPath;
    present = true;
}

QCoro::Task<> FakeSystemTray::setToolTip(QString t)
{
    co_await record("setToolTip:" + t);
    toolTip = t;
}

QCoro::Task<> FakeSystemTray::setContextMenu(QList<TrayMenuItem> items)
{
    co_await record(QStringLiteral("setContextMenu"));
    menu = items;
}

QCoro::Task<> FakeSystemTray::popUpContextMenu()
{
    co_await record(QStringLiteral("popUpContextMenu"));
    ++popUps;
}

QCoro::Task<> FakeSystemTray::destroy()
{
    co_await record(QStringLiteral("destroy"));
    present = false;
}

const di::Provider<std::shared_ptr<SystemTray>> systemTrayProvider("systemTrayProvider",
                                                                   [](di::Ref&) -> std::shared_ptr<SystemTray> {
                                                                       return std::make_shared<ChannelSystemTray>();
                                                                   });

} // namespace tavrel::platform
