#pragma once

#include <QString>

#include "app/core/api/response_model.h"

namespace tavrel::auth {

/// What an account page tells after its own prefix: "未知错误", "网络请求失败" or the service's
/// message, by the failure's kind.
QString failureReason(const api::ResponseFailure& failure);

} // namespace tavrel::auth
