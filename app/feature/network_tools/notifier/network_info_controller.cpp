#include "network_info_controller.h"

#include "app/core/settings/build_settings.h"
#include "app/core/share/share_service.h"
#include "app/feature/network_tools/data/tool_endpoints.h"
#include "base/time/container_clock.h"

namespace tavrel::tools {

NetworkInfoShown afterGathering(const NetworkInfoShown& shown, DeviceNetworkInfo gathered)
{
    NetworkInfoShown out = shown;
    if (!gathered.publicIp || (out.location && out.location->ip != *gathered.publicIp)) out.location.reset();
    out.info = std::move(gathered);
    return out;
}

QString interfaceTypeLabel(NetworkInterfaceType type)
{
    switch (type) {
    case NetworkInterfaceType::wifi: return QStringLiteral("WiFi");
    case NetworkInterfaceType::mobile: return QStringLiteral("移动网络");
    case NetworkInterfaceType::ethernet: return QStringLiteral("以太网");
    case NetworkInterfaceType::vpn: return QStringLiteral("VPN");
    case NetworkInterfaceType::other: return QStringLiteral("其他");
    }
    return QStringLiteral("其他");
}

std::vector<ConnectivityTarget> connectivityTargetsOf(const BuildSettings& settings)
{
    const auto target = [&](const char* label, const char* name) {
        const QUrl url = toolEndpointUrl(settings, name);
        return ConnectivityTarget{QString::fromUtf8(label), url.host(), url.port(url.scheme() == u"https" ? 443 : 80)};
    };
    return {target("Google", kConnectivityGlobalEndpoint), target("百度", kConnectivityChinaEndpoint),
            target("Google DNS", kConnectivityDns1Endpoint), target("114 DNS", kConnectivityDns2Endpoint)};
}

NetworkInfoController::NetworkInfoController(QObject* parent) : ToolPageController(parent)
{ }

NetworkInfoController::~NetworkInfoController() = default;

void NetworkInfoController::start()
{
    for (const ConnectivityTarget& t : connectivityTargetsOf(container()->read(buildSettingsProvider))) {
        m_items.emplace_back(t);
        m_checkGates.push_back(std::make_unique<widgets::ActionGate>());
    }
    m_service = makeNetworkInfoService(*container());
    // The page opens on the progress indicator: the first load starts with the content.
    m_loading = true;
    startAfterService();
}

QCoro::Task<> NetworkInfoController::startAfterService()
{
    QPointer<NetworkInfoController> self(this);
    co_await loadService(whoisServiceProvider, m_whois);
    if (!self || !m_whois) co_return;
    // The first load is the page's own, no click's.
    if (m_service) load();
}

void NetworkInfoController::refresh()
{
    if (!m_service) return;
    // Only the gesture is held: a later refresh during a load starts another, as the page allows.
    if (!m_refreshGate.enter(clockOf(container()))) return;
    load();
}

QCoro::Task<> NetworkInfoController::load()
{
    QPointer<NetworkInfoController> self(this);
    const quint64 mine = ++m_generation;
    NetworkInfoService* service = m_service.get();
    std::shared_ptr<WhoisService> whois = m_whois;
    m_loading = true;
    // The body is built anew for the load: every item starts afresh.
    ++m_round;
    for (Item& item : m_items) item = Item(item.target);
    emit shownChanged();
    emit connectivityChanged();

    DeviceNetworkInfo gathered = co_await service->getNetworkInfo();
    if (!self || mine != m_generation) co_return;
    const std::optional<QString> publicIp = gathered.publicIp;
    m_shown = afterGathering(m_shown, std::move(gathered));
    emit shownChanged();
    if (publicIp && whois) {
        // The page's own address is no lookup of the user's: it stays out of the WHOIS history.
        IpInfo location = co_await whois->lookUpIp(*publicIp);
        if (!self || mine != m_generation) co_return;
        m_shown.location = std::move(location);
    }
    m_loading = false;
    emit shownChanged();
}

void NetworkInfoController::testItem(int index)
{
    if (index < 0 || index >= int(m_items.size()) || !m_service) return;
    if (!m_checkGates[std::size_t(index)]->enter(clockOf(container()))) return;
    test(index, m_round);
}

QCoro::Task<> NetworkInfoController::test(int index, quint64 round)
{
    QPointer<NetworkInfoController> self(this);
    Item& item = m_items[std::size_t(index)];
    const QString host = item.target.host;
    const int port = item.target.port;
    ++item.running;
    emit connectivityChanged();
    const std::expected<qint64, QString> outcome = co_await m_service->testConnection(host, port);
    if (!self || round != m_round) co_return;
    Item& now = m_items[std::size_t(index)];
    now.running = std::max(0, now.running - 1);
    now.tested = true;
    now.time = outcome ? std::optional<qint64>(*outcome) : std::nullopt;
    now.failure = outcome ? QString() : outcome.error();
    emit connectivityChanged();
}

QString NetworkInfoController::localIpText() const
{
    if (!m_shown.info) return QStringLiteral("获取中...");
    return m_shown.info->localIp.value_or(QStringLiteral("未检测到IPv4地址"));
}

NetworkInfoController::PublicIpState NetworkInfoController::publicIpState() const
{
    if (m_shown.info && m_shown.info->publicIp) return PublicIpState::PublicIpPresent;
    return m_shown.info ? PublicIpState::PublicIpFailed : PublicIpState::PublicIpLoading;
}

QString NetworkInfoController::publicIpText() const
{
    if (m_shown.info && m_shown.info->publicIp) return *m_shown.info->publicIp;
    return m_shown.info ? QStringLiteral("获取失败") : QStringLiteral("加载中...");
}

QVariantList NetworkInfoController::locationRows() const
{
    if (!m_shown.location || m_shown.location->error) return {};
    const IpInfo& l = *m_shown.location;
    const auto dash = [](const std::optional<QString>& v) { return v ? *v : QStringLiteral("-"); };
    const auto row = [](const char* icon, const char* label, const QString& value) {
        return QVariantMap{{QStringLiteral("icon"), QString::fromUtf8(icon)},
                           {QStringLiteral("label"), QString::fromUtf8(label)},
                           {QStringLiteral("value"), value}};
    };
    return {row("flag", "国家/地区", dash(l.country) + QStringLiteral(" (") + dash(l.countryCode) + QLatin1Char(')')),
            row("location", "城市", dash(l.region) + QStringLiteral(", ") + dash(l.city)),
            row("router", "ISP", dash(l.isp)), row("briefcase", "组织", dash(l.org)),
            row("fa-clock", "时区", dash(l.timezone))};
}

QVariantList NetworkInfoController::interfaces() const
{
    QVariantList out;
    if (!m_shown.info) return out;
    for (const NetworkInterface& i : m_shown.info->interfaces)
        out.append(QVariantMap{{QStringLiteral("name"), i.name},
                               {QStringLiteral("type"), interfaceTypeName(i.type)},
                               {QStringLiteral("label"), interfaceTypeLabel(i.type)},
                               {QStringLiteral("addresses"), QStringList(i.addresses.begin(), i.addresses.end())}});
    return out;
}

QVariantList NetworkInfoController::connectivity() const
{
    QVariantList out;
    for (const Item& item : m_items) {
        CheckState state = CheckState::CheckUntested;
        if (item.running > 0) state = CheckState::CheckTesting;
        else if (item.tested) state = item.time ? CheckState::CheckOk : CheckState::CheckFailed;
        out.append(QVariantMap{
            {QStringLiteral("label"), item.target.label},
            {QStringLiteral("endpoint"), item.target.host + QLatin1Char(':') + QString::number(item.target.port)},
            {QStringLiteral("state"), int(state)},
            {QStringLiteral("time"), item.time ? QStringLiteral("%1ms").arg(*item.time) : QString()},
            {QStringLiteral("failure"), item.failure}});
    }
    return out;
}

void NetworkInfoController::copyLocalIp()
{
    if (!hasLocalIp()) return;
    copyAndTell(*m_shown.info->localIp, QStringLiteral("已复制"), [this](const QString& m) { emit message(m); });
}

void NetworkInfoController::copyPublicIp()
{
    if (publicIpState() != PublicIpState::PublicIpPresent) return;
    copyAndTell(*m_shown.info->publicIp, QStringLiteral("已复制"), [this](const QString& m) { emit message(m); });
}

} // namespace tavrel::tools
