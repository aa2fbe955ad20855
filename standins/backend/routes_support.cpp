// Messages and support paths: the unread announcement count, the home notice and the version
// check. Their answers are sample data that tests change through the control interface:
//   POST /control/support/update  {"preset": "none" | "available" | "forced"} or the exact
//                                 update_version data object to answer from now on
//   POST /control/support/notice  {"notice": {…} or null}
//   POST /control/support/unread  {"count": n} (any JSON value, for wrong-kind tests): fixes the
//                                 unread count of routes_bulletin.cpp until the next read mark
// The customer-service address (/api/redirect/customer-service) is served by the generic
// redirect to the page host's /pages/customer-service, query carried over.
#include "route.h"

#include <stdexcept>

namespace tavrel::backend {
namespace {

json updatePreset(const std::string& preset)
{
    if (preset == "none")
        return json{{"has_update", false},
                    {"force_update", false},
                    {"latest_version", ""},
                    {"download_url", ""},
                    {"update_info", nullptr}};
    const bool forced = preset == "forced";
    if (!forced && preset != "available") throw std::invalid_argument("preset must be none, available or forced");
    return json{{"has_update", true},
                {"force_update", forced},
                {"latest_version", "9.9.0"},
                {"download_url", "https://download.tavrel.test/Tavrel-Setup-9.9.0.exe"},
                {"update_info",
                 {{"title", "<p>Tavrel <b>9.9.0</b> 已发布</p>"},
                  {"content_html", "<ul><li>连接更稳定</li><li>修复已知问题</li></ul>"}}}};
}

json sampleNotice()
{
    return json{{"id", 1},
                {"title", "服务升级公告"},
                {"content_html", "<p>本周六 02:00-04:00 进行服务升级，期间连接可能短暂中断。</p>"},
                {"h5_url", "https://www.tavrel.test/notice/1"},
                {"start_time", "2026-01-01 00:00:00"},
                {"end_time", "2030-01-01 00:00:00"}};
}

json& supportData(Store& store)
{
    json& d = store.data["support"];
    if (!d.is_object()) d = json{{"update", updatePreset("none")}, {"notice", sampleNotice()}};
    return d;
}

ApiResult homeNotice(const ApiRequest& r)
{
    return supportData(r.store)["notice"];
}

ApiResult updateVersion(const ApiRequest& r)
{
    if (!r.body.is_object() || !r.body.contains("version") || !r.body["version"].is_string()
        || r.body["version"].get<std::string>().empty())
        return std::unexpected(ApiError{1001, "缺少版本号"});
    return supportData(r.store)["update"];
}

json setUpdate(const json& body, Store& store)
{
    json& d = supportData(store);
    if (body.contains("preset")) {
        if (!body["preset"].is_string()) throw std::invalid_argument("preset must be a text");
        d["update"] = updatePreset(body["preset"].get<std::string>());
    } else {
        d["update"] = body;
    }
    return json{{"update", d["update"]}};
}

json setNotice(const json& body, Store& store)
{
    if (!body.contains("notice")) throw std::invalid_argument("notice is required (an object or null)");
    supportData(store)["notice"] = body["notice"];
    return json::object();
}

json setUnread(const json& body, Store& store)
{
    // Any JSON value goes, so tests can send the client a count of the wrong kind.
    if (!body.contains("count")) throw std::invalid_argument("count is required");
    supportData(store)["unread"] = body["count"];
    return json::object();
}

const RouteTable::Add routes{{
    {"GET", "/api/home_notice", Access::User, homeNotice},
    {"POST", "/api/update_version", Access::Signed, updateVersion},
}};

const ControlTable::Add controls{{
    {"/control/support/update", setUpdate},
    {"/control/support/notice", setNotice},
    {"/control/support/unread", setUnread},
}};

} // namespace
} // namespace tavrel::backend
