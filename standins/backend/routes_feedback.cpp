// Feedback: what users sent and the service's replies, kept in the store:
//   store.data["feedback"] = {"next_id": n, "items": [item, …]}   (oldest first)
// An item is {"id", "user_id", "type", "content", "img_url", "reply", "created_at",
// "updated_at", "replied_at"}; times are UTC with a zone ("2026-12-15T08:30:00Z"), and
// "replied_at" is null until a reply. The list answers the user's own items, newest first.
//   POST /control/feedback/reply  {"id": n, "reply": "text"}  replies to item n now
//   POST /control/feedback/items  {"items": [...]}  replaces every item (any JSON value, for
//                                 wrong-kind tests); the list answers them as they stand
#include "route.h"

#include <QDateTime>

#include <stdexcept>

namespace tavrel::backend {
namespace {

json& feedbackData(Store& store)
{
    json& d = store.data["feedback"];
    if (!d.is_object()) d = json{{"next_id", 1}, {"items", json::array()}};
    if (!d["next_id"].is_number_integer()) d["next_id"] = 1;
    if (!d["items"].is_array()) d["items"] = json::array();
    return d;
}

std::string utcNow()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString();
}

ApiResult commit(const ApiRequest& r)
{
    if (!r.body.is_object() || !r.body.contains("type") || !r.body["type"].is_number_integer())
        return std::unexpected(ApiError{1001, "缺少反馈类型"});
    const qint64 type = r.body["type"].get<qint64>();
    if (type < 1 || type > 4) return std::unexpected(ApiError{1001, "反馈类型无效"});
    if (!r.body.contains("content") || !r.body["content"].is_string() || r.body["content"].get<std::string>().empty())
        return std::unexpected(ApiError{1001, "反馈内容不能为空"});
    json& d = feedbackData(r.store);
    const qint64 id = d["next_id"].get<qint64>();
    d["next_id"] = id + 1;
    const std::string now = utcNow();
    d["items"].push_back(json{{"id", id},
                              {"user_id", *r.userId},
                              {"type", type},
                              {"content", r.body["content"]},
                              {"img_url", ""},
                              {"reply", ""},
                              {"created_at", now},
                              {"updated_at", now},
                              {"replied_at", nullptr}});
    return nullptr;
}

ApiResult list(const ApiRequest& r)
{
    json out = json::array();
    const json& items = feedbackData(r.store)["items"];
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        // Items a test put in as they stand; the user's own ones otherwise.
        const bool own = !it->is_object() || !it->contains("user_id") || (*it)["user_id"] == *r.userId;
        if (own) out.push_back(*it);
    }
    return out;
}

json reply(const json& body, Store& store)
{
    if (!body.contains("id") || !body["id"].is_number_integer())
        throw std::invalid_argument("id (an integer) is required");
    if (!body.contains("reply") || !body["reply"].is_string())
        throw std::invalid_argument("reply (a text) is required");
    for (json& item : feedbackData(store)["items"]) {
        if (!item.is_object() || item.value("id", json()) != body["id"]) continue;
        const std::string now = utcNow();
        item["reply"] = body["reply"];
        item["replied_at"] = now;
        item["updated_at"] = now;
        return json{{"item", item}};
    }
    throw std::invalid_argument("no feedback with that id");
}

json setItems(const json& body, Store& store)
{
    if (!body.contains("items")) throw std::invalid_argument("items is required");
    feedbackData(store)["items"] = body["items"];
    return json::object();
}

const RouteTable::Add routes{{
    {"POST", "/api/feedback_commit", Access::User, commit},
    {"GET", "/api/feedback_list", Access::User, list},
}};

const ControlTable::Add controls{{
    {"/control/feedback/reply", reply},
    {"/control/feedback/items", setItems},
}};

} // namespace
} // namespace tavrel::backend
