#pragma once

#include "base/time/clock.h"

#include <QColor>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "base/async/async_value.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "app/core/node/node_models.h"
#include "engine/proxy/proxy_repository.h"

namespace tavrel::home {

/// The name of the line `lineId` of `region`; the first line's name when it is absent, empty
/// or matches none; empty for a region without lines.
QString resolveGroupName(const node::Region& region, const std::optional<QString>& lineId);

/// The header's region text: "智能选择" in automatic mode, "未选择地区" with no region, else the
/// country name, followed by " · " and the line name when there is one.
/// The chosen region with its lines: a region restored from the preferences after a restart
/// carries no lines, so its line name is taken from the loaded region list (the region there
/// that holds the chosen line, of the same code first). Unchanged when it has lines already or
/// the list holds none of them.
std::optional<node::Region> withLoadedLines(const std::optional<node::Region>& region,
                                            const std::optional<QString>& selectedLineId,
                                            const std::vector<node::Region>& loaded);

QString buildRegionText(bool isAuto, const std::optional<QString>& selectedLineId,
                        const std::optional<node::Region>& region);

/// "全局代理" for global routing, "智能分流" otherwise.
QString outboundModeText(vpn::OutboundMode mode);

/// The line under the outbound-mode switch: a change applies at the next connection (the
/// running one keeps its routing), so while connected it says so, and after a change that a
/// reconnect is needed. Empty while not connected.
QString outboundModeHint(bool connected, bool changedWhileConnected);

/// A rate in bytes per second: "1023 B/s", "1.0 KB/s", "1.0 MB/s".
QString formatSpeed(qint64 bytesPerSecond);

/// What the delay tile shows for the active proxy.
struct DelayView {
    enum class Kind {
        /// The active proxy is unknown (loading or an error): the tile is hidden.
        hidden,
        /// No result yet: a shimmering placeholder, as a test in progress.
        testing,
        /// The test gave up.
        timeout,
        /// A delay in milliseconds.
        value,
    };
    Kind kind = Kind::hidden;
    /// The figure for `value`, "超时" for `timeout`, else empty.
    QString text;
    /// What a screen reader says.
    QString accessibleLabel;
    /// The active item's tag, for a new test.
    QString tag;
    bool operator==(const DelayView&) const = default;
};

/// Longest delay that still counts as an answer.
inline constexpr qint64 kDelayTimeoutMs = 65000;

/// How long the tile waits for a figure before it shows "超时": the engine's own test gives
/// up far sooner, so a figure that has not come by then is not coming.
inline constexpr Millis kDelayFigureWait{15000};

/// The delay tile for the active-proxy state; `overdue` when no figure came within
/// kDelayFigureWait of the tile showing the placeholder (or of the last tap).
DelayView delayView(const AsyncValue<engine::ProxyItemEntity>& active, bool overdue = false);

/// The membership group the membership-required dialog opens for a refusal code:
/// 40042 gold (100), 40043 platinum (200), 40044 bronze (50), any other none.
std::optional<int> vipGroupForPermissionCode(qint64 code);

/// The palette of a membership card's tier.
struct VipCardStyle {
    /// "bronze", "gold" or "platinum".
    QString name;
    QColor gradientStart, gradientMiddle, gradientEnd;
    QColor title, subtitle, border, shadow;
    QColor emblemOuterStart, emblemOuterEnd, emblemInnerStart, emblemInnerEnd, emblemBorder, emblemGlow;
    QColor crown, pillFill, pillBorder, pillText, sheen, hairline, cornerShade;
    double highlightOpacity = 0;
    bool operator==(const VipCardStyle&) const = default;

    static VipCardStyle bronze();
    static VipCardStyle gold();
    static VipCardStyle platinum();
    /// 50 bronze, 200 platinum, every other group (100 included) gold.
    static VipCardStyle forGroup(int groupId);
    /// The fields under their own names, colours as "#AARRGGBB".
    QVariantMap toVariantMap() const;
};

/// Where a tap on a membership card of `groupId` leads.
struct VipCardTapTarget {
    /// True for the bronze card: the invitation campaign instead of the membership page.
    bool openInvite = false;
    /// The group the membership page opens on (100 or 200), else none.
    std::optional<int> vipGroup;
    bool operator==(const VipCardTapTarget&) const = default;
};
VipCardTapTarget vipCardTapTarget(int groupId);

} // namespace tavrel::home

namespace tavrel::home {
/// The user-sync banner shows while the user record holds an error, and stays while it
/// reloads after one.
inline bool userSyncBannerShown(bool shownBefore, bool hasError, bool isLoading)
{
    return hasError || (isLoading && shownBefore);
}
} // namespace tavrel::home
