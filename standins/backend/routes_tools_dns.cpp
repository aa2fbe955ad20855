// The tools host's DNS-over-HTTPS resolver (JSON form): GET /dns-query?name=&type= over a small
// zone, with names that answer NXDOMAIN and SERVFAIL, an HTTP failure and a slow answer.
#include <QUrlQuery>
#include <algorithm>

#include "route.h"

namespace tavrel::backend {
namespace {

struct ZoneEntry {
    const char* name;
    int type;
    int ttl;
    const char* data;
};

// example.test is an alias of edge.example.test, which holds the records: two IPv4 and one IPv6
// address, a mail server, a text record, a name server and the zone's SOA. A question about
// example.test follows the alias, as a resolver does.
const ZoneEntry kZone[] = {
    {"example.test.", 5, 300, "edge.example.test."},
    {"edge.example.test.", 1, 60, "192.0.2.10"},
    {"edge.example.test.", 1, 60, "192.0.2.11"},
    {"edge.example.test.", 28, 60, "2001:db8::10"},
    {"edge.example.test.", 15, 3600, "10 mail.example.test."},
    {"edge.example.test.", 16, 3600, "\"v=spf1 -all\""},
    {"edge.example.test.", 2, 86400, "ns1.example.test."},
    {"edge.example.test.", 6, 3600, "ns1.example.test. hostmaster.example.test. 2026121501 7200 3600 1209600 300"},
    {"mail.example.test.", 1, 300, "192.0.2.25"},
    {"10.2.0.192.in-addr.arpa.", 12, 300, "edge.example.test."},
};

const std::map<std::string, int> kTypes{{"A", 1},    {"AAAA", 28}, {"CNAME", 5}, {"MX", 15},
                                        {"TXT", 16}, {"NS", 2},    {"SOA", 6},   {"PTR", 12}};

std::string absolute(std::string name)
{
    if (name.empty() || name.back() != '.') name += '.';
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

json answerFor(const std::string& name, int type)
{
    json answer = json::array();
    std::string current = name;
    // Follow the alias chain first, as a resolver does (not for a CNAME question).
    for (int hops = 0; hops < 4 && type != 5; ++hops) {
        bool aliased = false;
        for (const ZoneEntry& e : kZone)
            if (current == e.name && e.type == 5) {
                answer.push_back({{"name", e.name}, {"type", 5}, {"TTL", e.ttl}, {"data", e.data}});
                current = e.data;
                aliased = true;
            }
        if (!aliased) break;
    }
    for (const ZoneEntry& e : kZone)
        if (current == e.name && e.type == type)
            answer.push_back({{"name", e.name}, {"type", e.type}, {"TTL", e.ttl}, {"data", e.data}});
    return answer;
}

bool inZone(const std::string& name)
{
    for (const ZoneEntry& e : kZone)
        if (name == e.name) return true;
    return false;
}

HttpReply dnsQuery(const ToolRequest& r)
{
    const QUrlQuery query(QString::fromUtf8(r.http.rawQuery));
    const std::string name = absolute(query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded).toStdString());
    const std::string typeName = query.queryItemValue(QStringLiteral("type")).toUpper().toStdString();
    const auto type = kTypes.find(typeName);
    if (name == "." || type == kTypes.end())
        return HttpReply::fromJson(400,
                                   json{{"error", "name and type (A, AAAA, CNAME, MX, TXT, NS, SOA, PTR) required"}});

    const json question = json::array({{{"name", name}, {"type", type->second}}});
    auto reply = [&](int status, json answer) {
        json body{{"Status", status}, {"TC", false}, {"RD", true},          {"RA", true},
                  {"AD", false},      {"CD", false}, {"Question", question}};
        if (!answer.empty()) body["Answer"] = std::move(answer);
        HttpReply out = HttpReply::fromJson(200, body);
        out.contentType = "application/dns-json";
        return out;
    };
    if (name == "servfail.example.test.") return reply(2, json::array());
    if (name == "unavailable.example.test.")
        return HttpReply{503, "text/plain", QByteArray("resolver overloaded, try again later")};
    if (name == "slow.example.test.") {
        HttpReply out = reply(0, answerFor("edge.example.test.", 1));
        out.delayMs = 12000;
        return out;
    }
    if (name == "bad-answer.example.test.") {
        HttpReply out{200, "application/dns-json", QByteArray(R"({"Status":0,"Answer":{"type":1}})")};
        return out;
    }
    if (!inZone(name) && name != "empty.example.test.") return reply(3, json::array());
    return reply(0, answerFor(name, type->second));
}

const ToolTable::Add routes{
    {QStringLiteral("/dns-query"), false, {{QStringLiteral("dnsQuery"), QStringLiteral("https")}}, dnsQuery},
};

} // namespace
} // namespace tavrel::backend
