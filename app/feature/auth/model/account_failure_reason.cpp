#include "account_failure_reason.h"

namespace tavrel::auth {

QString failureReason(const api::ResponseFailure& failure)
{
    return failure.when([](const api::ApiFailure& a) { return a.message; },
                        [](const api::DioErrorFailure&) { return QStringLiteral("网络请求失败"); },
                        [](const api::UnexpectedFailure&) { return QStringLiteral("未知错误"); });
}

} // namespace tavrel::auth
