#pragma once

// The DNS tool's records and the reading of a DNS-over-HTTPS JSON answer. Needs nothing beyond
// base, so the fuzz target builds it as it is.

#include <QString>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json/json_reader.h"
#include "base/time/clock.h"

namespace tavrel::tools {

/// The record types the DNS tool asks for and shows, in the order of its chips.
enum class DnsRecordType { a, aaaa, cname, mx, txt, ns, soa, ptr };

inline constexpr DnsRecordType kDnsRecordTypes[] = {DnsRecordType::a,   DnsRecordType::aaaa, DnsRecordType::cname,
                                                    DnsRecordType::mx,  DnsRecordType::txt,  DnsRecordType::ns,
                                                    DnsRecordType::soa, DnsRecordType::ptr};

/// "A", "AAAA", ...: the request's `type` and the stored JSON value.
QString dnsWireName(DnsRecordType type);
/// "A (IPv4地址)", ...
QString dnsDisplayLabel(DnsRecordType type);
std::optional<DnsRecordType> dnsTypeFromWireName(const QString& name);
/// None for a code that is not one of the eight.
std::optional<DnsRecordType> dnsTypeFromAnswerCode(qint64 code);
/// The name of a DNS response code ("NOERROR", "SERVFAIL", "NXDOMAIN", ...); "RCODE<n>" past the known ones.
QString dnsStatusName(qint64 status);

/// One entry of an answer.
struct DnsRecord {
    DnsRecordType type = DnsRecordType::a; ///< the entry's own type, not necessarily the one asked for
    QString name; ///< owner name; empty when the answer gave none
    QString value; ///< the data text exactly as the resolver wrote it
    std::optional<qint64> ttl;
    std::optional<qint64> priority; ///< only from an integer member "priority"

    static DnsRecord fromJson(const json::Reader& r);
    json::Json toJson() const;
    bool operator==(const DnsRecord&) const = default;
};

/// The outcome of one query, success or failure alike.
struct DnsQueryResult {
    QString domain;
    DnsRecordType queryType = DnsRecordType::a;
    std::vector<DnsRecord> records; ///< in answer order; empty on every failure
    qint64 responseTime = 0; ///< whole milliseconds
    QString dnsServer;
    WallTime timestamp;
    std::optional<QString> error; ///< absent on success

    static DnsQueryResult fromJson(const json::Reader& r);
    json::Json toJson() const;
    bool operator==(const DnsQueryResult&) const = default;
};

/// The most characters of an answer body copied into an error text.
inline constexpr qsizetype kDnsErrorBodyChars = 512;

/// The records of a DNS JSON answer (already decoded to text). Fails, with a text that says
/// why, when the text is not a JSON object, when "Status" is present and not 0 (the failure
/// names the status: "DNS 应答状态 3 (NXDOMAIN)"), or when "Answer" is present and not a list.
/// An entry that is not an object, has a member of the wrong kind or a type that is not one of
/// the eight is dropped; the others are still read.
std::expected<std::vector<DnsRecord>, QString> parseDnsAnswer(std::string_view text);

} // namespace tavrel::tools
