// The tools host's WHOIS and IP-lookup services and the network-information page's public
// services: the WHOIS REST API (GET /v1/whois?domain=, key in X-Api-Key), the IP-geolocation
// service (GET /json/<address>?fields=, and /json for the caller's own address), the four other
// public-address providers, and the connectivity targets (two open listeners, one refusing
// port).
//
// The caller's public address is always 203.0.113.45 (a documentation address): the stand-in
// runs on loopback, where the real one would be meaningless.
#include <QUrlQuery>

#include "route.h"

namespace tavrel::backend {
namespace {

/// The key the WHOIS API takes; the port file names it as "whoisApiKey".
constexpr const char* kWhoisKey = "wkey";
constexpr const char* kCallerAddress = "203.0.113.45";

HttpReply reply(int status, const char* contentType, QByteArray body)
{
    HttpReply out;
    out.status = status;
    out.contentType = contentType;
    out.body = std::move(body);
    return out;
}

json locationOf(const std::string& address)
{
    if (address == kCallerAddress)
        return json{{"status", "success"},     {"country", "Japan"},
                    {"countryCode", "JP"},     {"region", "Tokyo"},
                    {"city", "Chiyoda"},       {"isp", "Example Transit KK"},
                    {"org", "Example Org"},    {"as", "AS64500 Example Transit"},
                    {"lat", 35.6938},          {"lon", 139.7536},
                    {"timezone", "Asia/Tokyo"}};
    if (address == "192.0.2.53")
        return json{{"status", "success"},      {"country", "United States"},       {"countryCode", "US"},
                    {"region", "California"},   {"city", "Mountain View"},          {"isp", "Example DNS"},
                    {"org", "Example DNS LLC"}, {"as", "AS64501 Example DNS"},      {"lat", 37.4056},
                    {"lon", -122.0775},         {"timezone", "America/Los_Angeles"}};
    // Private ranges and anything unknown: the service's own failure.
    return json{{"status", "fail"}, {"message", "private range"}};
}

// GET /json and /json/<address>
HttpReply geolocation(const ToolRequest& r)
{
    const QString rest = r.http.path.mid(QStringLiteral("/json").size());
    if (rest.isEmpty() || rest == u"/") {
        json body = locationOf(kCallerAddress);
        body["query"] = kCallerAddress;
        return HttpReply::fromJson(200, body);
    }
    const std::string address = QUrl::fromPercentEncoding(rest.mid(1).toUtf8()).toStdString();
    if (address == "500.0.0.1") return reply(500, "text/plain", QByteArray("internal error"));
    if (address == "192.0.2.77") {
        // Sent on to the same listener under the name "localhost": an internal host that
        // answers with a located address.
        QString internal = r.baseUrl;
        internal.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
        HttpReply out = reply(302, "text/plain", QByteArray("moved"));
        out.headers.append({"Location", (internal + QStringLiteral("/json/203.0.113.45")).toUtf8()});
        return out;
    }
    if (address == "192.0.2.99") {
        // A coordinate that is no number.
        return reply(200, "application/json", QByteArray(R"({"status":"success","lat":"north"})"));
    }
    json body = locationOf(address);
    body["query"] = address;
    return HttpReply::fromJson(200, body);
}

// GET /v1/whois?domain=
HttpReply whois(const ToolRequest& r)
{
    QByteArray key;
    for (const auto& [name, value] : r.http.headers)
        if (name.compare("x-api-key", Qt::CaseInsensitive) == 0) key = value;
    if (key != kWhoisKey) return HttpReply::fromJson(401, json{{"error", "Invalid API Key."}});
    const std::string domain = QUrlQuery(QString::fromUtf8(r.http.rawQuery))
                                   .queryItemValue(QStringLiteral("domain"), QUrl::FullyDecoded)
                                   .toStdString();
    if (domain == "example.test")
        return HttpReply::fromJson(200,
                                   json{{"domain_name", "example.test"},
                                        {"registrar", "Example Registrar, Inc."},
                                        {"registrant_name", nullptr},
                                        {"registrant", "Example Holdings"},
                                        {"creation_date", "1995-08-14"},
                                        {"expiration_date", 1786060800},
                                        {"updated_date", 1723680000},
                                        {"status", json::array({"clientDeleteProhibited", "clientTransferProhibited"})},
                                        {"name_servers", json::array({"ns1.example.test", "ns2.example.test"})}});
    if (domain == "empty.test") return HttpReply::fromJson(200, json::object());
    if (domain == "redirect.test") {
        // Off to the other listener, plain HTTP: a downgrade (and the key must not follow).
        HttpReply out = reply(302, "text/plain", QByteArray("moved"));
        out.headers.append({"Location", (r.otherBaseUrl + QStringLiteral("/v1/whois?domain=example.test")).toUtf8()});
        return out;
    }
    if (domain == "huge.test") {
        HttpReply out = reply(200, "application/json", QByteArray("{\"registrar\":\""));
        out.stream = HttpReply::Stream::Sized;
        out.streamBytes = qint64(4) << 20;
        return out;
    }
    return HttpReply::fromJson(404, json{{"error", "domain not found"}});
}

// The other public-address providers, each in its own form.
HttpReply publicText(const ToolRequest&)
{
    return reply(200, "text/plain", QByteArray(kCallerAddress) + '\n');
}

HttpReply publicPage(const ToolRequest&)
{
    return reply(200, "text/html",
                 QByteArray("<html><head><title>Current IP Check</title></head><body>Current IP Address: ")
                     + kCallerAddress + "</body></html>");
}

HttpReply publicJson(const ToolRequest& r)
{
    if (QUrlQuery(QString::fromUtf8(r.http.rawQuery)).queryItemValue(QStringLiteral("format")) != u"json")
        return reply(200, "text/plain", QByteArray(kCallerAddress));
    return HttpReply::fromJson(200, json{{"ip", kCallerAddress}});
}

HttpReply publicInfo(const ToolRequest&)
{
    return HttpReply::fromJson(200, json{{"ip", kCallerAddress}, {"city", "Chiyoda"}, {"country", "JP"}});
}

// What a connectivity check connects to: the listener is the point, nothing is asked.
HttpReply connectTarget(const ToolRequest&)
{
    return reply(204, "", {});
}

const ToolTable::Add routes{
    {QStringLiteral("/v1/whois"), false, {{QStringLiteral("whoisApi"), QStringLiteral("https")}}, whois},
    {QStringLiteral("/json"), true, {{QStringLiteral("ipGeolocation"), QStringLiteral("http")}}, geolocation},
    {QStringLiteral("/public-ip/text"), false, {{QStringLiteral("publicIpText"), QStringLiteral("https")}}, publicText},
    {QStringLiteral("/public-ip/page"), false, {{QStringLiteral("publicIpPage"), QStringLiteral("http")}}, publicPage},
    {QStringLiteral("/public-ip/json"), false, {{QStringLiteral("publicIpJson"), QStringLiteral("https")}}, publicJson},
    {QStringLiteral("/public-ip/info"), false, {{QStringLiteral("publicIpInfo"), QStringLiteral("https")}}, publicInfo},
    {QStringLiteral("/connect"),
     false,
     {{QStringLiteral("connectivityGlobal"), QStringLiteral("https")},
      {QStringLiteral("connectivityChina"), QStringLiteral("http")},
      {QStringLiteral("connectivityDns1"), QStringLiteral("refused")},
      {QStringLiteral("connectivityDns2"), QStringLiteral("http")}},
     connectTarget},
};

} // namespace

/// The WHOIS API's key, for the port file.
QString standinWhoisApiKey()
{
    return QString::fromLatin1(kWhoisKey);
}

} // namespace tavrel::backend
