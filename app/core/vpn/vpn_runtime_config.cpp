#include "vpn_runtime_config.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <charconv>
#include <string_view>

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

json::Json tagged(const char* type, const char* tag)
{
    json::Json o;
    o["type"] = type;
    o["tag"] = tag;
    return o;
}

// The document is text written front to back: a thousand nodes make some 200 KB, and building
// a JSON tree first (ordered objects, a node's strings copied twice) took several times as
// long as writing it. The output is what the tree's compact dump gave, byte for byte.
class DocumentText {
public:
    std::string text;

    void raw(std::string_view part) { text.append(part); }
    void number(qint64 value)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        text.append(digits, end);
    }
    // A JSON string; UTF-8 passes through, control characters are escaped as the dump does.
    void string(std::string_view utf8)
    {
        text.push_back('"');
        for (const char c : utf8) {
            switch (c) {
            case '"': text.append("\\\""); break;
            case '\\': text.append("\\\\"); break;
            case '\b': text.append("\\b"); break;
            case '\f': text.append("\\f"); break;
            case '\n': text.append("\\n"); break;
            case '\r': text.append("\\r"); break;
            case '\t': text.append("\\t"); break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    static constexpr char hex[] = "0123456789abcdef";
                    const char escaped[] = {'\\', 'u', '0', '0', hex[(c >> 4) & 0xF], hex[c & 0xF]};
                    text.append(escaped, sizeof escaped);
                } else {
                    text.push_back(c);
                }
            }
        }
        text.push_back('"');
    }
    void string(const char* utf8) { string(std::string_view(utf8)); }
    void string(const QString& value)
    {
        const QByteArray utf8 = value.toUtf8();
        string(std::string_view(utf8.constData(), size_t(utf8.size())));
    }
    // `,"name":` (or without the comma for the first member).
    void key(std::string_view name, bool first = false)
    {
        if (!first) text.push_back(',');
        text.push_back('"');
        text.append(name);
        text.append("\":");
    }
    void json(const json::Json& value) { text.append(value.dump()); }
};

void writeTls(DocumentText& out, const QString& sni)
{
    out.key("tls");
    out.raw(R"({"enabled":true,"server_name":)");
    out.string(sni);
    out.raw(R"(,"insecure":false})");
}

engine::ProxyType proxyTypeNamed(const QString& name)
{
    for (int i = 0; i < engine::kProxyTypeCount; ++i)
        if (QLatin1String(engine::proxyTypeName(engine::ProxyType(i))) == name) return engine::ProxyType(i);
    return engine::ProxyType::unknown;
}

// One node's outbound into `out`, its host and tag (each a JSON string) into `hosts` and
// `tags`, comma first unless `first`. Raises RuntimeConfigError before anything is written.
void writeNodeOutbound(const NodePair& pair, const QString& prefix, bool first, DocumentText& out, DocumentText& hosts,
                       DocumentText& tags)
{
    const node::NodeDetail& n = pair.node;
    const QString id = QString::number(n.id);
    const auto who = [&] { return QStringLiteral("节点 ") + id; };
    if (n.nodeTypeClient.isEmpty()) throw RuntimeConfigError(who() + QStringLiteral(" 缺少 node_type_client"));
    const engine::ProxyType kind = proxyTypeNamed(n.nodeTypeClient);
    using engine::ProxyType;
    if (kind == ProxyType::unknown || engine::isGroup(kind) || kind == ProxyType::direct || kind == ProxyType::block
        || kind == ProxyType::dns || kind == ProxyType::warp)
        throw RuntimeConfigError(who() + QStringLiteral(" node_type_client 不支持: ") + n.nodeTypeClient);
    const node::ConnectionConfig& c = pair.config;
    if (c.host.isEmpty()) throw RuntimeConfigError(who() + QStringLiteral(" 缺少 host"));
    if (c.connPort < 1 || c.connPort > 65535)
        throw RuntimeConfigError(who() + QStringLiteral(" conn_port 无效: ") + QString::number(c.connPort));
    if (c.wgKey.isEmpty()) throw RuntimeConfigError(who() + QStringLiteral(" 缺少 wg_key"));
    if (kind != ProxyType::shadowsocks && kind != ProxyType::vmess && kind != ProxyType::trojan
        && kind != ProxyType::vless)
        throw RuntimeConfigError(who() + QStringLiteral(" 暂未支持的 node_type_client: ") + n.nodeTypeClient);

    const QString tag = prefix + QLatin1Char('-') + id;
    if (!first) {
        out.raw(",");
        hosts.raw(",");
        tags.raw(",");
    }
    hosts.string(c.host);
    tags.string(tag);
    out.raw(R"({"type":)");
    out.string(engine::proxyTypeName(kind));
    out.key("tag");
    out.string(tag);
    out.key("server");
    out.string(c.host);
    out.key("server_port");
    out.number(c.connPort);
    switch (kind) {
    case ProxyType::shadowsocks:
        out.key("method");
        if (c.cipher.isEmpty()) out.string("chacha20-ietf-poly1305");
        else out.string(c.cipher);
        out.key("password");
        out.string(c.wgKey);
        break;
    case ProxyType::vmess:
        out.key("uuid");
        out.string(c.wgKey);
        out.raw(R"(,"security":"auto","alter_id":0)");
        if (!n.sni.isEmpty()) writeTls(out, n.sni);
        break;
    case ProxyType::trojan:
        out.key("password");
        out.string(c.wgKey);
        writeTls(out, n.sni);
        break;
    default: // vless
        out.key("uuid");
        out.string(c.wgKey);
        if (!n.sni.isEmpty()) writeTls(out, n.sni);
        break;
    }
    out.raw("}");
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

QByteArray runtimeDocumentText(const std::vector<NodePair>& pairs, const QString& prefix, const WindowsDnsSettings& dns,
                               const QString& controlApiSecret)
{
    DocumentText nodes;
    DocumentText hosts;
    DocumentText tags;
    nodes.text.reserve(pairs.size() * 200);
    hosts.text.reserve(pairs.size() * 24);
    tags.text.reserve(pairs.size() * 16);
    bool first = true;
    for (const NodePair& pair : pairs) {
        writeNodeOutbound(pair, prefix, first, nodes, hosts, tags);
        first = false;
    }

    const DesktopTunDnsChoice choice{dns.local(), dns.remote(), dns.useMobileBootstrap()};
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

    DocumentText doc;
    doc.text.reserve(nodes.text.size() + hosts.text.size() + tags.text.size() + 4096);
    doc.raw(R"({"log":{"level":"warn","output":"box.log","timestamp":true},"dns":{"servers":)");
    doc.json(servers);
    doc.raw(R"(,"rules":[{"domain":[)");
    doc.raw(hosts.text);
    doc.raw(R"(],"server":"dns-direct"},{"domain":)");
    doc.string(kConnectivityCheckHost);
    doc.raw(R"(,"server":"dns-remote","rewrite_ttl":3000},)"
            R"({"rule_set":["geoip-cn","geosite-cn"],"server":"dns-direct"}],"final":"dns-remote","static_ips":{)");
    doc.string(kTrickDnsHost);
    doc.raw(
        R"(:["104.16.248.249","104.16.249.249","1.1.1.1","1.0.0.1","2606:4700::6810:f8f9","2606:4700::6810:f9f9"]},)"
        R"("independent_cache":true},"inbounds":[)");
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
    mixed["listen_port"] = api::kLocalProxyPort;
    mixed["sniff"] = true;
    mixed["sniff_override_destination"] = true;
    json::Json dnsIn = tagged("direct", "dns-in");
    dnsIn["listen"] = "127.0.0.1";
    dnsIn["listen_port"] = kRuntimeLocalDnsPort;
    doc.json(tun);
    doc.raw(",");
    doc.json(mixed);
    doc.raw(",");
    doc.json(dnsIn);
    doc.raw(R"(],"outbounds":[{"type":"selector","tag":"select","outbounds":[)");
    doc.raw(tags.text);
    doc.raw(R"(],"default":"auto"},{"type":"dns","tag":"dns-out"},{"type":"direct","tag":"direct"},)"
            R"({"type":"direct","tag":"direct-fragment","tls_fragment":{"enabled":true,"size":"10-30","sleep":"2-8"}},)"
            R"({"type":"direct","tag":"bypass"},{"type":"block","tag":"block"})");
    if (!pairs.empty()) doc.raw(",");
    doc.raw(nodes.text);
    doc.raw(R"(],"experimental":{"cache_file":{"enabled":true,"path":"clash.db"},)"
            R"("clash_api":{"external_controller":"127.0.0.1:16756","secret":)");
    doc.string(controlApiSecret);
    doc.raw("}}}");
    return QByteArray::fromStdString(doc.text);
}

json::Json buildRuntimeDocument(const std::vector<NodePair>& pairs, const QString& prefix,
                                const WindowsDnsSettings& dns, const QString& controlApiSecret)
{
    const QByteArray text = runtimeDocumentText(pairs, prefix, dns, controlApiSecret);
    return json::Json::parse(text.constBegin(), text.constEnd());
}

void writeRuntimeConfigFile(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) throw RuntimeConfigError(QStringLiteral("无法创建配置目录: ") + folder);
    // A connect to the same line writes the same bytes again: a file of the owner's only that
    // already holds them is left as it is, which spares a sync to disk while the user waits.
    const QFileInfo current(path);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (current.isFile() && !current.isSymLink() && current.size() == bytes.size()
        && !(current.permissions() & others)) {
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) return;
    }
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
    co_await container->notifier(ConfigOptions::mixedPort)->update(api::kLocalProxyPort);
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
