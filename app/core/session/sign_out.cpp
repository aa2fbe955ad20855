#include "sign_out.h"

#include <QDir>

#include "app/core/session/auth_service.h"
#include "app/core/i18n/translations.h"
#include "app/core/toast/toast.h"
#include "app/core/session/auth_data_repository.h"
#include "app/core/session/pending_session_end.h"
#include "app/core/session/user_info_notifier.h"
#include "base/async/timeout.h"
#include "base/time/container_clock.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"
#include "base/files/stored_files.h"
#include "base/platform/preference_storage.h"
#include "base/preferences/preference_store.h"

namespace tavrel::auth {

namespace {

const logging::Logger& signOutLog()
{
    return logging::Logger::named("SignOut");
}

} // namespace

api::SessionEnding::Hold beginSessionEnd(const QPointer<di::Container>& container)
{
    if (!container) return {};
    return container->read(api::sessionEndingProvider)->begin();
}

QCoro::Task<TunnelAtSessionEnd> endConnectionOfSession(QPointer<di::Container> container)
{
    try {
        if (!container) co_return TunnelAtSessionEnd::stopped;
        const ConnectionEnd end = container->read(connectionEndProvider);
        if (end) co_return co_await end();
    } catch (...) {
        rethrowIfAbandoned();
        signOutLog().caught(QStringLiteral("sign-out: ending the connection failed"));
    }
    co_return TunnelAtSessionEnd::stopped;
}

std::optional<QString> logoutFailureText(const api::ResponseFailure& failure)
{
    return failure.when([](const api::ApiFailure& a) { return a.message; },
                        [](const api::DioErrorFailure&) { return QStringLiteral("网络异常"); },
                        [](const api::UnexpectedFailure&) { return QStringLiteral("退出异常"); });
}

QCoro::Task<std::optional<QString>> endSessionAtService(QPointer<di::Container> container)
{
    if (!container) co_return QStringLiteral("退出异常");
    try {
        const auto repository = container->read(authDataRepositoryProvider);
        const auto outcome = co_await repository->logout();
        if (!outcome) co_return logoutFailureText(outcome.error());
    } catch (...) {
        rethrowIfAbandoned();
        co_return QStringLiteral("退出异常");
    }
    co_return std::nullopt;
}

QCoro::Task<bool> clearLocalSession(QPointer<di::Container> container)
{
    bool removed = false;
    try {
        if (container) {
            const auto auth = container->read(authServiceProvider);
            removed = co_await auth->logout();
        }
    } catch (...) {
        rethrowIfAbandoned();
        signOutLog().caught(QStringLiteral("sign-out: clearing the stored sign-in failed"));
    }
    if (!removed) signOutLog().warning(QStringLiteral("sign-out: the saved sign-in stays in the data folder"));
    try {
        if (container) {
            const auto user = container->notifier(userInfoNotifierProvider);
            co_await user->clear();
        }
    } catch (...) {
        rethrowIfAbandoned();
        signOutLog().caught(QStringLiteral("sign-out: clearing the user record failed"));
    }
    if (!container) co_return removed;
    // The token's provider follows the login state; it is dropped first so that nothing reads
    // the old token in between.
    container->invalidate(userTokenProvider);
    container->invalidate(loginStateProvider);
    co_return removed;
}

QString savedSignInKeptText(const QString& unwritableFolder, const QString& settingsFile)
{
    if (!unwritableFolder.isEmpty() || settingsFile.isEmpty()) return kSavedSignInKeptText;
    return QStringLiteral("保存的登录信息无法删除（设置文件无法写入：%1）").arg(QDir::toNativeSeparators(settingsFile));
}

QString keptSignInText(const QPointer<di::Container>& container)
{
    QString folder;
    QString file;
    try {
        if (container) {
            if (const auto store = container->read(sharedPreferencesProvider).valueOrNull()) {
                // Tried now: the folder may have changed since start-up said what it found.
                if (!engine::canWriteIn((*store)->folder())) folder = (*store)->folder();
                if (const auto onDisk = std::dynamic_pointer_cast<platform::FilePreferenceStore>(*store))
                    file = onDisk->filePath();
            }
        }
    } catch (...) {
        rethrowIfAbandoned();
        // The folder's words stand in.
    }
    return savedSignInKeptText(folder, file);
}

SignOutReport signOutReport(const std::optional<QString>& serviceFailure, bool savedSignInRemoved,
                            const QString& keptText, const std::optional<QString>& tunnelText)
{
    QString text =
        serviceFailure ? QStringLiteral("已退出登录（离线）：") + *serviceFailure : QStringLiteral("已退出登录");
    if (!savedSignInRemoved) text += QLatin1Char('\n') + keptText;
    if (tunnelText) text += QLatin1Char('\n') + *tunnelText;
    return {text, !serviceFailure && savedSignInRemoved && !tunnelText};
}

QString tunnelStopUnconfirmedText(const QPointer<di::Container>& container)
{
    static const QString key = QStringLiteral("desktopConnectionError.stopUnconfirmed");
    try {
        if (container)
            if (const auto texts = container->read(translationsProvider)) return translationText(texts.get(), key);
    } catch (...) {
        rethrowIfAbandoned();
        // The Chinese words stand in.
    }
    return Translations()[key].value_or(key);
}

namespace {

struct TokenStore {
    std::shared_ptr<PreferenceStore> store;
    std::shared_ptr<platform::DataProtection> protection;
};

TokenStore tokenStoreOf(const QPointer<di::Container>& container)
{
    TokenStore out;
    if (!container) return out;
    if (const auto store = container->read(sharedPreferencesProvider).valueOrNull()) out.store = *store;
    out.protection = container->read(platform::dataProtectionProvider);
    return out;
}

/// Step 2: true when the settings file no longer holds the sign-in.
bool storeEndDurably(const QPointer<di::Container>& container, const QString& token, bool logout)
{
    try {
        const TokenStore t = tokenStoreOf(container);
        if (!t.store || !t.protection) return false;
        PendingSessionEnd end{token, logout, std::nullopt};
        if (token.isEmpty()) {
            // Nobody to report for: only the sign-in's leftovers leave the file.
            return t.store->apply({{QStringLiteral("auth_token"), std::nullopt},
                                   {QStringLiteral("user_id"), std::nullopt},
                                   {QStringLiteral("user_info"), std::nullopt}});
        }
        return storeSessionEndDurably(*t.store, *t.protection, end);
    } catch (...) {
        rethrowIfAbandoned();
        signOutLog().caught(QStringLiteral("sign-out: the stored sign-in could not be removed"));
    }
    return false;
}

/// Step 6: the reports went out. A stop report still owed (its connection ended too late for
/// it, and the connection left its id in the record) stays for the next start, without the
/// `login_out` that went out now.
void markReportsMade(const QPointer<di::Container>& container, const QString& token)
{
    try {
        const TokenStore t = tokenStoreOf(container);
        if (!t.store || !t.protection) return;
        const auto pending = readPendingSessionEnd(*t.store, *t.protection);
        if (!pending || pending->token != token) return;
        std::optional<PendingSessionEnd> left;
        if (pending->connectId) left = PendingSessionEnd{pending->token, false, pending->connectId};
        if (!rewritePendingSessionEnd(*t.store, *t.protection, left))
            signOutLog().warning(
                QStringLiteral("sign-out: the made reports could not be marked; the next start repeats them"));
    } catch (...) {
        rethrowIfAbandoned();
        signOutLog().caught(QStringLiteral("sign-out: marking the made reports failed"));
    }
}

QString tokenOf(const QPointer<di::Container>& container)
{
    try {
        if (container) return container->read(authServiceProvider)->getToken().value_or(QString());
    } catch (...) {
        rethrowIfAbandoned();
    }
    return {};
}

} // namespace

QCoro::Task<SessionEndOutcome> endSession(QPointer<di::Container> container, SessionEndKind kind,
                                          std::optional<Millis> pauseFirst, std::function<void()> beforeLocalEnd)
{
    SessionEndOutcome outcome;
    auto ending = beginSessionEnd(container);
    // Held in memory from here: the file may lose it now, the reports still need it.
    const QString token = tokenOf(container);
    bool durable = false;
    if (kind != SessionEndKind::accountClosed) {
        const bool logout = kind == SessionEndKind::signOut || kind == SessionEndKind::passwordChanged;
        durable = storeEndDurably(container, token, logout);
    }
    if (pauseFirst && container) {
        Clock& clock = clockOf(container);
        co_await clock.sleep(*pauseFirst);
    }
    outcome.tunnel = co_await endConnectionOfSession(container);
    switch (kind) {
    case SessionEndKind::signOut:
    case SessionEndKind::passwordChanged: outcome.serviceFailure = co_await endSessionAtService(container); break;
    case SessionEndKind::expired: break;
    case SessionEndKind::accountClosed:
        try {
            if (!container) throw std::runtime_error("container gone");
            const auto repository = container->read(authDataRepositoryProvider);
            const api::Result<api::Done> closed = co_await repository->userBan();
            if (!closed) outcome.refusal = closed.error();
        } catch (...) {
            rethrowIfAbandoned();
            outcome.refusal =
                api::ResponseFailure::unexpected(QString::fromStdString(describeError(std::current_exception())));
        }
        if (outcome.refusal) {
            // The account goes on: its sign-in was never touched.
            outcome.ended = false;
            ending.release();
            co_return outcome;
        }
        break;
    }
    if (beforeLocalEnd) beforeLocalEnd();
    const bool cleared = co_await clearLocalSession(container);
    outcome.savedSignInRemoved = durable || cleared;
    if (kind != SessionEndKind::accountClosed && !token.isEmpty()) markReportsMade(container, token);
    ending.release();
    co_return outcome;
}

QCoro::Task<> signOut(QPointer<di::Container> container)
{
    // From the confirmation on, the page beneath (still on screen until the sign-in page comes)
    // starts nothing of the account that is going away.
    Toast::loading(QStringLiteral("正在退出..."));
    const SessionEndOutcome outcome = co_await endSession(container, SessionEndKind::signOut);
    Toast::hide();
    std::optional<QString> tunnelText;
    if (outcome.tunnel == TunnelAtSessionEnd::stopUnconfirmed) tunnelText = tunnelStopUnconfirmedText(container);
    const bool removed = outcome.savedSignInRemoved;
    const SignOutReport report =
        signOutReport(outcome.serviceFailure, removed, removed ? QString() : keptSignInText(container), tunnelText);
    if (report.success) Toast::success(report.text);
    else Toast::error(report.text);
}

} // namespace tavrel::auth

namespace tavrel::api {

namespace {

/// What the user reads when the service revoked the sign-in without a text of its own.
constexpr const char* kSignInExpiredMessage = "登录已失效，请重新登录";

} // namespace

// A user who was signed in hears why they land on the sign-in page, once: the API client lets
// one such sign-out run in any quiet period, and the answers after it find nobody signed in.
const di::Provider<SignOutAfterExpiry> signOutAfterExpiryProvider("signOutAfterExpiryProvider", [](di::Ref& ref) {
    QPointer<di::Container> container(&ref.container());
    return SignOutAfterExpiry([container](QString message) -> QCoro::Task<> {
        bool wasSignedIn = false;
        try {
            if (container) wasSignedIn = container->read(authServiceProvider)->isLoggedIn();
        } catch (...) {
            rethrowIfAbandoned();
            // The sign-out below runs all the same; only the toast is left out.
        }
        // The stop report goes with the refused token all the same: it names the account whose
        // connection ended, and an answer that refuses it again finds this sign-out under way.
        const auth::SessionEndOutcome outcome = co_await auth::endSession(container, auth::SessionEndKind::expired);
        const bool removed = outcome.savedSignInRemoved;
        if (!wasSignedIn) co_return;
        QString text = message.trimmed().isEmpty() ? QString::fromUtf8(kSignInExpiredMessage) : message;
        if (!removed) text += QLatin1Char('\n') + auth::keptSignInText(container);
        Toast::error(text);
    });
});

} // namespace tavrel::api
