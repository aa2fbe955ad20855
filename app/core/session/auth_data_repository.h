#pragma once

#include <QPointer>
#include <memory>

#include "base/di/container.h"
#include "app/core/session/auth_datasource.h"

namespace tavrel::auth {

/// The account operations the pages call: builds the request records, saves the session
/// after every sign-in and ends it after a logout or account cancellation.
class AuthDataRepository {
public:
    AuthDataRepository(std::shared_ptr<AuthDatasource> datasource, di::Container& container)
        : m_datasource(std::move(datasource)), m_container(&container)
    { }

    /// Password sign-in; saves the session on success.
    QCoro::Task<api::Result<LoginResponse>> userLogin(QString account, QString password);
    /// SMS-code sign-in; saves the session on success.
    QCoro::Task<api::Result<LoginResponse>> smsLogin(QString account, QString code);
    /// Registration; saves the session on success.
    QCoro::Task<api::Result<LoginResponse>> userRegister(QString account, QString password, QString code);
    /// Guest sign-in; saves the session on success.
    QCoro::Task<api::Result<LoginResponse>> guestLogin();
    /// Sends a verification code.
    QCoro::Task<api::Result<api::Done>> sendSmsCode(QString account);
    /// Password recovery with a code.
    QCoro::Task<api::Result<api::Done>> forgetPassword(QString account, QString code, QString newPassword);
    /// Password change; the session is not touched.
    QCoro::Task<api::Result<api::Done>> resetPassword(QString oldPassword, QString newPassword, QString again,
                                                      std::optional<bool> offline = std::nullopt);
    /// Logout; on success the session ends (a failure keeps it).
    QCoro::Task<api::Result<api::Done>> logout();
    /// Account cancellation; on success the session ends.
    QCoro::Task<api::Result<api::Done>> userBan();
    /// Loads the current user and stores it; a failed store still returns the record.
    QCoro::Task<api::Result<UserInfo>> loadUserInfo();

    /// Writes token, then user id, then user record; a response without a user writes the token
    /// only. Each holds for this run also where the store cannot keep it.
    static QCoro::Task<api::Result<LoginResponse>> saveLoginResponse(QPointer<di::Container> container,
                                                                     LoginResponse response);

private:
    std::shared_ptr<AuthDatasource> m_datasource;
    QPointer<di::Container> m_container;
};

/// Rebuilt with the data source.
extern const di::Provider<std::shared_ptr<AuthDataRepository>> authDataRepositoryProvider;

} // namespace tavrel::auth
