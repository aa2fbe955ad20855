#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/api/response_model.h"
#include "app/core/api/signed_in_session.h"
#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::auth {

/// What became of the tunnel when the session's connection ended.
enum class TunnelAtSessionEnd {
    /// Stopped, or there was none.
    stopped,
    /// The engine stopped but the helper did not confirm the tunnel's stop: it may still run.
    stopUnconfirmed,
};

/// How long a session's end waits for its connection to end, as long as a quit waits for its
/// stop: an engine stop that never returns leaves the tunnel as it is, and says so.
inline constexpr Millis kSessionConnectionEndLimit{12000};

/// Ends the VPN connection made in the session that is ending, as a disconnect does, and
/// returns once the service has heard the stop under the account that made it. Declared here,
/// defined by the VPN connection (app/core/vpn/), which sits above the session.
using ConnectionEnd = std::function<QCoro::Task<TunnelAtSessionEnd>()>;
extern const di::Provider<ConnectionEnd> connectionEndProvider;

/// The session begins to end: from now until the hold goes, nothing signed with its token
/// starts (no connection, no request but the reports of its end). Every way a session ends
/// takes one before its first step and lets go once the stored sign-in is cleared, or when
/// the ending is called off.
api::SessionEnding::Hold beginSessionEnd(const QPointer<di::Container>& container);

/// The first step of every way a session ends (the user's sign-out, an expired sign-in, the
/// account's closing, the sign-out after a new password): the connection made under the
/// account ends while its token still signs the stop report, and no tunnel is left up for the
/// next account to find. Never throws; a connection that would not stop is logged and the
/// session ends all the same. The engine's stop is waited for at most
/// kSessionConnectionEndLimit: past it the tunnel may still run (stopUnconfirmed).
QCoro::Task<TunnelAtSessionEnd> endConnectionOfSession(QPointer<di::Container> container);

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

/// What kept the saved sign-in, in the words of the toast: the data folder that cannot be
/// written, or else the settings file of a folder that can be (another owner, an immutable
/// file), named; the folder's text where neither is known.
QString savedSignInKeptText(const QString& unwritableFolder, const QString& settingsFile);
/// The same for this run's settings store, its folder tried now.
QString keptSignInText(const QPointer<di::Container>& container);

/// The last toast of a sign-out: its text, and whether it is a success toast.
struct SignOutReport {
    QString text;
    bool success = false;
    bool operator==(const SignOutReport&) const = default;
};
/// "已退出登录", or "已退出登录（离线）：" with the service's failure; the saved sign-in that
/// stayed in the folder is named on a line of its own, and so is a tunnel the helper did not
/// confirm stopped (`tunnelText`, the words of a disconnect that was not confirmed).
SignOutReport signOutReport(const std::optional<QString>& serviceFailure, bool savedSignInRemoved,
                            const QString& keptText = kSavedSignInKeptText,
                            const std::optional<QString>& tunnelText = std::nullopt);

/// The words a disconnect the helper did not confirm shows, in the current language.
QString tunnelStopUnconfirmedText(const QPointer<di::Container>& container);

/// The ways a session ends; each runs endSession.
enum class SessionEndKind {
    /// The user's sign-out, from the drawer or the settings page: `login_out` is sent.
    signOut,
    /// The sign-out after a new password: `login_out` is sent.
    passwordChanged,
    /// The service answered that the sign-in expired: nothing but the stop report is sent.
    expired,
    /// The account's closing: `revoke_account` is sent, and a refusal calls the ending off.
    accountClosed,
};

/// What endSession did.
struct SessionEndOutcome {
    /// Whether the session ended; false only for a closing the service refused.
    bool ended = true;
    /// What became of the tunnel.
    TunnelAtSessionEnd tunnel = TunnelAtSessionEnd::stopped;
    /// For a sign-out: the text of the service's failure to take `login_out`, none when it did.
    std::optional<QString> serviceFailure;
    /// For a closing: why the service refused it.
    std::optional<api::ResponseFailure> refusal;
    /// Whether the stored sign-in is gone from the settings file.
    bool savedSignInRemoved = true;
};

/// The one sequence every way a session ends runs, so that their steps cannot differ:
/// 1. the session-ending hold (nothing new is signed with the token from here);
/// 2. except for a closing, the durable step: one write of the settings file removes the
///    stored sign-in and keeps the reports still owed (PendingSessionEnd), before anything
///    waits; the token stays in memory for the reports below;
/// 3. `pauseFirst`, when given (the words of a changed password stay readable);
/// 4. the connection's end and its stop report, signed by the ending account;
/// 5. `login_out`, or `revoke_account` for a closing (whose refusal ends the sequence here,
///    the hold let go and the sign-in kept);
/// 6. the session ends in memory (the router goes to "/auth"), the owed reports are marked
///    made and the hold goes.
/// A run that ends inside it leaves the owed reports to the next start (finishPendingSessionEnd).
/// Uses the container only: it runs to its end also when the page that started it is gone.
/// `beforeLocalEnd`, when given, is called just before step 6 (a page sees itself still there).
QCoro::Task<SessionEndOutcome> endSession(QPointer<di::Container> container, SessionEndKind kind,
                                          std::optional<Millis> pauseFirst = std::nullopt,
                                          std::function<void()> beforeLocalEnd = {});

/// The whole sign-out the drawer and the settings page run after their confirmation: the
/// loading toast, the service call, the local session, and "已退出登录" or
/// "已退出登录（离线）：" with the reason. Uses the container only, so it runs to its end also
/// when the page that started it is gone.
QCoro::Task<> signOut(QPointer<di::Container> container);

} // namespace tavrel::auth
