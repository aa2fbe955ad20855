#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/platform/data_protection.h"
#include "base/preferences/preference_store.h"

namespace tavrel::auth {

/// A session end whose reports to the service are still owed: kept in the settings file from
/// the moment the end is decided until they went out, so a run that ends before them (a
/// quit, a crash, a kill, power loss) leaves them to the next start, which sends them with
/// the ended account's token and with nothing else.
struct PendingSessionEnd {
    /// The ended account's token, which signs the reports.
    QString token;
    /// Whether `login_out` is owed (not after an expired sign-in, which the service ended).
    bool logout = false;
    /// The connection whose stop report is owed, when one is.
    std::optional<QString> connectId;
    bool operator==(const PendingSessionEnd&) const = default;
};

/// The settings key of the record. Its value is sealed as the token itself is.
inline constexpr const char* kPendingSessionEndKey = "session_ending";
/// Where a record that does not unseal or read is kept aside.
inline constexpr const char* kUnreadablePendingSessionEndKey = "session_ending_unreadable";

/// The record's JSON before sealing, and back: none when the text is not a record with a token.
std::string pendingSessionEndJson(const PendingSessionEnd& end);
std::optional<PendingSessionEnd> pendingSessionEndFromJson(std::string_view text);

/// The record's stored text: Base64 of its JSON sealed by `protection`; raises when it cannot seal.
QString pendingSessionEndText(const PendingSessionEnd& end, platform::DataProtection& protection);
/// The record back from its stored text; none when it does not unseal or is not a record.
std::optional<PendingSessionEnd> pendingSessionEndFromText(const QString& text, platform::DataProtection& protection);

/// The record in `store`, if any. One that cannot be read is kept aside, removed and logged by
/// its key only: its reports are lost, and nothing is sent with whatever it holds.
std::optional<PendingSessionEnd> readPendingSessionEnd(PreferenceStore& store, platform::DataProtection& protection);

/// The durable step of a session end: in one write of the settings file, the record is stored
/// and the stored sign-in (token, user id, user record) leaves it. False when the file kept
/// neither (it cannot be written): the sign-in then stays for the next start.
bool storeSessionEndDurably(PreferenceStore& store, platform::DataProtection& protection, const PendingSessionEnd& end);
/// Replaces the stored record by `end` (none removes it); true when the store kept the change.
bool rewritePendingSessionEnd(PreferenceStore& store, platform::DataProtection& protection,
                              const std::optional<PendingSessionEnd>& end);

} // namespace tavrel::auth
