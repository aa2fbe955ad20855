#pragma once

#include <QPointer>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "app/core/session/user_info.h"

namespace tavrel {

/// The signed-in user's record: loaded from the service whenever the session starts or a
/// screen asks, with the stored `user_info` as the fallback when the service fails.
class UserInfoNotifier : public di::AsyncNotifier<std::optional<UserInfo>> {
public:
    /// `loggedIn` is the login state this build watched.
    UserInfoNotifier(di::Container& container, bool loggedIn) : m_container(&container), m_loggedIn(loggedIn) { }

    /// Shows loading, loads again from the service and shows the outcome.
    QCoro::Task<> refresh();
    /// Resets the stored `user_info` and sets the state to no record.
    QCoro::Task<> clear();

    /// The server load: the service's record, none when signed out or the token expired,
    /// otherwise the stored record when the service fails. Never throws.
    static QCoro::Task<std::optional<UserInfo>> loadFromServer(QPointer<di::Container> container);

protected:
    QCoro::Task<std::optional<UserInfo>> build() override;

private:
    QPointer<di::Container> m_container;
    bool m_loggedIn = false;
};

/// Released when nobody watches it; rebuilt when the login state changes.
extern const di::AsyncNotifierProvider<UserInfoNotifier> userInfoNotifierProvider;

} // namespace tavrel
