#pragma once

#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/api/signed_in_session.h"
#include "base/di/container.h"
#include "app/core/preferences/app_constants.h"
#include "base/preferences/preferences_entry.h"
#include "app/core/session/user_info.h"

namespace tavrel {

/// The sign-in store over preferences: the sealed access token, the user id and the stored
/// user record. Signed in means token and user id both present and not empty.
class AuthService {
public:
    using TokenNotifier = PreferencesNotifier<std::optional<QString>, QString>;
    using UserIdNotifier = PreferencesNotifier<std::optional<QString>>;
    using UserRecordNotifier = PreferencesNotifier<std::optional<UserInfo>, QString>;

    /// `auth_token`: sealed with the per-user data protection, Base64 text in the store.
    static const TokenNotifier::Provider accessToken;
    /// `user_id`.
    static const UserIdNotifier::Provider userId;
    /// `user_info`: the JSON text of the record, an empty text for none.
    static const UserRecordNotifier::Provider localUserInfoProvider;

    explicit AuthService(di::Container& container) : m_container(&container) { }

    /// The current access token, if any.
    std::optional<QString> getToken() const;
    /// The current access token, watched: the provider building with `ref` is rebuilt when it changes.
    std::optional<QString> getToken(di::Ref& ref) const { return ref.watch(accessToken); }
    /// The current user id, if any.
    std::optional<QString> getUserId() const;
    /// The current user id, watched through `ref`.
    std::optional<QString> getUserId(di::Ref& ref) const { return ref.watch(userId); }
    /// True when both the token and the user id are present and not empty.
    bool isLoggedIn() const;
    /// Stores `user` as the local user record.
    QCoro::Task<> saveUser(UserInfo user);
    /// Parses `jsonText` as a user record and stores it; a bad text changes nothing.
    QCoro::Task<> updateUserInfo(QString jsonText);
    /// Signs out: resets the token, then the user id, then the user record, one after another.
    /// They end in memory in any case; true when the store no longer holds them either.
    QCoro::Task<bool> logout();

    /// The token as log lines may show it: never more than its first and last characters.
    static QString maskToken(const std::optional<QString>& token);

private:
    QPointer<di::Container> m_container;
};

/// The sign-in store of the container.
extern const di::Provider<std::shared_ptr<AuthService>> authServiceProvider;
/// True exactly when the stored token and user id are both non-empty; released when unwatched.
extern const di::Provider<bool> loginStateProvider;
/// The stored token while signed in; absent otherwise.
extern const di::Provider<std::optional<QString>> userTokenProvider;

} // namespace tavrel
