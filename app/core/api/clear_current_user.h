#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

namespace tavrel::api {

/// Drops the signed-in user's record (the stored `user_info` and the record on screen); the
/// sign-out after an expired token runs it last.
using ClearCurrentUser = std::function<QCoro::Task<>()>;
/// Defined beside the current-user notifier (app/core/session/user_info_notifier.cpp).
extern const di::Provider<ClearCurrentUser> clearCurrentUserProvider;

} // namespace tavrel::api
