#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/di/container.h"
#include "app/core/preferences/user_info.h"

namespace tavrel {

/// The signed-in user's record. Starts from the stored record; the account feature adds
/// loading it from the service.
class UserInfoNotifier : public di::AsyncNotifier<std::optional<UserInfo>> {
public:
    explicit UserInfoNotifier(di::Container& container) : m_container(&container) {}

    /// Resets the stored `user_info` and sets the state to no record.
    QCoro::Task<> clear();

protected:
    QCoro::Task<std::optional<UserInfo>> build() override;

private:
    QPointer<di::Container> m_container;
};

/// Released when nobody watches it.
extern const di::AsyncNotifierProvider<UserInfoNotifier> userInfoNotifierProvider;

} // namespace tavrel
