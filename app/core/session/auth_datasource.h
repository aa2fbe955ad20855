#pragma once

#include <QString>
#include <memory>
#include <variant>

#include <qcoro/qcorotask.h>

#include "app/core/api/dio_http_client.h"
#include "app/core/session/auth_models.h"

namespace tavrel::auth {

/// The service's account calls, one request each, mapped into records. Every call leaves the
/// API client's error toast on.
class AuthDatasource {
public:
    explicit AuthDatasource(std::shared_ptr<api::DioHttpClient> client) : m_client(std::move(client)) { }

    /// POST /api/login_pwd.
    QCoro::Task<api::Result<LoginResponse>> passwordLogin(LoginRequest request);
    /// POST /api/login_code.
    QCoro::Task<api::Result<LoginResponse>> codeLogin(SmsLoginRequest request);
    /// POST /api/register_code with "account", "pwd", "code".
    QCoro::Task<api::Result<LoginResponse>> registerAccount(QString account, QString pwd, QString code);
    /// GET /api/yk_login: the device id header identifies the guest.
    QCoro::Task<api::Result<LoginResponse>> guestLogin();
    /// POST /api/send_code.
    QCoro::Task<api::Result<api::Done>> sendCode(QString account);
    /// POST /api/forget_pwd with "account", "pwd", "code".
    QCoro::Task<api::Result<api::Done>> forgetPassword(QString account, QString pwd, QString code);
    /// POST /api/reset_pwd.
    QCoro::Task<api::Result<api::Done>> resetPassword(QString oldPwd, QString newPwd, QString newPwdAgain,
                                                      bool offline);
    /// POST /api/yk_bind with "account", "pwd", "code" in that order.
    QCoro::Task<api::Result<api::Done>> bindAccount(QString account, QString code, QString password);
    /// GET /api/login_out.
    QCoro::Task<api::Result<api::Done>> logout();
    /// GET /api/revoke_account.
    QCoro::Task<api::Result<api::Done>> revokeAccount();
    /// GET /api/get_userinfo.
    QCoro::Task<api::Result<UserInfo>> getUserInfo();

private:
    std::shared_ptr<api::DioHttpClient> m_client;
};

/// Rebuilt with the API client.
extern const di::Provider<std::shared_ptr<AuthDatasource>> authDatasourceProvider;

} // namespace tavrel::auth
