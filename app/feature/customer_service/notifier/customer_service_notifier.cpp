#include "customer_service_notifier.h"

#include <QCryptographicHash>
#include <QUrl>
#include <QUrlQuery>

#include "app/core/api/desktop_redirect.h"
#include "app/core/api/domain_check_notifier.h"
#include "app/core/api/http_transport.h"
#include "app/core/preferences/locale_preferences.h"
#include "app/core/settings/build_settings.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/core/session/user_info_notifier.h"
#include "base/logging/logger.h"

namespace tavrel::customer_service {

namespace {

const QString kNeedSignIn = QStringLiteral("请先登录");
const QString kNoDomain = QStringLiteral("网络异常，请稍后再试");
const QString kNotResolved = QStringLiteral("客服页面加载失败，请稍后再试");

} // namespace

QString buildCustomerServiceUrl(const QString& apiDomain, const QString& languageCode, const QString& uid,
                                const QString& signingKey, qint64 epochSeconds)
{
    const QString ts = QString::number(epochSeconds);
    const QString sign = QString::fromLatin1(
        QCryptographicHash::hash((uid + ts + signingKey).toUtf8(), QCryptographicHash::Md5).toHex());
    const QString lang =
        languageCode.toLower().startsWith(QLatin1String("en")) ? QStringLiteral("en") : QStringLiteral("zh");
    QUrl url(apiDomain);
    QString path = url.path();
    if (path.endsWith(QLatin1Char('/'))) path.chop(1);
    url.setPath(path + QLatin1String(kCustomerServicePath));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("uid"), QString::fromLatin1(QUrl::toPercentEncoding(uid)));
    query.addQueryItem(QStringLiteral("ts"), ts);
    query.addQueryItem(QStringLiteral("sign"), sign);
    query.addQueryItem(QStringLiteral("lang"), lang);
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    // An empty fragment, so the address ends with a bare "#".
    url.setFragment(QStringLiteral(""), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

QCoro::Task<std::optional<QString>> CustomerServiceNotifier::prepareCustomerServiceUrl()
{
    QPointer<CustomerServiceNotifier> self(this);
    QPointer<di::Container> c = m_container;
    if (!c) co_return std::nullopt;

    const auto user = c->read(userInfoNotifierProvider).valueOrNull();
    const QString uid = user && *user ? (*user)->uid.value_or(QString()) : QString();
    if (uid.isEmpty()) {
        setState(CustomerServiceFailed{kNeedSignIn});
        co_return std::nullopt;
    }
    const QString domain = c->read(api::domainCheckNotifierProvider).valueOrNull().value_or(QString());
    if (domain.isEmpty()) {
        setState(CustomerServiceFailed{kNoDomain});
        co_return std::nullopt;
    }
    const QString language = languageCode(c->read(localePreferencesProvider));
    const QString signingKey = c->read(buildSettingsProvider).responseKey;
    const qint64 seconds = c->read(clockProvider)->epochMs() / 1000;
    const QString address = buildCustomerServiceUrl(domain, language, uid, signingKey, seconds);
    const bool viaProxy = c->read(vpn::isVpnConnectedProvider);
    auto transports = c->read(api::desktopTransportFactoryProvider);

    const auto resolved = co_await api::resolveDesktopRedirectUrl(address, viaProxy, transports);
    if (!resolved) {
        logging::Logger::app().error(QStringLiteral("[CustomerService] failed to resolve desktop URL"),
                                     resolved.error().toString().toStdString());
        if (self) self->setState(CustomerServiceFailed{kNotResolved});
        co_return std::nullopt;
    }
    logging::Logger::app().info(QStringLiteral("[CustomerService] resolved desktop URL ")
                                + api::targetOf(QUrl(*resolved)));
    if (self) self->setState(CustomerServiceIdle{});
    co_return std::optional<QString>(*resolved);
}

void CustomerServiceNotifier::resetToIdle()
{
    setState(CustomerServiceIdle{});
}

const di::NotifierProvider<CustomerServiceNotifier> customerServiceNotifierProvider(
    "customerServiceNotifierProvider",
    [](di::Ref& ref) { return std::make_shared<CustomerServiceNotifier>(ref.container()); }, di::Lifetime::AutoDispose);

} // namespace tavrel::customer_service
