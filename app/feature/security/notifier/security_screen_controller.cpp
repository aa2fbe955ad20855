#include "security_screen_controller.h"

#include <QVariantMap>

#include "app/core/qml/qml_scope.h"
#include "app/core/vpn/vpn_connection_notifier.h"

namespace tavrel::security {

QString SecurityScreenController::statusTitle() const
{
    return protectedNow() ? QStringLiteral("防护已启用") : QStringLiteral("防护已关闭");
}

QString SecurityScreenController::statusText() const
{
    if (protectedNow()) return QStringLiteral("您的网络连接受到全面保护");
    if (!m_on) return QStringLiteral("点击下方开关启用防护");
    return QStringLiteral("VPN 未连接，连接后网络连接才受保护");
}

void SecurityScreenController::componentComplete()
{
    attach(qml::containerOf(this));
}

void SecurityScreenController::attach(di::Container* container)
{
    if (!container) return;
    m_connection = container->listen(
        vpn::isVpnConnectedProvider, [this](const bool& connected) { setVpnConnected(connected); }, true);
}

void SecurityScreenController::setVpnConnected(bool connected)
{
    if (m_vpnConnected == connected) return;
    m_vpnConnected = connected;
    emit protectionOnChanged();
}

QVariantList SecurityScreenController::stats() const
{
    // Counted by nothing: every figure is 0 until something in the client really blocks.
    const auto card = [](const char* label, const char* tone, const char* icon) {
        return QVariantMap{{QStringLiteral("label"), QString::fromUtf8(label)},
                           {QStringLiteral("count"), 0},
                           {QStringLiteral("tone"), QString::fromLatin1(tone)},
                           {QStringLiteral("icon"), QStringLiteral("assets/icons/") + QString::fromLatin1(icon)}};
    };
    return {card("总计", "blue", "shield-solid.svg"), card("恶意软件", "red", "bug.svg"),
            card("广告", "orange", "block.svg"), card("跟踪器", "purple", "eye-off.svg")};
}

QString SecurityScreenController::setProtection(bool on)
{
    if (m_on != on) {
        m_on = on;
        emit protectionOnChanged();
    }
    // The snack bar tells what the switch did; the card tells whether the connection is protected.
    return on ? QStringLiteral("防护已启用") : QStringLiteral("防护已关闭");
}

} // namespace tavrel::security
