#include "auth_data_repository.h"

#include "base/async/async_value.h"
#include "base/logging/logger.h"
#include "app/core/session/auth_service.h"
#include "base/async/latch.h"

namespace tavrel::auth {

namespace {

// Saves the session when the sign-in succeeded; a failure passes through untouched.
QCoro::Task<api::Result<LoginResponse>> saveIfOk(QPointer<di::Container> container,
                                                 QCoro::Task<api::Result<LoginResponse>> call)
{
    auto r = co_await std::move(call);
    if (!r) co_return std::unexpected(r.error());
    co_return co_await AuthDataRepository::saveLoginResponse(container, std::move(*r));
}

} // namespace

QCoro::Task<api::Result<LoginResponse>> AuthDataRepository::saveLoginResponse(QPointer<di::Container> container,
                                                                              LoginResponse response)
{
    // The service has signed the user in: the session holds for this run even where the
    // settings file cannot be written (the store's failed save tells the user it will not
    // outlast a restart). Dropping it would leave a sign-in that says 登录成功 and goes nowhere.
    try {
        if (!container) throw std::runtime_error("container gone");
        co_await container->notifier(AuthService::accessToken)->hold(response.token);
        if (response.info) {
            if (!container) throw std::runtime_error("container gone");
            co_await container->notifier(AuthService::userId)->hold(response.info->uid.value_or(QString()));
            if (!container) throw std::runtime_error("container gone");
            co_await container->notifier(AuthService::localUserInfoProvider)
                ->hold(std::optional<UserInfo>(*response.info));
        }
    } catch (...) {
        rethrowIfAbandoned();
        co_return std::unexpected(
            api::ResponseFailure::unexpected(QString::fromStdString(describeError(std::current_exception()))));
    }
    co_return LoginResponse(response);
}

QCoro::Task<api::Result<LoginResponse>> AuthDataRepository::userLogin(QString account, QString password)
{
    return saveIfOk(m_container, m_datasource->passwordLogin(LoginRequest{account, password}));
}

QCoro::Task<api::Result<LoginResponse>> AuthDataRepository::smsLogin(QString account, QString code)
{
    return saveIfOk(m_container, m_datasource->codeLogin(SmsLoginRequest{account, code}));
}

QCoro::Task<api::Result<LoginResponse>> AuthDataRepository::userRegister(QString account, QString password,
                                                                         QString code)
{
    return saveIfOk(m_container, m_datasource->registerAccount(account, password, code));
}

QCoro::Task<api::Result<LoginResponse>> AuthDataRepository::guestLogin()
{
    return saveIfOk(m_container, m_datasource->guestLogin());
}

QCoro::Task<api::Result<api::Done>> AuthDataRepository::sendSmsCode(QString account)
{
    return m_datasource->sendCode(account);
}

QCoro::Task<api::Result<api::Done>> AuthDataRepository::forgetPassword(QString account, QString code,
                                                                       QString newPassword)
{
    return m_datasource->forgetPassword(account, newPassword, code);
}

QCoro::Task<api::Result<api::Done>> AuthDataRepository::resetPassword(QString oldPassword, QString newPassword,
                                                                      QString again, std::optional<bool> offline)
{
    return m_datasource->resetPassword(oldPassword, newPassword, again, offline.value_or(false));
}

namespace {

/// Runs an account call that ends the session and, when the service agreed, signs out here.
/// A local sign-out failure does not undo what the service already did.
/// `keepAlive` holds the data source for as long as its call runs.
/// `doneWhenSignedOutMeanwhile`: a call cancelled because the session already ended here (a
/// parallel request found the token expired, and the client it ran on was replaced) still
/// reached its goal; for a sign-out that is success, not a failure to show.
QCoro::Task<api::Result<api::Done>> endSessionAfter(std::shared_ptr<void> keepAlive,
                                                    QCoro::Task<api::Result<api::Done>> call, QPointer<di::Container> c,
                                                    QString failurePrefix, bool doneWhenSignedOutMeanwhile)
{
    try {
        auto r = co_await std::move(call);
        if (!r) {
            const bool signedOutMeanwhile = doneWhenSignedOutMeanwhile && r.error().isCancelled() && c
                && !c->read(authServiceProvider)->isLoggedIn();
            if (!signedOutMeanwhile) co_return std::unexpected(r.error());
        }
        try {
            if (c) co_await c->read(authServiceProvider)->logout();
        } catch (...) {
            rethrowIfAbandoned();
            logging::Logger::named("AuthDataRepository").caught(QStringLiteral("clearing the stored sign-in failed"));
        }
        co_return api::Done{};
    } catch (...) {
        rethrowIfAbandoned();
        co_return std::unexpected(api::ResponseFailure::unexpected(
            failurePrefix + QString::fromStdString(describeError(std::current_exception()))));
    }
}
} // namespace

QCoro::Task<api::Result<api::Done>> AuthDataRepository::logout()
{
    return endSessionAfter(m_datasource, m_datasource->logout(), m_container, QStringLiteral("退出登录失败: "), true);
}

QCoro::Task<api::Result<api::Done>> AuthDataRepository::userBan()
{
    return endSessionAfter(m_datasource, m_datasource->revokeAccount(), m_container, QStringLiteral("用户注销失败: "),
                           false);
}

QCoro::Task<api::Result<UserInfo>> AuthDataRepository::loadUserInfo()
{
    auto datasource = m_datasource;
    QPointer<di::Container> c = m_container;
    auto r = co_await datasource->getUserInfo();
    if (!r) co_return std::unexpected(r.error());
    try {
        if (c) {
            const QString text = QString::fromStdString(r->toJson().dump());
            co_await c->read(authServiceProvider)->updateUserInfo(text);
        }
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::named("AuthDataRepository").caught(QStringLiteral("storing the user record failed"));
    }
    co_return UserInfo(*r);
}

const di::Provider<std::shared_ptr<AuthDataRepository>> authDataRepositoryProvider(
    "authDataRepositoryProvider",
    [](di::Ref& ref) {
        return std::make_shared<AuthDataRepository>(ref.watch(authDatasourceProvider), ref.container());
    },
    di::Lifetime::AutoDispose);

} // namespace tavrel::auth
