#include "free_member_models.h"

#include <algorithm>

#include "app/core/node/node_models.h"

namespace tavrel::free_member {

namespace {

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Minutes beyond the int range are nonsense from the service; they saturate rather than wrap.
int minutes(const json::Reader& r)
{
    const qint64 n = node::readTruncatedInteger(r, "duration_minutes");
    return int(std::clamp<qint64>(n, INT32_MIN, INT32_MAX));
}

} // namespace

FreeMemberClaimStatus FreeMemberClaimStatus::fromJson(const json::Reader& r)
{
    return FreeMemberClaimStatus{r.get<bool>("can_claim", false), minutes(r)};
}

json::Json FreeMemberClaimStatus::toJson() const
{
    json::Json j = json::Json::object();
    j["can_claim"] = canClaim;
    j["duration_minutes"] = durationMinutes;
    return j;
}

QString FreeMemberClaimStatus::toString() const
{
    return QStringLiteral("FreeMemberClaimStatus(canClaim: %1, durationMinutes: %2)")
        .arg(boolText(canClaim))
        .arg(durationMinutes);
}

FreeMemberClaimResult FreeMemberClaimResult::fromJson(const json::Reader& r)
{
    return FreeMemberClaimResult{r.get<bool>("claimed", false), minutes(r), node::readTruncatedInteger(r, "expire_at")};
}

json::Json FreeMemberClaimResult::toJson() const
{
    json::Json j = json::Json::object();
    j["claimed"] = claimed;
    j["duration_minutes"] = durationMinutes;
    j["expire_at"] = expireAt;
    return j;
}

QString FreeMemberClaimResult::toString() const
{
    return QStringLiteral("FreeMemberClaimResult(claimed: %1, durationMinutes: %2, expireAt: %3)")
        .arg(boolText(claimed))
        .arg(durationMinutes)
        .arg(expireAt);
}

} // namespace tavrel::free_member
