#pragma once

// The accounts the stand-in keeps in its store, shared by the account routes files.
//
// store.data["account"] = {
//   "users":   {"<uid>": {"uid", "tel", "email", "pwd", "guest", "closed", "invite_code",
//                         "total_recharge", "info" (sample memberships)}},
//   "guests":  {"<device key>": uid},     one guest per device until it is bound or closed
//   "codes":   {"<account text>": "2468"},
//   "devices": {"<uid>": [{"id", "device_name", "platform", "last_seen_at", "device_key", "report"}]},
//   "nextUser": 2001, "nextGuest": 5001, "nextDevice": 1 }

#include "route.h"

namespace tavrel::backend::account {

/// The code `send_code` stores: four digits, so it fits every page's input rule.
inline constexpr const char* kCode = "2468";

/// The account section, made with the two sample accounts when missing.
json& data(Store& store);
/// The section as the stand-in starts: the samples, no guest, code, device or created account.
json fresh();

/// The stored user of `uid`, or null when the store has none (e.g. a token from /control/token).
json* user(Store& store, qint64 uid);
/// The user whose phone or e-mail is `account`, closed ones included; null when none.
json* byAccount(Store& store, const std::string& account);
/// "@" makes an account text an e-mail address; anything else is a phone number.
inline bool isEmail(const std::string& account)
{
    return account.find('@') != std::string::npos;
}

/// A text member of a JSON object body; empty when absent or of another type.
std::string text(const json& body, const char* key);

/// Whether `code` is the code sent to `account`. `use` then spends it.
bool codeMatches(Store& store, const std::string& account, const std::string& code);
void spendCode(Store& store, const std::string& account);

/// The user record the client reads (`uid`, `invite_code`, `tel`, `email`, `total_recharge`,
/// `info`, `today_checkin_bonus`, `is_guest`).
json userRecord(Store& store, qint64 uid);
/// The sign-in answer {token, user}, the token issued for the caller's device.
json loginAnswer(Store& store, qint64 uid, const std::string& deviceKey);

/// Drops the guest-of-device entries that point at `uid` (bound or closed, it is no guest now).
void forgetGuest(Store& store, qint64 uid);

} // namespace tavrel::backend::account
