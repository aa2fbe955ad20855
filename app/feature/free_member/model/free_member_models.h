#pragma once

#include <QString>

#include "base/json/json_reader.h"

namespace tavrel::free_member {

/// Whether the signed-in account may claim the gift, and how many minutes it holds.
struct FreeMemberClaimStatus {
    bool canClaim = false;
    int durationMinutes = 0;
    bool operator==(const FreeMemberClaimStatus&) const = default;
    static FreeMemberClaimStatus fromJson(const json::Reader& r);
    json::Json toJson() const;
    /// "FreeMemberClaimStatus(canClaim: …, durationMinutes: …)".
    QString toString() const;
};

/// The service's answer to a claim; only `claimed` decides anything.
struct FreeMemberClaimResult {
    bool claimed = false;
    int durationMinutes = 0;
    qint64 expireAt = 0;
    bool operator==(const FreeMemberClaimResult&) const = default;
    static FreeMemberClaimResult fromJson(const json::Reader& r);
    json::Json toJson() const;
    /// "FreeMemberClaimResult(claimed: …, durationMinutes: …, expireAt: …)".
    QString toString() const;
};

} // namespace tavrel::free_member
