#pragma once

// The WHOIS tool's records and the reading of its two services' answers: the WHOIS REST API
// (a domain's registration) and the IP-geolocation JSON service (an address's location).
// Needs nothing beyond base, so the fuzz target builds it as it is.

#include <QString>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json/json_reader.h"
#include "base/time/clock.h"

namespace tavrel::tools {

/// The outcome of one IP lookup, success or failure alike.
struct IpInfo {
    QString ip; ///< the address as it was queried
    std::optional<QString> country;
    std::optional<QString> countryCode;
    std::optional<QString> region;
    std::optional<QString> city;
    std::optional<QString> isp;
    std::optional<QString> org;
    std::optional<QString> asn; ///< the answer's "as"
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> timezone;
    qint64 queryTime = 0; ///< whole milliseconds
    WallTime timestamp;
    std::optional<QString> error; ///< absent on success

    static IpInfo fromJson(const json::Reader& r);
    json::Json toJson() const;
    bool operator==(const IpInfo&) const = default;
};

/// The outcome of one domain lookup, success or failure alike.
struct WhoisResult {
    QString domain;
    std::optional<QString> registrar;
    std::optional<QString> registrant;
    std::optional<QString> creationDate; ///< already formatted (`formatWhoisDate`)
    std::optional<QString> expirationDate;
    std::optional<QString> updatedDate;
    std::optional<QString> status; ///< several joined with ", "
    std::optional<std::vector<QString>> nameServers;
    std::optional<QString> rawData; ///< the answer's body, at most `kWhoisRawDataChars` of it
    qint64 queryTime = 0;
    WallTime timestamp;
    std::optional<QString> error;

    static WhoisResult fromJson(const json::Reader& r);
    json::Json toJson() const;
    bool operator==(const WhoisResult&) const = default;
};

/// The fields asked of the geolocation service.
inline constexpr const char* kIpLookupFields =
    "status,message,country,countryCode,region,city,isp,org,as,lat,lon,timezone";
/// The error of a geolocation answer that is not a success; the service's reason, when it
/// gave one, follows after ": " ("Query failed: private range").
inline constexpr const char* kIpLookupFailed = "Query failed";
/// The most characters of a reason a service gave that a record keeps.
inline constexpr qsizetype kServiceReasonChars = 200;
/// The most characters of a WHOIS answer kept as `rawData`: every record is stored in the
/// history, twenty of them, in the one preferences file.
inline constexpr qsizetype kWhoisRawDataChars = 16 * 1024;

/// The location fields of a geolocation answer that came with status 200 (`ip`, `queryTime`
/// and `timestamp` are the caller's). Fails with "Query failed" when "status" is not "success"
/// (followed by ": " and the answer's "message" when it gave one as text), and with the reason
/// when the text is not a JSON object, a text field holds another kind or a coordinate is not a
/// number.
std::expected<IpInfo, QString> readIpLookupAnswer(std::string_view text);

/// The reason a service gave with a refusal: the text under "error" or "message" of a JSON
/// object, else a body of plain text; on one line, cut at `kServiceReasonChars`. None when the
/// body says nothing readable.
std::optional<QString> serviceReasonOf(std::string_view body);

/// The registration fields of a WHOIS answer that came with status 200 (`domain`, `queryTime`
/// and `timestamp` are the caller's); `rawData` is the text, capped. Fails with the reason when
/// the text is not a JSON object, a name field holds neither text nor null, a name server is
/// not text, or a date is a count of seconds beyond what a date holds.
std::expected<WhoisResult, QString> readWhoisAnswer(std::string_view text);

/// A WHOIS date as the record keeps it: text as it is; an integer as seconds since the epoch,
/// written as local time ("1970-01-01T08:00:00.000" at UTC+8; years past four digits signed,
/// six digits); any other value its JSON text; none for null. Throws json::JsonError for a count
/// beyond 100,000,000 days either side of the epoch.
std::optional<QString> formatWhoisDate(const json::Json& value);

} // namespace tavrel::tools
