// Announcements: the list, the read marks and the unread count that follows them. Read marks
// are kept per user in the store, so the drawer's badge goes down once the list was shown:
//   store.data["bulletin"] = {"items": [announcement, …], "read": {"<uid>": [id, …]}}
// The unread count is the number of listed announcements (id > 0) the user has not marked,
// unless a test fixed it through POST /control/support/unread; the next read mark drops such
// a fixed count again.
//   POST /control/bulletin/items  {"items": [...]}  the list answered from now on (any JSON
//                                 value, so wrong kinds can be sent); read marks stay
#include "route.h"

#include <set>
#include <stdexcept>

namespace tavrel::backend {
namespace {

json sampleBulletins()
{
    return json::array({
        json{{"id", 2},
             {"title", "新增东京高速线路"},
             {"content", "东京 03、04 两条线路已上线，会员可在地区列表中选择。"},
             {"publish_time", "2026-12-10 09:00:00"}},
        json{{"id", 1},
             {"title", "服务升级公告"},
             {"content", "本周六 02:00-04:00 进行服务升级，期间连接可能短暂中断。"},
             {"publish_time", "2026-12-01 18:30:00"}},
    });
}

json& bulletinData(Store& store)
{
    json& d = store.data["bulletin"];
    if (!d.is_object()) d = json{{"items", sampleBulletins()}, {"read", json::object()}};
    if (!d["read"].is_object()) d["read"] = json::object();
    return d;
}

std::set<qint64> readBy(Store& store, qint64 uid)
{
    std::set<qint64> out;
    const json& marks = bulletinData(store)["read"];
    const auto it = marks.find(std::to_string(uid));
    if (it != marks.end() && it->is_array())
        for (const json& id : *it)
            if (id.is_number_integer()) out.insert(id.get<qint64>());
    return out;
}

ApiResult list(const ApiRequest& r)
{
    return bulletinData(r.store)["items"];
}

ApiResult markRead(const ApiRequest& r)
{
    if (!r.body.is_object() || !r.body.contains("bulletin_ids") || !r.body["bulletin_ids"].is_array())
        return std::unexpected(ApiError{1001, "缺少公告编号"});
    std::set<qint64> read = readBy(r.store, *r.userId);
    for (const json& id : r.body["bulletin_ids"]) {
        if (!id.is_number_integer() || id.get<qint64>() <= 0) return std::unexpected(ApiError{1001, "公告编号无效"});
        read.insert(id.get<qint64>());
    }
    json ids = json::array();
    for (const qint64 id : read) ids.push_back(id);
    bulletinData(r.store)["read"][std::to_string(*r.userId)] = ids;
    // A count a test fixed gives way to the one the marks give.
    json& support = r.store.data["support"];
    if (support.is_object()) support.erase("unread");
    return nullptr;
}

ApiResult unreadCount(const ApiRequest& r)
{
    const json& support = r.store.data["support"];
    if (support.is_object() && support.contains("unread")) return json{{"unread_count", support["unread"]}};
    const std::set<qint64> read = readBy(r.store, *r.userId);
    int unread = 0;
    const json& items = bulletinData(r.store)["items"];
    if (items.is_array())
        for (const json& item : items)
            if (item.is_object() && item.contains("id") && item["id"].is_number_integer()
                && item["id"].get<qint64>() > 0 && !read.contains(item["id"].get<qint64>()))
                ++unread;
    return json{{"unread_count", unread}};
}

json setItems(const json& body, Store& store)
{
    if (!body.contains("items")) throw std::invalid_argument("items is required");
    bulletinData(store)["items"] = body["items"];
    return json::object();
}

const RouteTable::Add routes{{
    {"GET", "/api/bulletin_list", Access::User, list},
    {"POST", "/api/bulletin_read", Access::User, markRead},
    {"GET", "/api/bulletin_unread_count", Access::User, unreadCount},
}};

const ControlTable::Add controls{{
    {"/control/bulletin/items", setItems},
}};

} // namespace
} // namespace tavrel::backend
