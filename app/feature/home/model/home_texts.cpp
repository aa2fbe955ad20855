#include "home_texts.h"

#include <algorithm>

namespace tavrel::home {

QString resolveGroupName(const node::Region& region, const std::optional<QString>& lineId)
{
    if (region.lines.empty()) return {};
    if (lineId && !lineId->isEmpty()) {
        for (const auto& line : region.lines)
            if (line.lineId == *lineId) return line.name;
    }
    return region.lines.front().name;
}

std::optional<node::Region> withLoadedLines(const std::optional<node::Region>& region,
                                            const std::optional<QString>& selectedLineId,
                                            const std::vector<node::Region>& loaded)
{
    if (!region || !region->lines.empty() || !selectedLineId || selectedLineId->isEmpty()) return region;
    const auto holds = [&](const node::Region& r) {
        return std::any_of(r.lines.begin(), r.lines.end(),
                           [&](const node::Line& l) { return l.lineId == *selectedLineId; });
    };
    const node::Region* found = nullptr;
    for (const node::Region& r : loaded) {
        if (!holds(r)) continue;
        if (r.isoCode == region->isoCode) {
            found = &r;
            break;
        }
        if (!found) found = &r;
    }
    if (!found) return region;
    node::Region out = *region;
    out.lines = found->lines;
    return out;
}

QString buildRegionText(bool isAuto, const std::optional<QString>& selectedLineId,
                        const std::optional<node::Region>& region)
{
    if (isAuto) return QStringLiteral("智能选择");
    if (!region) return QStringLiteral("未选择地区");
    const QString line = resolveGroupName(*region, selectedLineId);
    if (line.isEmpty()) return region->countryName;
    return region->countryName + QStringLiteral(" · ") + line;
}

QString outboundModeText(vpn::OutboundMode mode)
{
    return mode == vpn::OutboundMode::global ? QStringLiteral("全局代理") : QStringLiteral("智能分流");
}

QString outboundModeHint(bool connected, bool changedWhileConnected)
{
    if (!connected) return {};
    if (changedWhileConnected) return QStringLiteral("已切换，下次连接生效；当前已连接时请重新连接。");
    return QStringLiteral("切换模式将在下次连接时生效");
}

QString formatSpeed(qint64 n)
{
    if (n < 1024) return QString::number(n) + QStringLiteral(" B/s");
    if (n < 1048576) return QString::number(double(n) / 1024.0, 'f', 1) + QStringLiteral(" KB/s");
    return QString::number(double(n) / 1048576.0, 'f', 1) + QStringLiteral(" MB/s");
}

DelayView delayView(const AsyncValue<engine::ProxyItemEntity>& active, bool overdue)
{
    const auto item = active.valueOrNull();
    if (!item) return {};
    const qint64 d = item->urlTestDelay;
    if (d <= 0 && !overdue) return {DelayView::Kind::testing, {}, QStringLiteral("正在延迟测试"), item->tag};
    if (d <= 0 || d > kDelayTimeoutMs)
        return {DelayView::Kind::timeout, QStringLiteral("超时"), QStringLiteral("延迟测试超时"), item->tag};
    return {DelayView::Kind::value, QString::number(d),
            QStringLiteral("延迟") + QString::number(d) + QStringLiteral("毫秒"), item->tag};
}

std::optional<int> vipGroupForPermissionCode(qint64 code)
{
    switch (code) {
    case 40042: return 100;
    case 40043: return 200;
    case 40044: return 50;
    default: return std::nullopt;
    }
}

namespace {
QColor argb(quint32 v)
{
    return QColor::fromRgba(v);
}
} // namespace

VipCardStyle VipCardStyle::bronze()
{
    VipCardStyle s;
    s.name = QStringLiteral("bronze");
    s.gradientStart = argb(0xFFB7774D);
    s.gradientMiddle = argb(0xFF7D452B);
    s.gradientEnd = argb(0xFF4A2C22);
    s.title = argb(0xFFFFFFFF);
    s.subtitle = argb(0xCCFFE9D9);
    s.border = argb(0x66E2A77B);
    s.shadow = argb(0x594A2C22);
    s.emblemOuterStart = argb(0xFFE8B48A);
    s.emblemOuterEnd = argb(0xFF8F5233);
    s.emblemInnerStart = argb(0xFFC98A5E);
    s.emblemInnerEnd = argb(0xFF6E3C24);
    s.emblemBorder = argb(0x80FFD9BC);
    s.emblemGlow = argb(0x66E8B48A);
    s.crown = argb(0xFFFFE3C7);
    s.pillFill = argb(0x33FFFFFF);
    s.pillBorder = argb(0x59FFFFFF);
    s.pillText = argb(0xFFFFFFFF);
    s.sheen = argb(0x2EFFFFFF);
    s.hairline = argb(0x14FFFFFF);
    s.cornerShade = argb(0x40220F08);
    s.highlightOpacity = 0.18;
    return s;
}

VipCardStyle VipCardStyle::gold()
{
    VipCardStyle s;
    s.name = QStringLiteral("gold");
    s.gradientStart = argb(0xFFFFF4C1);
    s.gradientMiddle = argb(0xFFF2B441);
    s.gradientEnd = argb(0xFFD88718);
    s.title = argb(0xFF4A2F06);
    s.subtitle = argb(0xFF4A2F06);
    s.border = argb(0x80FFE08A);
    s.shadow = argb(0x4DD88718);
    s.emblemOuterStart = argb(0xFFFFF7D6);
    s.emblemOuterEnd = argb(0xFFE9A62E);
    s.emblemInnerStart = argb(0xFFFFE08A);
    s.emblemInnerEnd = argb(0xFFC77A12);
    s.emblemBorder = argb(0x99FFFFFF);
    s.emblemGlow = argb(0x66FFD66B);
    s.crown = argb(0xFF7A4A05);
    s.pillFill = argb(0x40FFFFFF);
    s.pillBorder = argb(0x664A2F06);
    s.pillText = argb(0xFF4A2F06);
    s.sheen = argb(0x40FFFFFF);
    s.hairline = argb(0x12FFFFFF);
    s.cornerShade = argb(0x339A5A08);
    s.highlightOpacity = 0.30;
    return s;
}

VipCardStyle VipCardStyle::platinum()
{
    VipCardStyle s;
    s.name = QStringLiteral("platinum");
    s.gradientStart = argb(0xFFF8FBFF);
    s.gradientMiddle = argb(0xFFE2E8F0);
    s.gradientEnd = argb(0xFFB9C6D8);
    s.title = argb(0xFF263142);
    s.subtitle = argb(0xCC3C4A5E);
    s.border = argb(0x99FFFFFF);
    s.shadow = argb(0x4D64748B);
    s.emblemOuterStart = argb(0xFFFFFFFF);
    s.emblemOuterEnd = argb(0xFFB9C6D8);
    s.emblemInnerStart = argb(0xFFE2E8F0);
    s.emblemInnerEnd = argb(0xFF8C9BB0);
    s.emblemBorder = argb(0xB3FFFFFF);
    s.emblemGlow = argb(0x66CBD5E1);
    s.crown = argb(0xFF334155);
    s.pillFill = argb(0x59FFFFFF);
    s.pillBorder = argb(0x4D263142);
    s.pillText = argb(0xFF263142);
    s.sheen = argb(0x4DFFFFFF);
    s.hairline = argb(0x14FFFFFF);
    s.cornerShade = argb(0x2E475569);
    s.highlightOpacity = 0.42;
    return s;
}

VipCardStyle VipCardStyle::forGroup(int groupId)
{
    if (groupId == 50) return bronze();
    if (groupId == 200) return platinum();
    return gold();
}

QVariantMap VipCardStyle::toVariantMap() const
{
    const auto c = [](const QColor& color) { return color.name(QColor::HexArgb); };
    return {{QStringLiteral("name"), name},
            {QStringLiteral("gradientStart"), c(gradientStart)},
            {QStringLiteral("gradientMiddle"), c(gradientMiddle)},
            {QStringLiteral("gradientEnd"), c(gradientEnd)},
            {QStringLiteral("title"), c(title)},
            {QStringLiteral("subtitle"), c(subtitle)},
            {QStringLiteral("border"), c(border)},
            {QStringLiteral("shadow"), c(shadow)},
            {QStringLiteral("emblemOuterStart"), c(emblemOuterStart)},
            {QStringLiteral("emblemOuterEnd"), c(emblemOuterEnd)},
            {QStringLiteral("emblemInnerStart"), c(emblemInnerStart)},
            {QStringLiteral("emblemInnerEnd"), c(emblemInnerEnd)},
            {QStringLiteral("emblemBorder"), c(emblemBorder)},
            {QStringLiteral("emblemGlow"), c(emblemGlow)},
            {QStringLiteral("crown"), c(crown)},
            {QStringLiteral("pillFill"), c(pillFill)},
            {QStringLiteral("pillBorder"), c(pillBorder)},
            {QStringLiteral("pillText"), c(pillText)},
            {QStringLiteral("sheen"), c(sheen)},
            {QStringLiteral("hairline"), c(hairline)},
            {QStringLiteral("cornerShade"), c(cornerShade)},
            {QStringLiteral("highlightOpacity"), highlightOpacity}};
}

VipCardTapTarget vipCardTapTarget(int groupId)
{
    if (groupId == 50) return {true, std::nullopt};
    if (groupId == 100 || groupId == 200) return {false, groupId};
    return {};
}

} // namespace tavrel::home
