#pragma once

#include <QPointer>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/api/response_model.h"
#include "base/di/container.h"

namespace tavrel::auth {

/// What the user is told about the service's side of a logout: none for success, else
/// "退出异常", "网络异常" or the service's message.
std::optional<QString> logoutFailureText(const api::ResponseFailure& failure);

/// Asks the service to end the sign-in (which clears the stored one on success); answers the
/// failure text, none when the service confirmed it. Never throws.
QCoro::Task<std::optional<QString>> endSessionAtService(QPointer<di::Container> container);

/// Ends the session on this device whatever the service said: the stored token, user id and
/// record, the current user, then the token's and the login state's providers, which sends the
/// router to "/auth". The one local sign-out: the user's own (signOut) and the one after an
/// expired sign-in (api::signOutAfterExpiryProvider) both run it. A failing step is logged and
/// the next ones still run; the session ends in memory even when the data folder cannot be
/// written. True when the stored sign-in is gone from the folder too.
QCoro::Task<bool> clearLocalSession(QPointer<di::Container> container);

/// Said after a sign-out whose saved sign-in the data folder would not give up.
inline const QString kSavedSignInKeptText = QStringLiteral("保存的登录信息无法从数据文件夹中删除（文件夹无法写入）");

/// The last toast of a sign-out: its text, and whether it is a success toast.
struct SignOutReport {
    QString text;
    bool success = false;
    bool operator==(const SignOutReport&) const = default;
};
/// "已退出登录", or "已退出登录（离线）：" with the service's failure; the saved sign-in that
/// stayed in the folder is named on a line of its own.
SignOutReport signOutReport(const std::optional<QString>& serviceFailure, bool savedSignInRemoved);

/// The whole sign-out the drawer and the settings page run after their confirmation: the
/// loading toast, the service call, the local session, and "已退出登录" or
/// "已退出登录（离线）：" with the reason. Uses the container only, so it runs to its end also
/// when the page that started it is gone.
QCoro::Task<> signOut(QPointer<di::Container> container);

} // namespace tavrel::auth
