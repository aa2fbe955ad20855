#include "security_screen_controller.h"

#include <QVariantMap>

namespace tavrel::security {

QString SecurityScreenController::statusTitle() const
{
    return m_on ? QStringLiteral("防护已启用") : QStringLiteral("防护已关闭");
}

QString SecurityScreenController::statusText() const
{
    return m_on ? QStringLiteral("您的网络连接受到全面保护") : QStringLiteral("点击下方开关启用防护");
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
    return statusTitle();
}

} // namespace tavrel::security
