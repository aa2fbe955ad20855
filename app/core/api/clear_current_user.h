#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

namespace tavrel::api {

/// Drops the signed-in user's record (the stored `user_info` and the record on screen); the
/// sign-out after an expired token runs it last.
using ClearCurrentUser = std::function<QCoro::Task<>()>;
/// Defined by the account feature, which holds the record and lives above the API client.
extern const di::Provider<ClearCurrentUser> clearCurrentUserProvider;

} // namespace tavrel::api
