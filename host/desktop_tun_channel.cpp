#include "desktop_tun_channel.h"

#include "vespral.h"

#include <QObject>
#include <mutex>
#include <thread>

namespace tavrel::host {

DesktopTunChannel::DesktopTunChannel(vespral::BinaryMessenger* messenger, TunnelHelperPlatform& platform,
                                     std::uint16_t port)
    : m_messenger(messenger)
{
    m_messenger->setMethodCallHandler(QString::fromUtf8(tun_helper::kChannelName),
                                      [&platform, port](const QString& method, const QVariant& arguments, auto reply) {
                                          DispatchDesktopTunCall(method, arguments, reply, platform, port);
                                      });
}

DesktopTunChannel::~DesktopTunChannel()
{
    m_messenger->setMethodCallHandler(QString::fromUtf8(tun_helper::kChannelName), nullptr);
}

void DispatchDesktopTunCall(const QString& method, const QVariant& arguments,
                            const std::function<void(vespral::MethodReply)>& result, TunnelHelperPlatform& platform,
                            std::uint16_t port)
{
    if (method != QString::fromUtf8(tun_helper::kStartMethod)) {
        result(vespral::MethodReply::notImplemented());
        return;
    }
    const WorkingDirectoryArgument argument = workingDirectoryArgument(arguments);
    if (!platform.startWaitsForLauncher()) {
        // Windows: the elevation prompt is modal to this thread, as the channel expects.
        const TunnelHelperReply reply = HandleStartTunnelHelper(argument, platform, port);
        result(vespral::MethodReply::success(toVariantMap(BuildTunnelHelperReply(reply))));
        return;
    }
    // The launcher may take minutes to report (an authentication dialog): wait on a thread of
    // its own and answer on the window thread. The relay lives there; the worker only posts
    // to it. Calls still run one at a time, in the order they take the lock.
    auto* relay = new QObject;
    std::thread([relay, argument, result, &platform, port]() {
        static std::mutex oneAtATime;
        TunnelHelperReply reply;
        {
            const std::lock_guard lock(oneAtATime);
            reply = HandleStartTunnelHelper(argument, platform, port);
        }
        const QVariantMap map = toVariantMap(BuildTunnelHelperReply(reply));
        QMetaObject::invokeMethod(
            relay,
            [relay, result, map]() {
                result(vespral::MethodReply::success(map));
                relay->deleteLater();
            },
            Qt::QueuedConnection);
    }).detach();
}

WorkingDirectoryArgument workingDirectoryArgument(const QVariant& arguments)
{
    using Kind = WorkingDirectoryArgument::Kind;
    if (arguments.typeId() != QMetaType::QVariantMap) return {Kind::absent, {}};
    const QVariantMap map = arguments.toMap();
    const auto it = map.constFind(QStringLiteral("workingDirectory"));
    if (it == map.cend()) return {Kind::absent, {}};
    if (it->typeId() != QMetaType::QString) return {Kind::notText, {}};
    return {Kind::text, it->toString().toStdString()};
}

QVariantMap toVariantMap(const ReplyMap& reply)
{
    QVariantMap map;
    for (const auto& [key, value] : reply) {
        if (const auto* text = std::get_if<std::string>(&value))
            map.insert(QString::fromStdString(key), QString::fromStdString(*text));
        else map.insert(QString::fromStdString(key), QVariant::fromValue<qint32>(std::get<std::int32_t>(value)));
    }
    return map;
}

} // namespace tavrel::host
