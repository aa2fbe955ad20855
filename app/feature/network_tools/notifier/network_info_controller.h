#pragma once

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/core/widgets/action_gate.h"
#include "app/feature/network_tools/data/network_info_service.h"
#include "app/feature/network_tools/data/whois_service.h"
#include "app/feature/network_tools/notifier/tool_page_controller.h"

namespace tavrel {
struct BuildSettings;
}

namespace tavrel::tools {

/// What the network-information page shows between loads: the last gathering and the location
/// of its public address.
struct NetworkInfoShown {
    std::optional<DeviceNetworkInfo> info;
    std::optional<IpInfo> location;
    bool operator==(const NetworkInfoShown&) const = default;
};

/// What a finished gathering makes of the page: its information; without a public address no
/// location (the earlier address's details would describe another address).
NetworkInfoShown afterGathering(const NetworkInfoShown& shown, DeviceNetworkInfo gathered);

/// "WiFi", "移动网络", "以太网", "VPN", "其他".
QString interfaceTypeLabel(NetworkInterfaceType type);

/// One of the four connectivity checks.
struct ConnectivityTarget {
    QString label;
    QString host;
    int port = 0;
};
/// The four targets of the settings, in the page's order.
std::vector<ConnectivityTarget> connectivityTargetsOf(const BuildSettings& settings);

/// The network-information screen's state and actions (`NetworkInfoScreen.qml` lays it out).
class NetworkInfoController : public tavrel::tools::ToolPageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY shownChanged)
    /// The local address, "获取中..." before the first load ends, "未检测到IPv4地址" after one without.
    Q_PROPERTY(QString localIpText READ localIpText NOTIFY shownChanged)
    Q_PROPERTY(bool hasLocalIp READ hasLocalIp NOTIFY shownChanged)
    /// The address is shown, is loading ("加载中...") or could not be found ("获取失败").
    Q_PROPERTY(PublicIpState publicIpState READ publicIpState NOTIFY shownChanged)
    Q_PROPERTY(QString publicIpText READ publicIpText NOTIFY shownChanged)
    /// The five location rows [{label, value}] when a location without error is shown, else empty.
    Q_PROPERTY(QVariantList locationRows READ locationRows NOTIFY shownChanged)
    /// [{name, type, label, addresses}] in the system's order.
    Q_PROPERTY(QVariantList interfaces READ interfaces NOTIFY shownChanged)
    /// [{label, endpoint ("host:port"), state (a CheckState), time ("12ms"),
    /// failure ("拒绝连接", "超时", "无法解析", "无法连接")}]
    Q_PROPERTY(QVariantList connectivity READ connectivity NOTIFY connectivityChanged)
public:
    /// The public address's line: the address, loading, or failed.
    enum class PublicIpState { PublicIpPresent, PublicIpLoading, PublicIpFailed };
    Q_ENUM(PublicIpState)
    /// A connectivity check: not tried yet, being tried, connected in a time, or failed.
    enum class CheckState { CheckUntested, CheckTesting, CheckOk, CheckFailed };
    Q_ENUM(CheckState)

    explicit NetworkInfoController(QObject* parent = nullptr);
    ~NetworkInfoController() override;

    /// Starts a load (also during one: only the latest writes), one per gesture.
    Q_INVOKABLE void refresh();
    /// Starts a connection check of item `index` (also during one), one per gesture.
    Q_INVOKABLE void testItem(int index);
    Q_INVOKABLE void copyLocalIp();
    Q_INVOKABLE void copyPublicIp();

    bool loading() const { return m_loading; }
    QString localIpText() const;
    bool hasLocalIp() const { return m_shown.info && m_shown.info->localIp; }
    PublicIpState publicIpState() const;
    QString publicIpText() const;
    QVariantList locationRows() const;
    QVariantList interfaces() const;
    QVariantList connectivity() const;

    const NetworkInfoShown& shown() const { return m_shown; }

signals:
    void shownChanged();
    void connectivityChanged();

private:
    struct Item {
        explicit Item(ConnectivityTarget t) : target(std::move(t)) { }
        ConnectivityTarget target;
        int running = 0; ///< attempts in flight
        bool tested = false;
        std::optional<qint64> time;
        QString failure; ///< why the last check made no connection ("拒绝连接", "超时", ...)
    };

    void start() override;
    QCoro::Task<> startAfterService();
    QCoro::Task<> load();
    QCoro::Task<> test(int index, quint64 round);

    std::shared_ptr<WhoisService> m_whois;
    std::unique_ptr<NetworkInfoService> m_service;
    NetworkInfoShown m_shown;
    bool m_loading = false;
    quint64 m_generation = 0; ///< the latest load; an earlier one writes nothing
    quint64 m_round = 0; ///< the items' current build; attempts of an earlier one write nothing
    std::vector<Item> m_items;
    /// A tap starts a check even while one runs, but the rest of its gesture (the second click
    /// of a double click) starts none: one gate per item, and one for the refresh action.
    std::vector<std::unique_ptr<widgets::ActionGate>> m_checkGates;
    widgets::ActionGate m_refreshGate;
};

} // namespace tavrel::tools
