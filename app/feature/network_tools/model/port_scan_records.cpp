#include "port_scan_records.h"

#include <limits>

#include <cctype>

#include "app/feature/network_tools/data/tool_records.h"

namespace tavrel::tools {

namespace {

qint64 requiredInt(const json::Reader& r, std::string_view key)
{
    const auto value = readOptionalTruncatedInt(r, key);
    if (!value) throw json::JsonError(r.path() + "." + std::string(key) + ": missing");
    return *value;
}

std::optional<QString> optionalText(const json::Reader& r, std::string_view key)
{
    const auto it = r.raw().find(std::string(key));
    if (it == r.raw().end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw json::JsonError(r.path() + "." + std::string(key) + ": expected text or null");
    return QString::fromStdString(it->get<std::string>());
}

json::Json textOrNull(const std::optional<QString>& text)
{
    return text ? json::Json(text->toStdString()) : json::Json(nullptr);
}

} // namespace

QString portStatusName(PortStatus status)
{
    switch (status) {
    case PortStatus::open: return QStringLiteral("open");
    case PortStatus::closed: return QStringLiteral("closed");
    case PortStatus::filtered: return QStringLiteral("filtered");
    case PortStatus::unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

std::optional<PortStatus> portStatusFromName(const QString& name)
{
    for (PortStatus s : {PortStatus::open, PortStatus::closed, PortStatus::filtered, PortStatus::unknown})
        if (portStatusName(s) == name) return s;
    return std::nullopt;
}

PortScanResult PortScanResult::fromJson(const json::Reader& r)
{
    PortScanResult p;
    p.port = requiredInt(r, "port");
    const auto it = r.raw().find("status");
    if (it == r.raw().end() || !it->is_string()) throw json::JsonError(r.path() + ".status: expected a status");
    const auto status = portStatusFromName(QString::fromStdString(it->get<std::string>()));
    if (!status) throw json::JsonError(r.path() + ".status: not a known status");
    p.status = *status;
    p.responseTime = requiredInt(r, "responseTime");
    p.serviceName = optionalText(r, "serviceName");
    p.banner = optionalText(r, "banner");
    return p;
}

json::Json PortScanResult::toJson() const
{
    json::Json j = json::Json::object();
    j["port"] = port;
    j["status"] = portStatusName(status).toStdString();
    j["responseTime"] = responseTime;
    j["serviceName"] = textOrNull(serviceName);
    j["banner"] = textOrNull(banner);
    return j;
}

ScanSummary ScanSummary::fromJson(const json::Reader& r)
{
    ScanSummary s;
    s.host = readRequiredText(r, "host");
    s.resolvedIp = readRequiredText(r, "resolvedIp");
    if (!r.has("results")) throw json::JsonError(r.path() + ".results: missing");
    s.results = r.records<PortScanResult>("results", &PortScanResult::fromJson);
    s.totalPorts = requiredInt(r, "totalPorts");
    s.openPorts = requiredInt(r, "openPorts");
    s.closedPorts = requiredInt(r, "closedPorts");
    s.totalTime = requiredInt(r, "totalTime");
    s.timestamp = readToolTime(r, "timestamp");
    s.firstPort = readOptionalTruncatedInt(r, "firstPort").value_or(0);
    s.lastPort = readOptionalTruncatedInt(r, "lastPort").value_or(0);
    return s;
}

json::Json ScanSummary::toJson() const
{
    json::Json j = json::Json::object();
    j["host"] = host.toStdString();
    j["resolvedIp"] = resolvedIp.toStdString();
    json::Json list = json::Json::array();
    for (const PortScanResult& p : results) list.push_back(p.toJson());
    j["results"] = std::move(list);
    j["totalPorts"] = totalPorts;
    j["openPorts"] = openPorts;
    j["closedPorts"] = closedPorts;
    j["totalTime"] = totalTime;
    j["timestamp"] = toolTimeText(timestamp).toStdString();
    if (firstPort > 0) {
        j["firstPort"] = firstPort;
        j["lastPort"] = lastPort;
    }
    return j;
}

ScanSummary ScanSummary::forHistory() const
{
    ScanSummary kept = *this;
    kept.results.clear();
    for (const PortScanResult& p : results)
        if (p.status == PortStatus::open) kept.results.push_back(p);
    return kept;
}

ScanScope scanScopeOf(const ScanSummary& summary)
{
    const auto isTable = [&](const std::vector<CommonPort>& table) {
        if (summary.totalPorts != qint64(table.size())) return false;
        return summary.firstPort == 0
            || (summary.firstPort == table.front().port && summary.lastPort == table.back().port);
    };
    // A range of as many ports as a table has runs from one end to the other without gaps;
    // a table's ports do not.
    if (isTable(commonPorts())) return {0};
    if (isTable(extendedCommonPorts())) return {1};
    return {2, summary.firstPort, summary.lastPort};
}

const std::vector<CommonPort>& commonPorts()
{
    static const std::vector<CommonPort> table = {
        {21, "FTP", "文件传输协议"},      {22, "SSH", "安全外壳协议"},      {23, "Telnet", "远程登录"},
        {25, "SMTP", "邮件发送"},         {53, "DNS", "域名解析"},          {80, "HTTP", "网页服务"},
        {110, "POP3", "邮件接收"},        {143, "IMAP", "邮件访问"},        {443, "HTTPS", "安全网页"},
        {465, "SMTPS", "安全邮件发送"},   {587, "Submission", "邮件提交"},  {993, "IMAPS", "安全邮件访问"},
        {995, "POP3S", "安全邮件接收"},   {3306, "MySQL", "数据库"},        {3389, "RDP", "远程桌面"},
        {5432, "PostgreSQL", "数据库"},   {6379, "Redis", "缓存数据库"},    {8080, "HTTP-Alt", "备用HTTP"},
        {8443, "HTTPS-Alt", "备用HTTPS"}, {27017, "MongoDB", "文档数据库"},
    };
    return table;
}

const std::vector<CommonPort>& extendedCommonPorts()
{
    static const std::vector<CommonPort> table = [] {
        std::vector<CommonPort> rows = commonPorts();
        rows.insert(rows.end(),
                    {
                        {111, "RPC", "远程过程调用"},
                        {135, "MSRPC", "Windows RPC"},
                        {139, "NetBIOS", "网络基本输入输出"},
                        {389, "LDAP", "目录服务"},
                        {445, "SMB", "文件共享"},
                        {636, "LDAPS", "安全目录服务"},
                        {1433, "MSSQL", "数据库"},
                        {1521, "Oracle", "数据库"},
                        {1723, "PPTP", "VPN"},
                        {2049, "NFS", "网络文件系统"},
                        {2375, "Docker", "容器管理"},
                        {5672, "AMQP", "消息队列"},
                        {5900, "VNC", "远程桌面"},
                        {6443, "Kubernetes", "容器编排"},
                        {9092, "Kafka", "消息队列"},
                        {9200, "Elasticsearch", "搜索引擎"},
                        {11211, "Memcached", "缓存"},
                        {27018, "MongoDB-Shard", "文档数据库"},
                    });
        return rows;
    }();
    return table;
}

std::optional<QString> serviceNameOf(qint64 port)
{
    for (const CommonPort& row : extendedCommonPorts())
        if (row.port == port) return QString::fromUtf8(row.name);
    return std::nullopt;
}

std::expected<std::vector<int>, QString> portRange(qint64 start, qint64 end)
{
    if (start < kLowestPort || start > kHighestPort || end < kLowestPort || end > kHighestPort)
        return std::unexpected(QStringLiteral("端口须在 %1 到 %2 之间").arg(kLowestPort).arg(kHighestPort));
    if (start > end) return std::unexpected(QStringLiteral("起始端口不能大于结束端口"));
    std::vector<int> ports;
    ports.reserve(std::size_t(end - start + 1));
    for (qint64 p = start; p <= end; ++p) ports.push_back(int(p));
    return ports;
}

qint64 readPortText(const QString& text, qint64 fallback)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t = t.mid(1);
    }
    if (t.isEmpty() || t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) return fallback;
    int base = 10;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
        if (t.isEmpty()) return fallback;
    }
    for (const QChar c : t)
        if (!(base == 16 ? std::isxdigit(c.toLatin1()) : std::isdigit(c.toLatin1())) || c.unicode() > 0x7F)
            return fallback;
    bool ok = false;
    const qint64 value = t.toLongLong(&ok, base);
    if (!ok) return fallback;
    return negative ? -value : value;
}

std::expected<std::pair<qint64, qint64>, QString> readPortFields(const QString& start, const QString& end)
{
    constexpr qint64 kNotANumber = std::numeric_limits<qint64>::min();
    if (start.trimmed().isEmpty()) return std::unexpected(QStringLiteral("请输入起始端口"));
    if (end.trimmed().isEmpty()) return std::unexpected(QStringLiteral("请输入结束端口"));
    const qint64 from = readPortText(start, kNotANumber);
    if (from == kNotANumber) return std::unexpected(QStringLiteral("起始端口必须是整数"));
    const qint64 to = readPortText(end, kNotANumber);
    if (to == kNotANumber) return std::unexpected(QStringLiteral("结束端口必须是整数"));
    return std::pair{from, to};
}

} // namespace tavrel::tools
