#include "activity_launcher.h"

#include <QUrl>
#include <QUrlQuery>

#include "app/core/api/domain_check_notifier.h"
#include "app/core/identity/app_info.h"
#include "app/core/preferences/locale_preferences.h"
#include "app/core/router/app_router.h"
#include "base/logging/logger.h"

namespace tavrel::activity {

QString ActivityLauncher::location(const ActivityArgs& args)
{
    return QStringLiteral("/activity?") + args.encodedQuery();
}

void ActivityLauncher::open(Router& router, QString bizCode, QString url, bool needLogin, std::optional<QString> title)
{
    ActivityArgs args;
    args.bizCode = std::move(bizCode);
    args.url = std::move(url);
    args.title = std::move(title);
    args.needLogin = needLogin;
    args.needSignature = false;
    args.trusted = true;
    router.push(location(args), QVariant::fromValue(args));
}

QString buildInviteRedirectUrl(const QString& appKey, const QString& baseUrl, const QString& lang)
{
    QString base = baseUrl;
    if (base.endsWith(u'/')) base.chop(1);
    QUrl url(base + QStringLiteral("/api/redirect/activity/invite"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("app_key"), QString::fromLatin1(QUrl::toPercentEncoding(appKey)));
    query.addQueryItem(QStringLiteral("lang"), QString::fromLatin1(QUrl::toPercentEncoding(lang)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

namespace {
// Scheme, host, port and path: the query holds the application key.
QString loggableAddress(const QString& address)
{
    return QUrl(address).toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}
} // namespace

void ActivityLauncherInvite::openInvite(di::Container& container)
{
    const auto domain = container.read(api::domainCheckNotifierProvider);
    const QString baseUrl = domain.valueOrNull() ? *domain.valueOrNull() : QString();
    if (baseUrl.isEmpty()) return;
    const QString lang = languageCode(container.read(localePreferencesProvider));
    const auto info = container.read(appInfoProvider);
    const QString appKey = info.valueOrNull() ? info.valueOrNull()->appKey : QString();
    const QString url = buildInviteRedirectUrl(appKey, baseUrl, lang);
    logging::Logger::app().info(QStringLiteral("ActivityLauncherInvite openInvite url=") + loggableAddress(url));
    auto router = container.read(appRouterProvider);
    if (!router) return;
    ActivityLauncher::open(*router, QStringLiteral("invite"), url, true, QStringLiteral("邀请绑定"));
}

} // namespace tavrel::activity
