#include "dns_records.h"

#include "app/feature/network_tools/data/tool_records.h"

namespace tavrel::tools {

namespace {

struct TypeRow {
    DnsRecordType type;
    const char* wire;
    int code;
    const char* label;
};

constexpr TypeRow kRows[] = {
    {DnsRecordType::a, "A", 1, "A (IPv4地址)"},         {DnsRecordType::aaaa, "AAAA", 28, "AAAA (IPv6地址)"},
    {DnsRecordType::cname, "CNAME", 5, "CNAME (别名)"}, {DnsRecordType::mx, "MX", 15, "MX (邮件服务器)"},
    {DnsRecordType::txt, "TXT", 16, "TXT (文本记录)"},  {DnsRecordType::ns, "NS", 2, "NS (域名服务器)"},
    {DnsRecordType::soa, "SOA", 6, "SOA (授权信息)"},   {DnsRecordType::ptr, "PTR", 12, "PTR (反向解析)"},
};

const TypeRow& rowOf(DnsRecordType type)
{
    for (const TypeRow& row : kRows)
        if (row.type == type) return row;
    return kRows[0];
}

DnsRecordType readType(const json::Reader& r, std::string_view key)
{
    if (!r.has(key)) throw json::JsonError(r.path() + "." + std::string(key) + ": missing");
    const auto type = dnsTypeFromWireName(r.get<QString>(key));
    if (!type) throw json::JsonError(r.path() + "." + std::string(key) + ": not a record type");
    return *type;
}

json::Json optionalInt(const std::optional<qint64>& v)
{
    return v ? json::Json(*v) : json::Json(nullptr);
}

} // namespace

QString dnsWireName(DnsRecordType type)
{
    return QString::fromUtf8(rowOf(type).wire);
}
QString dnsDisplayLabel(DnsRecordType type)
{
    return QString::fromUtf8(rowOf(type).label);
}

std::optional<DnsRecordType> dnsTypeFromWireName(const QString& name)
{
    for (const TypeRow& row : kRows)
        if (name == QLatin1String(row.wire)) return row.type;
    return std::nullopt;
}

std::optional<DnsRecordType> dnsTypeFromAnswerCode(qint64 code)
{
    for (const TypeRow& row : kRows)
        if (code == row.code) return row.type;
    return std::nullopt;
}

QString dnsStatusName(qint64 status)
{
    static const char* const names[] = {"NOERROR",  "FORMERR", "SERVFAIL", "NXDOMAIN", "NOTIMP", "REFUSED",
                                        "YXDOMAIN", "YXRRSET", "NXRRSET",  "NOTAUTH",  "NOTZONE"};
    if (status >= 0 && status < qint64(std::size(names))) return QString::fromLatin1(names[status]);
    return QStringLiteral("RCODE%1").arg(status);
}

DnsRecord DnsRecord::fromJson(const json::Reader& r)
{
    DnsRecord out;
    out.type = readType(r, "type");
    out.name = readRequiredText(r, "name");
    out.value = readRequiredText(r, "value");
    out.ttl = readOptionalTruncatedInt(r, "ttl");
    out.priority = readOptionalTruncatedInt(r, "priority");
    return out;
}

json::Json DnsRecord::toJson() const
{
    json::Json j = json::Json::object();
    j["type"] = json::utf8(dnsWireName(type));
    j["name"] = json::utf8(name);
    j["value"] = json::utf8(value);
    j["ttl"] = optionalInt(ttl);
    j["priority"] = optionalInt(priority);
    return j;
}

DnsQueryResult DnsQueryResult::fromJson(const json::Reader& r)
{
    DnsQueryResult out;
    out.domain = readRequiredText(r, "domain");
    out.queryType = readType(r, "queryType");
    if (!r.has("records") || !r.raw()["records"].is_array())
        throw json::JsonError(r.path() + ".records: expected a list");
    out.records = r.records<DnsRecord>("records", &DnsRecord::fromJson);
    if (!r.has("responseTime")) throw json::JsonError(r.path() + ".responseTime: missing");
    out.responseTime = readTruncatedInt(r, "responseTime");
    out.dnsServer = readRequiredText(r, "dnsServer");
    out.timestamp = readToolTime(r, "timestamp");
    out.error = r.optional<QString>("error");
    return out;
}

json::Json DnsQueryResult::toJson() const
{
    json::Json j = json::Json::object();
    j["domain"] = json::utf8(domain);
    j["queryType"] = json::utf8(dnsWireName(queryType));
    json::Json list = json::Json::array();
    for (const DnsRecord& record : records) list.push_back(record.toJson());
    j["records"] = std::move(list);
    j["responseTime"] = responseTime;
    j["dnsServer"] = json::utf8(dnsServer);
    j["timestamp"] = json::utf8(toolTimeText(timestamp));
    j["error"] = error ? json::Json(json::utf8(*error)) : json::Json(nullptr);
    return j;
}

std::expected<std::vector<DnsRecord>, QString> parseDnsAnswer(std::string_view text)
{
    json::Json answer;
    try {
        answer = json::parseText(text);
    } catch (const std::exception& e) {
        return std::unexpected(QStringLiteral("应答不是 JSON: ") + QString::fromUtf8(e.what()));
    }
    if (!answer.is_object()) return std::unexpected(QStringLiteral("应答不是 JSON 对象"));

    // A resolver that could not answer says so in "Status"; its empty Answer is no result.
    const auto status = answer.find("Status");
    if (status != answer.end() && !status->is_null()) {
        if (!status->is_number_integer()) return std::unexpected(QStringLiteral("应答的 Status 不是整数"));
        const qint64 code = status->is_number_unsigned()
            ? qint64(std::min<std::uint64_t>(status->get<std::uint64_t>(), INT64_MAX))
            : status->get<qint64>();
        if (code != 0)
            return std::unexpected(QStringLiteral("DNS 应答状态 %1 (%2)").arg(code).arg(dnsStatusName(code)));
    }

    std::vector<DnsRecord> records;
    const auto list = answer.find("Answer");
    if (list == answer.end() || list->is_null()) return records;
    if (!list->is_array()) return std::unexpected(QStringLiteral("应答的 Answer 不是列表"));
    for (const json::Json& entry : *list) {
        try {
            const json::Reader r(entry, "Answer[]");
            const auto code = r.optional<qint64>("type");
            if (!code) continue;
            const auto type = dnsTypeFromAnswerCode(*code);
            if (!type) continue;
            DnsRecord record;
            record.type = *type;
            record.name = r.get<QString>("name");
            record.value = r.get<QString>("data");
            record.ttl = r.optional<qint64>("TTL");
            record.priority = r.optional<qint64>("priority");
            records.push_back(std::move(record));
        } catch (const std::exception&) {
            // One entry of the wrong shape drops only itself.
        }
    }
    return records;
}

} // namespace tavrel::tools
