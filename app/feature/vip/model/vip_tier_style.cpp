#include "vip_tier_style.h"

#include <QVariantList>

#include "app/core/theme/app_theme.h"

namespace tavrel::vip {

namespace {
QColor alpha(QRgb rgb, double opacity)
{
    QColor c = QColor::fromRgb(rgb);
    c.setAlphaF(float(opacity));
    return c;
}
QColor blend(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t), from.alphaF());
}

// The bronze tier (50).
constexpr QRgb kBronze = 0xFF7D452B;
constexpr QRgb kBronzeSoft = 0xFFF5E6DC;
constexpr QRgb kBronzePill = 0xFFE3A174;
constexpr QRgb kBronzeEdge = 0xFFB7774D;
// The badge's light end is as deep as white words on it need.
constexpr std::array<QRgb, 3> kBronzeBadge{0xFF9A6142, 0xFF8B543C, 0xFF5E392D};
constexpr QRgb kBronzeButtonEnd = 0xFF4A2C22;

// The platinum tier (200).
constexpr QRgb kPlatinum = 0xFF526277;
constexpr QRgb kPlatinumInk = 0xFF263142;
constexpr QRgb kPlatinumSoft = 0xFFEFF4FA;
constexpr QRgb kPlatinumPill = 0xFFCFD8E6;
constexpr QRgb kPlatinumEdge = 0xFFB9C6D8;
constexpr std::array<QRgb, 3> kPlatinumBadge{0xFFFFFFFF, 0xFFD7E0EC, 0xFFAAB8CC};
constexpr QRgb kPlatinumButtonStart = 0xFFF8FBFF;

// The gold tier (any other id).
constexpr QRgb kGold = 0xFFD88718;
constexpr QRgb kGoldSoft = 0xFFFFF4D6;
constexpr QRgb kGoldPill = 0xFFFFE6A1;
constexpr QRgb kGoldEdge = 0xFFD6A342;
constexpr std::array<QRgb, 3> kGoldBadge{0xFFE9C982, 0xFFB88428, 0xFF81540F};
constexpr QRgb kGoldButtonStart = 0xFFFFF4C1;
constexpr QRgb kGoldButtonMiddle = 0xFFF2B441;

// The order pills.
constexpr QRgb kOrderUnpaid = 0xFF9A6418;
constexpr QRgb kOrderPaid = 0xFF2F7A56;
constexpr QRgb kOrderClosed = 0xFF667085;

std::array<QColor, 3> colors(const std::array<QRgb, 3>& rgb)
{
    return {QColor::fromRgb(rgb[0]), QColor::fromRgb(rgb[1]), QColor::fromRgb(rgb[2])};
}
} // namespace

VipTierStyle VipTierStyle::forGroup(qint64 groupId)
{
    // Inks and greys the pages share come from the light palette: the tiers draw alike in
    // both themes.
    const AppPalette shared = AppPalette::of(Brightness::light);
    const QColor white = shared.onAccent;
    if (groupId == 50)
        return {QColor::fromRgb(kBronze),
                white,
                white,
                alpha(kBronze, 0.22),
                alpha(kBronzeSoft, 0.70),
                alpha(kBronzePill, 0.38),
                alpha(kBronzeEdge, 0.58),
                colors(kBronzeBadge),
                {QColor::fromRgb(kBronzeEdge), QColor::fromRgb(kBronze), QColor::fromRgb(kBronzeButtonEnd)}};
    if (groupId == 200)
        return {QColor::fromRgb(kPlatinum),
                QColor::fromRgb(kPlatinumInk),
                QColor::fromRgb(kPlatinumInk),
                alpha(shared.textMuted.rgba(), 0.22),
                alpha(kPlatinumSoft, 0.74),
                alpha(kPlatinumPill, 0.72),
                alpha(kPlatinumEdge, 0.86),
                colors(kPlatinumBadge),
                {QColor::fromRgb(kPlatinumButtonStart), shared.divider, QColor::fromRgb(kPlatinumEdge)}};
    return {QColor::fromRgb(kGold),
            shared.premiumInk,
            shared.premiumInk,
            alpha(kGold, 0.24),
            alpha(kGoldSoft, 0.70),
            alpha(kGoldPill, 0.72),
            alpha(kGoldEdge, 0.72),
            colors(kGoldBadge),
            {QColor::fromRgb(kGoldButtonStart), QColor::fromRgb(kGoldButtonMiddle), QColor::fromRgb(kGold)}};
}

QColor VipTierStyle::chosenFill(double lightOpacity, bool dark) const
{
    // The soft fill vanishes on a dark page: there a faint wash of the accent marks the choice.
    QColor c = dark ? accent : softFill;
    c.setAlphaF(float(dark ? 0.08 : lightOpacity));
    return c;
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
            {QStringLiteral("readableAccent"), readableAccent(dark)},
            {QStringLiteral("chosenFill"), chosenFill(0.24, dark)},
            {QStringLiteral("chosenRowFill"), chosenFill(0.14, dark)},
            {QStringLiteral("chosenChipFill"), chosenFill(0.2, dark)}};
}

QColor orderStatusColor(qint64 payStatus)
{
    switch (payStatus) {
    case 0: return QColor::fromRgb(kOrderUnpaid);
    case 1: return QColor::fromRgb(kOrderPaid);
    default: return QColor::fromRgb(kOrderClosed);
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
