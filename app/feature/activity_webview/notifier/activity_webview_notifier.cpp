#include "app/feature/activity_webview/notifier/activity_webview_notifier.h"

#include <QCryptographicHash>
#include <QUrl>
#include <stdexcept>

#include "app/core/api/domain_check_notifier.h"
#include "app/core/identity/app_info.h"
#include "app/core/session/auth_service.h"
#include "app/core/settings/build_settings.h"
#include "app/core/session/user_info_notifier.h"
#include "base/async/async_value.h"
#include "base/async/latch.h"
#include "base/time/clock.h"

namespace tavrel::activity {

QString ActivityFailure::title() const
{
    return std::visit(overloaded{
                          [](const Network&) { return QStringLiteral("网络异常，请稍后再试"); },
                          [](const LoginRequired&) { return QStringLiteral("请先登录"); },
                          [](const UrlInvalid&) { return QStringLiteral("活动地址无效"); },
                          [](const Unexpected&) { return QStringLiteral("加载失败"); },
                      },
                      value);
}

QString ActivityFailure::detail() const
{
    const auto* unexpected = std::get_if<Unexpected>(&value);
    return unexpected ? unexpected->message : QString();
}

ActivityWebViewNotifier::ActivityWebViewNotifier(di::Container& container, ActivityArgs args)
    : di::Notifier<ActivityState>(ActivityInitial{}), m_container(&container), m_args(std::move(args))
{ }

void ActivityWebViewNotifier::prepare()
{
    decide(QPointer<ActivityWebViewNotifier>(this), ++m_generation);
}

QCoro::Task<> ActivityWebViewNotifier::decide(QPointer<ActivityWebViewNotifier> self, quint64 generation)
{
    setState(ActivityLoading{});
    if (m_args.url.isEmpty()) {
        setState(ActivityError{{ActivityFailure::UrlInvalid{}}});
        co_return;
    }
    QPointer<di::Container> c = m_container;
    if (!c) {
        setState(ActivityError{{ActivityFailure::Unexpected{QStringLiteral("container gone")}}});
        co_return;
    }
    if (m_args.needLogin && !c->read(loginStateProvider)) {
        setState(ActivityError{{ActivityFailure::LoginRequired{}}});
        co_return;
    }
    QString uid;
    if ((m_args.needSignature || m_args.needLogin) && c->read(loginStateProvider)) {
        // A page opened as the program starts comes before the user's record: the record is
        // waited for, never taken as missing while it loads.
        const di::Subscription held = c->listen(userInfoNotifierProvider, [](const auto&) {});
        std::optional<UserInfo> user;
        try {
            user = co_await c->future(userInfoNotifierProvider);
        } catch (const WaitAbandoned&) {
            throw;
        } catch (...) {
            user.reset(); // a record that failed to load is a missing one
        }
        if (!self || !c || generation != m_generation) co_return;
        if (user) uid = user->uid.value_or(QString());
    }
    // The base address serves only this check: the signature is the service's to verify.
    const QString baseUrl = c->read(api::domainCheckNotifierProvider).valueOrNull().value_or(QString());
    if (m_args.needSignature && baseUrl.isEmpty()) {
        setState(ActivityError{{ActivityFailure::Network{}}});
        co_return;
    }
    if (m_args.needSignature && uid.isEmpty()) {
        setState(ActivityError{{ActivityFailure::LoginRequired{}}});
        co_return;
    }
    try {
        setState(ActivityReady{buildFinalUrl(uid)});
    } catch (const std::exception& e) {
        setState(ActivityError{{ActivityFailure::Unexpected{QString::fromStdString(e.what())}}});
    }
}

QString ActivityWebViewNotifier::buildFinalUrl(const QString& uid) const
{
    QUrl url(m_args.url, QUrl::StrictMode);
    // The parser's text without its "; source was ..." tail: the address may carry a user's query.
    if (!url.isValid())
        throw std::invalid_argument(url.errorString().section(QStringLiteral("; source was"), 0, 0).toStdString());

    // One value per name, in first-seen order; a later duplicate's value wins its place.
    QList<QPair<QString, QString>> params;
    auto set = [&params](const QString& key, const QString& value) {
        for (auto& [k, v] : params)
            if (k == key) {
                v = value;
                return;
            }
        params.append({key, value});
    };
    // Read as a form query: "+" is a space, so "a+b" stays the words the page meant.
    auto decode = [](QString part) {
        part.replace(u'+', u' ');
        return QUrl::fromPercentEncoding(part.toUtf8());
    };
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString& item : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(u'=');
        set(decode(eq < 0 ? item : item.left(eq)), eq < 0 ? QString() : decode(item.mid(eq + 1)));
    }
    for (const auto& [k, v] : m_args.extra) set(k, v);

    auto has = [&params](const QString& key) {
        for (const auto& [k, v] : params)
            if (k == key) return true;
        return false;
    };
    // The application key and the user's signature go only to an https address of the client's
    // own data, never to one a page or a typed location named, nor over plain http.
    const bool vouched = m_args.trusted && url.scheme().toLower() == QLatin1String("https");
    if (vouched && !has(QStringLiteral("app_key")) && m_container) {
        const auto info = m_container->read(appInfoProvider).valueOrNull();
        if (info && !info->appKey.isEmpty()) set(QStringLiteral("app_key"), info->appKey);
    }
    if (m_args.needSignature && vouched) {
        const qint64 seconds = m_container ? m_container->read(clockProvider)->epochMs() / 1000 : 0;
        const QString ts = QString::number(seconds);
        const QString salt = m_container ? m_container->read(buildSettingsProvider).responseKey : QString();
        const QString sign =
            QString::fromLatin1(QCryptographicHash::hash((uid + ts + salt).toUtf8(), QCryptographicHash::Md5).toHex());
        set(QStringLiteral("uid"), uid);
        set(QStringLiteral("ts"), ts);
        set(QStringLiteral("sign"), sign);
    }
    set(QStringLiteral("bizCode"), m_args.bizCode);

    QStringList parts;
    for (const auto& [k, v] : params)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(k)) + u'='
                + QString::fromLatin1(QUrl::toPercentEncoding(v));
    url.setQuery(parts.join(u'&'), QUrl::StrictMode);
    return url.toString(QUrl::FullyEncoded);
}

const ActivityWebViewFamily::Provider&
ActivityWebViewFamily::operator()(const std::shared_ptr<const ActivityArgs>& args) const
{
    std::lock_guard guard(m_lock);
    auto it = m_members.find(args.get());
    if (it != m_members.end()) {
        if (it->second.args.lock() == args) return *it->second.provider;
        // The address of a record that is gone now names a new page.
        m_retired.push_back(std::move(it->second.provider));
        m_members.erase(it);
    }
    std::weak_ptr<const ActivityArgs> weak = args;
    auto provider = std::make_unique<Provider>(
        "activityWebViewProvider",
        [weak](di::Ref& ref) {
            const auto record = weak.lock();
            return std::make_shared<ActivityWebViewNotifier>(ref.container(), record ? *record : ActivityArgs{});
        },
        di::Lifetime::AutoDispose);
    const Provider& out = *provider;
    m_members.emplace(args.get(), Member{weak, std::move(provider)});
    return out;
}

const ActivityWebViewFamily activityWebViewProvider;

} // namespace tavrel::activity
