#include "vpn_runtime_config.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "app/core/vpn/desktop_tun_dns.h"
#include "app/core/vpn/desktop_tun_route_policy.h"
#include "base/logging/logger.h"
#include "engine/options/config_options.h"
#include "engine/status/singbox_status.h"

namespace tavrel::vpn {

namespace {

std::string s(const QString& text)
{
    return text.toStdString();
}

json::Json tlsOf(const QString& sni)
{
    json::Json tls;
    tls["enabled"] = true;
    tls["server_name"] = s(sni);
    tls["insecure"] = false;
    return tls;
}

json::Json tagged(const char* type, const char* tag)
{
    json::Json o;
    o["type"] = type;
    o["tag"] = tag;
    return o;
}

} // namespace

std::vector<NodePair> usableNodePairs(const std::vector<node::NodeDetail>& nodes)
{
    std::vector<NodePair> pairs;
    for (const node::NodeDetail& n : nodes) {
        if (n.id == 0 || n.host.isEmpty()) continue;
        pairs.push_back(NodePair{node::ConnectionConfig{n.cipher, n.wgKey, n.host, n.connPort, 0}, n});
    }
    return pairs;
}

json::Json buildNodeOutbound(const NodePair& pair, const QString& prefix, QStringList& serverHosts, QStringList& tags)
{
    const node::NodeDetail& n = pair.node;
    const QString id = QString::number(n.id);
    const QString who = QStringLiteral("节点 ") + id;
    if (n.nodeTypeClient.isEmpty()) throw RuntimeConfigError(who + QStringLiteral(" 缺少 node_type_client"));
    engine::ProxyType kind = engine::ProxyType::unknown;
    for (int i = 0; i < engine::kProxyTypeCount; ++i)
        if (QLatin1String(engine::proxyTypeName(engine::ProxyType(i))) == n.nodeTypeClient) kind = engine::ProxyType(i);
    using engine::ProxyType;
    if (kind == ProxyType::unknown || engine::isGroup(kind) || kind == ProxyType::direct || kind == ProxyType::block
        || kind == ProxyType::dns || kind == ProxyType::warp)
        throw RuntimeConfigError(who + QStringLiteral(" node_type_client 不支持: ") + n.nodeTypeClient);
    const QString tag = prefix + QLatin1Char('-') + id;
    const node::ConnectionConfig& c = pair.config;
    if (c.host.isEmpty()) throw RuntimeConfigError(who + QStringLiteral(" 缺少 host"));
    if (c.connPort < 1 || c.connPort > 65535)
        throw RuntimeConfigError(who + QStringLiteral(" conn_port 无效: ") + QString::number(c.connPort));
    if (c.wgKey.isEmpty()) throw RuntimeConfigError(who + QStringLiteral(" 缺少 wg_key"));
    serverHosts << c.host;
    tags << tag;

    json::Json o;
    o["type"] = engine::proxyTypeName(kind);
    o["tag"] = s(tag);
    o["server"] = s(c.host);
    o["server_port"] = c.connPort;
    switch (kind) {
    case ProxyType::shadowsocks:
        o["method"] = c.cipher.isEmpty() ? std::string("chacha20-ietf-poly1305") : s(c.cipher);
        o["password"] = s(c.wgKey);
        break;
    case ProxyType::vmess:
        o["uuid"] = s(c.wgKey);
        o["security"] = "auto";
        o["alter_id"] = 0;
        if (!n.sni.isEmpty()) o["tls"] = tlsOf(n.sni);
        break;
    case ProxyType::trojan:
        o["password"] = s(c.wgKey);
        o["tls"] = tlsOf(n.sni);
        break;
    case ProxyType::vless:
        o["uuid"] = s(c.wgKey);
        if (!n.sni.isEmpty()) o["tls"] = tlsOf(n.sni);
        break;
    default: throw RuntimeConfigError(who + QStringLiteral(" 暂未支持的 node_type_client: ") + n.nodeTypeClient);
    }
    return o;
}

json::Json buildSingboxConfig(const QStringList& serverHosts, const QStringList& tags,
                              const std::vector<json::Json>& nodeOutbounds, const WindowsDnsSettings& dns,
                              const QString& controlApiSecret)
{
    const DesktopTunDnsChoice choice{dns.local(), dns.remote(), dns.useMobileBootstrap()};
    json::Json doc;
    doc["log"] = {{"level", "warn"}, {"output", "box.log"}, {"timestamp", true}};

    json::Json servers = json::Json::array();
    servers.push_back(remoteDnsServerForRuntime(choice));
    json::Json trick;
    trick["tag"] = "dns-trick-direct";
    trick["address"] = std::string("https://") + kTrickDnsHost + "/";
    trick["detour"] = "direct-fragment";
    servers.push_back(trick);
    servers.push_back(directDnsServerForRuntime(choice));
    for (const auto& server : localDnsServersForRuntime(choice)) servers.push_back(server);
    json::Json block;
    block["tag"] = "dns-block";
    block["address"] = "rcode://success";
    servers.push_back(block);

    json::Json rules = json::Json::array();
    json::Json hostsRule;
    hostsRule["domain"] = json::Json::array();
    for (const QString& host : serverHosts) hostsRule["domain"].push_back(s(host));
    hostsRule["server"] = "dns-direct";
    rules.push_back(hostsRule);
    json::Json checkRule;
    checkRule["domain"] = kConnectivityCheckHost;
    checkRule["server"] = "dns-remote";
    checkRule["rewrite_ttl"] = 3000;
    rules.push_back(checkRule);
    json::Json setsRule;
    setsRule["rule_set"] = {"geoip-cn", "geosite-cn"};
    setsRule["server"] = "dns-direct";
    rules.push_back(setsRule);

    json::Json dnsSection;
    dnsSection["servers"] = servers;
    dnsSection["rules"] = rules;
    dnsSection["final"] = "dns-remote";
    dnsSection["static_ips"] = json::Json::object();
    dnsSection["static_ips"][kTrickDnsHost] = {"104.16.248.249", "104.16.249.249",       "1.1.1.1",
                                               "1.0.0.1",        "2606:4700::6810:f8f9", "2606:4700::6810:f9f9"};
    dnsSection["independent_cache"] = true;
    doc["dns"] = dnsSection;

    json::Json tun = tagged("tun", "tun-in");
    tun["mtu"] = 9000;
    tun["inet4_address"] = "172.19.0.1/28";
    tun["auto_route"] = true;
    tun["strict_route"] = true;
    tun["endpoint_independent_nat"] = true;
    tun["stack"] = "mixed";
    tun["sniff"] = true;
    tun["sniff_override_destination"] = true;
    json::Json mixed = tagged("mixed", "mixed-in");
    mixed["listen"] = "127.0.0.1";
    mixed["listen_port"] = kRuntimeMixedPort;
    mixed["sniff"] = true;
    mixed["sniff_override_destination"] = true;
    json::Json dnsIn = tagged("direct", "dns-in");
    dnsIn["listen"] = "127.0.0.1";
    dnsIn["listen_port"] = kRuntimeLocalDnsPort;
    doc["inbounds"] = json::Json::array({tun, mixed, dnsIn});

    json::Json outbounds = json::Json::array();
    json::Json select = tagged("selector", "select");
    select["outbounds"] = json::Json::array();
    for (const QString& tag : tags) select["outbounds"].push_back(s(tag));
    select["default"] = "auto";
    outbounds.push_back(select);
    outbounds.push_back(tagged("dns", "dns-out"));
    outbounds.push_back(tagged("direct", "direct"));
    json::Json fragment = tagged("direct", "direct-fragment");
    fragment["tls_fragment"] = {{"enabled", true}, {"size", "10-30"}, {"sleep", "2-8"}};
    outbounds.push_back(fragment);
    outbounds.push_back(tagged("direct", "bypass"));
    outbounds.push_back(tagged("block", "block"));
    for (const auto& o : nodeOutbounds) outbounds.push_back(o);
    doc["outbounds"] = outbounds;

    json::Json experimental;
    experimental["cache_file"] = {{"enabled", true}, {"path", "clash.db"}};
    experimental["clash_api"] = {{"external_controller", "127.0.0.1:16756"}, {"secret", s(controlApiSecret)}};
    doc["experimental"] = experimental;
    return doc;
}

json::Json buildRuntimeDocument(const std::vector<NodePair>& pairs, const QString& prefix,
                                const WindowsDnsSettings& dns, const QString& controlApiSecret)
{
    QStringList hosts;
    QStringList tags;
    std::vector<json::Json> outbounds;
    outbounds.reserve(pairs.size());
    for (const NodePair& pair : pairs) outbounds.push_back(buildNodeOutbound(pair, prefix, hosts, tags));
    return buildSingboxConfig(hosts, tags, outbounds, dns, controlApiSecret);
}

void writeRuntimeConfigFile(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) throw RuntimeConfigError(QStringLiteral("无法创建配置目录: ") + folder);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw RuntimeConfigError(QStringLiteral("无法写入配置文件: ") + file.errorString());
    // The temporary file gets the owner-only mode before it replaces the old file, so the
    // credentials are never readable by others, not even for a moment.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        throw RuntimeConfigError(QStringLiteral("无法写入配置文件: ") + file.errorString());
    }
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw RuntimeConfigError(QStringLiteral("无法写入配置文件: ") + file.errorString());
}

engine::SingboxConfigOption runtimeOptionsCopy(engine::SingboxConfigOption stored, const WindowsDnsSettings& dns)
{
    stored.executeConfigAsIs = false;
    stored.remoteDnsAddress = dns.remote();
    stored.directDnsAddress = dns.local();
    stored.enableTun = false;
    stored.enableTunService = true;
    stored.setSystemProxy = false;
    return stored;
}

namespace {

// Kept out of the coroutine: g++ 12 cannot put QStringLiteral's static data in a coroutine frame.
void logRoutePolicy(const WindowsDnsSettings& dns, OutboundMode mode, qsizetype bypassCount, const QString& apiHost)
{
    logging::Logger::app().info(QStringLiteral("[DesktopTun] route policy: mode=") + outboundModeName(mode)
                                + QStringLiteral(" apiHost=") + apiHost + QStringLiteral(" remoteDns=") + dns.remote()
                                + QStringLiteral(" directDns=") + dns.local() + QStringLiteral(" localDnsPort=")
                                + QString::number(kRuntimeLocalDnsPort) + QStringLiteral(" bypassHosts=")
                                + QString::number(bypassCount));
}

} // namespace

QCoro::Task<> configureRuntimeOptions(di::Container& containerRef, WindowsDnsSettings dns, OutboundMode mode,
                                      QStringList bypassHosts, QString apiHost)
{
    using engine::ConfigOptions;
    QPointer<di::Container> container(&containerRef);
    co_await container->notifier(ConfigOptions::directDnsAddress)->update(dns.local());
    if (!container) co_return;
    co_await container->notifier(ConfigOptions::mixedPort)->update(kRuntimeMixedPort);
    if (!container) co_return;
    co_await container->notifier(ConfigOptions::tproxyPort)->update(kRuntimeTproxyPort);
    if (!container) co_return;
    co_await container->notifier(ConfigOptions::localDnsPort)->update(kRuntimeLocalDnsPort);
    if (!container) co_return;
    co_await container->notifier(ConfigOptions::enableDnsRouting)->update(true);
    if (!container) co_return;
    co_await container->notifier(ConfigOptions::remoteDnsAddress)->update(dns.remote());
    if (!container) co_return;
    co_await container->notifier(ConfigOptions::remoteDnsDomainStrategy)->update(engine::DomainStrategy::auto_);
    if (!container) co_return;
    co_await container->notifier(ConfigOptions::bypassLan)->update(true);
    if (!container) co_return;
    engine::SingboxRule rule;
    rule.domains = desktopTunApiBypassDomains(bypassHosts);
    rule.network = engine::RuleNetwork::tcpAndUdp;
    rule.outbound = engine::RuleOutbound::bypass;
    std::vector<engine::SingboxRule> rules;
    rules.push_back(rule);
    co_await container->notifier(ConfigOptions::singboxRules)->update(std::move(rules));
    if (!container) co_return;
    co_await container->notifier(ConfigOptions::region)
        ->update(mode == OutboundMode::global ? engine::Region::other : engine::Region::cn);
    logRoutePolicy(dns, mode, bypassHosts.size(), apiHost);
}

} // namespace tavrel::vpn
