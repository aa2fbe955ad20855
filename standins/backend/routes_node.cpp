// Regions, lines and nodes, and the connection reports. Nodes point at loopback so a client
// that connects through them never leaves this machine.
//
// Node ports: /control/node/ports {"ports": {"<line_id>": port}} points every node of those lines
// at that loopback port instead of the shared sample ports, so a test can answer (or not, or
// slowly) per line.
//
// Membership refusals: the sample accounts whose user id is 40041 … 40045 (issue their token
// through /control/token with that userId) are refused the node lists with that errCode; any
// account can also be refused once through /control/fail-next.
#include "route.h"

#include <atomic>
#include <optional>
#include <stdexcept>

namespace tavrel::backend {
namespace {

json line(const char* id, const char* iso, int group, const char* name)
{
    return json{{"line_id", id}, {"iso_code", iso}, {"group", group}, {"name", name}};
}

json region(int id, const char* iso, const char* name, int sort, json lines)
{
    return json{{"id", id},
                {"iso_code", iso},
                {"country_name", name},
                {"icon", ""},
                {"sort", sort},
                {"auto_choose", 0},
                {"created_at", "2026-01-01 00:00:00"},
                {"updated_at", "2026-01-01 00:00:00"},
                {"lines", std::move(lines)}};
}

// Three groups: 50 (free), 100 (member), 200 (premium).
json regions()
{
    return json::array({
        region(1, "HK", "香港", 1,
               json::array({line("hk-50", "HK", 50, "免费线路"), line("hk-100", "HK", 100, "会员线路"),
                            line("hk-200", "HK", 200, "高级线路")})),
        region(2, "JP", "日本", 2,
               json::array({line("jp-50", "JP", 50, "免费线路"), line("jp-100", "JP", 100, "会员线路")})),
        region(3, "US", "美国", 3, json::array({line("us-200", "US", 200, "高级线路")})),
        region(4, "SG", "新加坡", 4, json::array()),
    });
}

json node(int id, const char* kind, int port, const char* key, const char* cipher = "", const char* sni = "")
{
    return json{{"id", id},      {"host", "127.0.0.1"}, {"cipher", cipher}, {"is_cn", 0}, {"conn_port", port},
                {"wg_key", key}, {"iso_code", "HK"},    {"rem_num", 10},    {"sni", sni}, {"node_type_client", kind}};
}

// One node of each supported kind; `port` (when set) for all of them.
json nodes(std::optional<int> port = std::nullopt)
{
    return json::array({
        node(101, "vless", port.value_or(20801), "3f8c6f0e-9d8b-4d5c-a1e2-0b7c4d2e9f10"),
        node(102, "trojan", port.value_or(20802), "trojan-sample-password", "", "localhost"),
        node(103, "vmess", port.value_or(20803), "7b1e2c3d-4f5a-4b6c-8d7e-9f0a1b2c3d4e"),
        node(104, "shadowsocks", port.value_or(20804), "ss-sample-password", "aes-128-gcm"),
    });
}

/// The port a test gave the nodes of `lineId`, if any.
std::optional<int> portFor(const Store& store, const std::string& lineId)
{
    const auto node = store.data.find("node");
    if (node == store.data.end() || !node->is_object()) return std::nullopt;
    const auto ports = node->find("ports");
    if (ports == node->end() || !ports->is_object()) return std::nullopt;
    const auto port = ports->find(lineId);
    if (port == ports->end() || !port->is_number_integer()) return std::nullopt;
    return port->get<int>();
}

json setPorts(const json& body, Store& store)
{
    if (!body.contains("ports") || !body["ports"].is_object()) throw std::invalid_argument("ports must be an object");
    for (const auto& [line, port] : body["ports"].items())
        if (!port.is_number_integer() || port.get<long long>() < 1 || port.get<long long>() > 65535)
            throw std::invalid_argument("port of " + line + " must be 1..65535");
    store.data["node"] = json{{"ports", body["ports"]}};
    return json::object();
}

std::optional<ApiError> membershipRefusal(const ApiRequest& r)
{
    if (r.userId && *r.userId >= 40041 && *r.userId <= 40045)
        return ApiError{int(*r.userId), "该线路需要会员权限，请开通会员后使用"};
    return std::nullopt;
}

ApiResult regionList(const ApiRequest& r)
{
    if (!r.query.contains("groups")) return std::unexpected(ApiError{1001, "缺少参数 groups"});
    return regions();
}

ApiResult nodeList(const ApiRequest& r)
{
    if (auto refusal = membershipRefusal(r)) return std::unexpected(*refusal);
    if (!r.body.is_object() || !r.body.contains("line_id") || !r.body["line_id"].is_string())
        return std::unexpected(ApiError{1001, "缺少参数 line_id"});
    const std::string lineId = r.body["line_id"].get<std::string>();
    for (const auto& reg : regions())
        for (const auto& l : reg["lines"])
            if (l["line_id"] == lineId) return nodes(portFor(r.store, lineId));
    return json::array();
}

ApiResult autoNodeList(const ApiRequest& r)
{
    if (auto refusal = membershipRefusal(r)) return std::unexpected(*refusal);
    return nodes();
}

std::atomic<long long> nextConnectId{9000};

ApiResult startConnect(const ApiRequest& r)
{
    if (!r.query.contains("id")) return std::unexpected(ApiError{1001, "缺少参数 id"});
    const std::string id = r.query["id"].get<std::string>();
    if (id == "0") return std::unexpected(ApiError{1002, "节点不存在"});
    return json{
        {"cipher", ""}, {"wg_key", ""}, {"host", "127.0.0.1"}, {"conn_port", 0}, {"connect_id", ++nextConnectId}};
}

ApiResult stopConnect(const ApiRequest& r)
{
    if (!r.body.is_object() || !r.body.contains("connect_id") || !r.body["connect_id"].is_string())
        return std::unexpected(ApiError{1001, "缺少参数 connect_id"});
    return json(nullptr);
}

const RouteTable::Add routes{{
    {"GET", "/api/region_list", Access::User, regionList},
    {"POST", "/api/node_list", Access::User, nodeList},
    {"GET", "/api/auto_node_list", Access::User, autoNodeList},
    {"POST", "/api/start_connect", Access::User, startConnect},
    {"POST", "/api/stop_connect", Access::User, stopConnect},
}};

const ControlTable::Add controls{{
    {"/control/node/ports", setPorts},
}};

} // namespace
} // namespace tavrel::backend
