#pragma once

#include <QColor>
#include <QVariantMap>
#include <array>

namespace tavrel::vip {

/// The colour set of a membership tier: bronze for 50, platinum for 200, gold for any other id.
struct VipTierStyle {
    QColor accent;
    QColor buttonForeground;
    QColor badgeForeground;
    QColor glow;
    QColor softFill;
    QColor pillBorder;
    QColor selectedBorder;
    std::array<QColor, 3> badgeGradient;
    std::array<QColor, 3> buttonGradient;

    static VipTierStyle forGroup(qint64 groupId);
    /// The accent made readable on the theme's background: 45 % toward white in a dark theme,
    /// 28 % toward black in a light one.
    QColor readableAccent(bool dark) const;
    /// The fill of a chosen tier, row or chip: the soft fill at `lightOpacity` in a light theme,
    /// the accent at 8 % in a dark one.
    QColor chosenFill(double lightOpacity, bool dark) const;
    /// The fields by name, gradients as lists, plus `readableAccent` and the chosen fills
    /// (`chosenFill`, `chosenRowFill`, `chosenChipFill`) for the given theme.
    QVariantMap toVariantMap(bool dark) const;
};

/// The colour of an order's status pill: amber unpaid, green paid, grey cancelled or unknown.
/// The text is in it, the pill's fill at 9 %, its border at 18 %.
QColor orderStatusColor(qint64 payStatus);

/// Up to three tiers share one track split into equal segments; more would be too narrow to
/// read, so they become a row of chips that scrolls sideways.
inline bool tierTabsScroll(qsizetype tierCount)
{
    return tierCount > 3;
}

/// The short tier word of the comparison's header: "青铜", "黄金", "铂金", else "会员".
QString tierShortName(qint64 groupId);

} // namespace tavrel::vip
