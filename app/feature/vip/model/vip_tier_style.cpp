#include "vip_tier_style.h"

#include <QVariantList>

namespace tavrel::vip {

namespace {
QColor alpha(const char* hex, double opacity)
{
    QColor c(hex);
    c.setAlphaF(float(opacity));
    return c;
}
QColor blend(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t), from.alphaF());
}
} // namespace

VipTierStyle VipTierStyle::forGroup(qint64 groupId)
{
    if (groupId == 50)
        return {QColor("#7D452B"),
                QColor(Qt::white),
                QColor(Qt::white),
                alpha("#7D452B", 0.22),
                alpha("#F5E6DC", 0.70),
                alpha("#E3A174", 0.38),
                alpha("#B7774D", 0.58),
                {QColor("#C98E68"), QColor("#8B543C"), QColor("#5E392D")},
                {QColor("#B7774D"), QColor("#7D452B"), QColor("#4A2C22")}};
    if (groupId == 200)
        return {QColor("#526277"),
                QColor("#263142"),
                QColor("#263142"),
                alpha("#64748B", 0.22),
                alpha("#EFF4FA", 0.74),
                alpha("#CFD8E6", 0.72),
                alpha("#B9C6D8", 0.86),
                {QColor(Qt::white), QColor("#D7E0EC"), QColor("#AAB8CC")},
                {QColor("#F8FBFF"), QColor("#E2E8F0"), QColor("#B9C6D8")}};
    return {QColor("#D88718"),
            QColor("#4A2F06"),
            QColor("#4A2F06"),
            alpha("#D88718", 0.24),
            alpha("#FFF4D6", 0.70),
            alpha("#FFE6A1", 0.72),
            alpha("#D6A342", 0.72),
            {QColor("#E9C982"), QColor("#B88428"), QColor("#81540F")},
            {QColor("#FFF4C1"), QColor("#F2B441"), QColor("#D88718")}};
}

QColor VipTierStyle::readableAccent(bool dark) const
{
    return dark ? blend(accent, QColor(Qt::white), 0.45) : blend(accent, QColor(Qt::black), 0.28);
}

QVariantMap VipTierStyle::toVariantMap(bool dark) const
{
    const auto list = [](const std::array<QColor, 3>& g) { return QVariantList{g[0], g[1], g[2]}; };
    return {{QStringLiteral("accent"), accent},
            {QStringLiteral("buttonForeground"), buttonForeground},
            {QStringLiteral("badgeForeground"), badgeForeground},
            {QStringLiteral("glow"), glow},
            {QStringLiteral("softFill"), softFill},
            {QStringLiteral("pillBorder"), pillBorder},
            {QStringLiteral("selectedBorder"), selectedBorder},
            {QStringLiteral("badgeGradient"), list(badgeGradient)},
            {QStringLiteral("buttonGradient"), list(buttonGradient)},
            {QStringLiteral("readableAccent"), readableAccent(dark)}};
}

QColor orderStatusColor(qint64 payStatus)
{
    switch (payStatus) {
    case 0: return QColor(0x9A, 0x64, 0x18);
    case 1: return QColor(0x2F, 0x7A, 0x56);
    default: return QColor(0x66, 0x70, 0x85);
    }
}

QString tierShortName(qint64 groupId)
{
    if (groupId == 50) return QStringLiteral("青铜");
    if (groupId == 100) return QStringLiteral("黄金");
    if (groupId == 200) return QStringLiteral("铂金");
    return QStringLiteral("会员");
}

} // namespace tavrel::vip
