// Campaign paths: the free-membership offer and claim, the invitation and the product
// configuration. The 30-minute gift is for users without a membership: each may claim it once;
// a second claim, or a claim by a user with an active membership (a permanent platinum member
// among them), is refused with "claimed": false, and the status then says there is nothing to
// claim. A claim grants the user 30 minutes of gold membership, which the user record then lists.
#include "account.h"
#include "route.h"

#include <QDateTime>

namespace tavrel::backend {
namespace {

constexpr int kGiftMinutes = 30;
constexpr int kGiftGroup = 100;

json& campaignData(Store& store)
{
    json& d = store.data["campaign"];
    if (!d.is_object()) d = json{{"claimed", json::object()}};
    return d;
}

bool hasClaimed(Store& store, qint64 uid)
{
    return campaignData(store)["claimed"].contains(std::to_string(uid));
}

bool isMember(Store& store, qint64 uid)
{
    const json info = account::userRecord(store, uid).value("info", json::array());
    return std::any_of(info.begin(), info.end(), [](const json& e) { return e.value("is_active", 0) == 1; });
}

bool canClaim(Store& store, qint64 uid)
{
    return !hasClaimed(store, uid) && !isMember(store, uid);
}

ApiResult claimStatus(const ApiRequest& r)
{
    const bool can = canClaim(r.store, *r.userId);
    return json{{"can_claim", can}, {"duration_minutes", can ? kGiftMinutes : 0}};
}

ApiResult claim(const ApiRequest& r)
{
    if (!canClaim(r.store, *r.userId)) return json{{"claimed", false}, {"duration_minutes", 0}, {"expire_at", 0}};
    const qint64 expireAt =
        grantMembership(r.store, *r.userId, kGiftGroup, kGiftMinutes * 60, QDateTime::currentSecsSinceEpoch());
    campaignData(r.store)["claimed"][std::to_string(*r.userId)] = expireAt;
    return json{{"claimed", true}, {"duration_minutes", kGiftMinutes}, {"expire_at", expireAt}};
}

ApiResult inviteInfo(const ApiRequest& r)
{
    const std::string code = "INV" + std::to_string(*r.userId);
    const std::string url = "https://www.tavrel.test/invite?code=" + code;
    return json{{"url", url},
                {"rule", "好友通过链接绑定后，双方各得 3 天会员"},
                {"max_num_forever", 10},
                {"invite_code", code},
                {"bind_code", ""},
                {"invite_total", 0},
                {"share_text", "我在用 Tavrel，邀请你一起体验，绑定邀请码 " + code + " 双方都有会员奖励"}};
}

ApiResult productConfig(const ApiRequest&)
{
    return json{{"customer_email", "support@tavrel.test"},
                {"company_email", "business@tavrel.test"},
                {"official_address", "https://www.tavrel.test/"}};
}

const RouteTable::Add routes{{
    {"GET", "/api/free_member_claim_status", Access::User, claimStatus},
    {"POST", "/api/free_member_claim", Access::User, claim},
    {"GET", "/api/invite_info", Access::User, inviteInfo},
    {"GET", "/api/product_config", Access::Signed, productConfig},
}};

} // namespace
} // namespace tavrel::backend
