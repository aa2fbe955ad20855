#include "auth_datasource.h"

namespace tavrel::auth {

namespace {

using api::Method;

const QString kEmptyData = QStringLiteral("响应数据为空");

json::Json body3(const QString& account, const QString& pwd, const QString& code)
{
    json::Json j = json::Json::object();
    j["account"] = json::utf8(account);
    j["pwd"] = json::utf8(pwd);
    j["code"] = json::utf8(code);
    return j;
}

// A record from the answer's data; data null is a failure of its own.
template <class T>
QCoro::Task<api::Result<T>> recordCall(std::shared_ptr<api::DioHttpClient> client, QString path, Method method,
                                       std::optional<json::Json> body)
{
    const std::function<T(const json::Json&)> map = [](const json::Json& j) { return T::fromJson(json::Reader(j)); };
    api::RequestOptions options;
    options.data = std::move(body);
    auto r = co_await client->request<T>(std::move(path), method, std::move(options), map);
    if (!r) co_return std::unexpected(r.error());
    if (!*r) co_return std::unexpected(api::ResponseFailure::unexpected(kEmptyData));
    co_return T(**r);
}

QCoro::Task<api::Result<api::Done>> emptyCall(std::shared_ptr<api::DioHttpClient> client, QString path, Method method,
                                              std::optional<json::Json> body, bool reportsEnd = false)
{
    api::RequestOptions options;
    options.data = std::move(body);
    options.reportsEnd = reportsEnd;
    auto r = co_await client->request<api::RawData>(std::move(path), method, std::move(options));
    if (!r) co_return std::unexpected(r.error());
    co_return api::Done{};
}

} // namespace

QCoro::Task<api::Result<LoginResponse>> AuthDatasource::passwordLogin(LoginRequest request)
{
    return recordCall<LoginResponse>(m_client, QStringLiteral("/api/login_pwd"), Method::post, request.toJson());
}

QCoro::Task<api::Result<LoginResponse>> AuthDatasource::codeLogin(SmsLoginRequest request)
{
    return recordCall<LoginResponse>(m_client, QStringLiteral("/api/login_code"), Method::post, request.toJson());
}

QCoro::Task<api::Result<LoginResponse>> AuthDatasource::registerAccount(QString account, QString pwd, QString code)
{
    return recordCall<LoginResponse>(m_client, QStringLiteral("/api/register_code"), Method::post,
                                     body3(account, pwd, code));
}

QCoro::Task<api::Result<LoginResponse>> AuthDatasource::guestLogin()
{
    return recordCall<LoginResponse>(m_client, QStringLiteral("/api/yk_login"), Method::get, std::nullopt);
}

QCoro::Task<api::Result<api::Done>> AuthDatasource::sendCode(QString account)
{
    return emptyCall(m_client, QStringLiteral("/api/send_code"), Method::post, SendSmsRequest{account}.toJson());
}

QCoro::Task<api::Result<api::Done>> AuthDatasource::forgetPassword(QString account, QString pwd, QString code)
{
    return emptyCall(m_client, QStringLiteral("/api/forget_pwd"), Method::post, body3(account, pwd, code));
}

QCoro::Task<api::Result<api::Done>> AuthDatasource::resetPassword(QString oldPwd, QString newPwd, QString newPwdAgain,
                                                                  bool offline)
{
    json::Json j = json::Json::object();
    j["old_pwd"] = json::utf8(oldPwd);
    j["new_pwd"] = json::utf8(newPwd);
    j["new_pwd_again"] = json::utf8(newPwdAgain);
    j["offline"] = offline;
    return emptyCall(m_client, QStringLiteral("/api/reset_pwd"), Method::post, std::move(j));
}

QCoro::Task<api::Result<api::Done>> AuthDatasource::bindAccount(QString account, QString code, QString password)
{
    return emptyCall(m_client, QStringLiteral("/api/yk_bind"), Method::post, body3(account, password, code));
}

QCoro::Task<api::Result<api::Done>> AuthDatasource::logout()
{
    return emptyCall(m_client, QStringLiteral("/api/login_out"), Method::get, std::nullopt, true);
}

QCoro::Task<api::Result<api::Done>> AuthDatasource::revokeAccount()
{
    return emptyCall(m_client, QStringLiteral("/api/revoke_account"), Method::get, std::nullopt, true);
}

QCoro::Task<api::Result<UserInfo>> AuthDatasource::getUserInfo()
{
    return recordCall<UserInfo>(m_client, QStringLiteral("/api/get_userinfo"), Method::get, std::nullopt);
}

const di::Provider<std::shared_ptr<AuthDatasource>> authDatasourceProvider(
    "authDatasourceProvider",
    [](di::Ref& ref) { return std::make_shared<AuthDatasource>(ref.watch(api::httpClientProvider)); },
    di::Lifetime::AutoDispose);

} // namespace tavrel::auth
