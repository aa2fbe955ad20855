#include "app/feature/activity_webview/bridge/bridge_handlers.h"

#include <QLocale>
#include <QPointer>
#include <QUrl>
#include <chrono>

#include "app/core/api/dio_http_client.h"
#include "app/core/identity/app_info.h"
#include "app/core/session/auth_service.h"
#include "app/core/preferences/locale_preferences.h"
#include "app/core/preferences/theme_preferences.h"
#include "app/core/router/router.h"
#include "app/core/share/share_service.h"
#include "app/core/toast/toast.h"
#include "app/core/session/user_info_notifier.h"
#include "app/feature/activity_webview/activity_launcher.h"
#include "base/async/latch.h"
#include "base/di/container.h"
#include "base/logging/logger.h"
#include "base/platform/device_info.h"
#include "base/platform/url_launcher.h"
#include "base/time/clock.h"

namespace tavrel::activity::bridge {

namespace {

using json::Json;
using Data = std::optional<Json>;

/// How long "auth.requireLogin" waits for a sign-in.
constexpr std::chrono::seconds kLoginWait{300};
/// Bounds of a page's toast duration: long enough to read, never a toast that stays up.
constexpr qint64 kToastMinMs = 500;
constexpr qint64 kToastMaxMs = 10000;

const QString kLoginPage = QStringLiteral("/auth");

std::string utf8(const QString& s)
{
    return s.toStdString();
}

di::Container& containerOf(const BridgeContext& context)
{
    if (!context.container) throw std::runtime_error("bridge context without container");
    return *context.container;
}

/// The operating system's version text; empty when the platform cannot tell.
QCoro::Task<QString> osVersionText(QPointer<di::Container> container)
{
    if (!container) co_return QString();
    auto info = container->read(platform::deviceInfoProvider);
    if (!info) co_return QString();
    try {
        co_return co_await info->operatingSystemVersion();
    } catch (...) {
        rethrowIfAbandoned();
        co_return QString();
    }
}

/// What app.getInfo reports before the application information is loaded: empty texts.
AppInfoEntity notLoadedAppInfo()
{
    AppInfoEntity none;
    none.packageName.clear();
    none.channel.clear();
    none.adChannel.clear();
    return none;
}

/// A handler without state: its method name and its body.
class SimpleHandler : public BridgeHandler {
public:
    SimpleHandler(QString method, bool requiresLogin = false, BridgeTrust trust = BridgeTrust::trustedOrigin)
        : m_method(std::move(method)), m_requiresLogin(requiresLogin), m_trust(trust)
    { }
    QString method() const override { return m_method; }
    bool requiresLogin() const override { return m_requiresLogin; }
    BridgeTrust trust() const override { return m_trust; }

private:
    QString m_method;
    bool m_requiresLogin;
    BridgeTrust m_trust;
};

class GetUserInfoHandler final : public SimpleHandler {
public:
    GetUserInfoHandler() : SimpleHandler(QStringLiteral("user.getInfo")) { }
    QCoro::Task<Data> handle(BridgeContext context) override
    {
        auto& c = containerOf(context);
        Json out = Json::object();
        if (!c.read(loginStateProvider)) {
            out["isLoggedIn"] = false;
            co_return out;
        }
        out["isLoggedIn"] = true;
        const auto user = c.read(userInfoNotifierProvider).valueOrNull();
        if (!user || !*user) co_return out;
        const UserInfo& u = **user;
        out["uid"] = utf8(u.uid.value_or(QString()));
        out["tel"] = utf8(u.tel);
        out["email"] = utf8(u.email.value_or(QString()));
        out["hasAnyActiveVip"] = u.hasAnyActiveVip();
        Json vips = Json::array();
        for (const auto& v : u.info) {
            Json entry = Json::object();
            entry["group"] = v.vipGroup;
            entry["level"] = utf8(v.vipLevel);
            entry["expireAt"] = v.expireAt;
            entry["isForever"] = v.isForever == 1;
            entry["isActive"] = v.isActive == 1;
            entry["expireText"] = v.isForever == 1 ? std::string("永久") : utf8(v.expireAtText);
            vips.push_back(std::move(entry));
        }
        out["vips"] = std::move(vips);
        co_return out;
    }
};

class GetTokenHandler final : public SimpleHandler {
public:
    GetTokenHandler() : SimpleHandler(QStringLiteral("user.getToken"), true) { }
    QCoro::Task<Data> handle(BridgeContext context) override
    {
        const auto token = containerOf(context).read(userTokenProvider);
        Json out = Json::object();
        out["token"] = utf8(token.value_or(QString()));
        co_return out;
    }
};

class RequireLoginHandler final : public SimpleHandler {
public:
    RequireLoginHandler() : SimpleHandler(QStringLiteral("auth.requireLogin")) { }
    QCoro::Task<Data> handle(BridgeContext context) override
    {
        Json answer = Json::object();
        answer["isLoggedIn"] = true;
        auto& c = containerOf(context);
        if (c.read(loginStateProvider)) co_return answer;
        if (auto page = context.mountedPage()) page->push(kLoginPage);

        // Only the wait's own state is shared with the listener and the timer; the page is
        // not held at all, so a page that goes away meanwhile is released at once.
        struct Wait {
            Latch settled;
            bool loggedIn = false;
        };
        auto wait = std::make_shared<Wait>();
        std::weak_ptr<Wait> weak = wait;
        auto onLogin = [weak](const bool& loggedIn) {
            auto w = weak.lock();
            if (!loggedIn || !w || w->settled.isDone()) return;
            w->loggedIn = true;
            w->settled.fire();
        };
        di::Subscription listening = c.listen(loginStateProvider, onLogin);
        auto onTimeout = [weak]() {
            if (auto w = weak.lock(); w && !w->settled.isDone()) w->settled.fire();
        };
        auto timer = c.read(clockProvider)->schedule(kLoginWait, onTimeout);
        co_await wait->settled.wait();
        listening.reset();
        timer.reset();
        if (!wait->loggedIn) throw BridgeFailure(401, QStringLiteral("login timeout"));
        co_return answer;
    }
};

class GetAppInfoHandler final : public SimpleHandler {
public:
    // The client's name, version and language: nothing of the user's.
    GetAppInfoHandler() : SimpleHandler(QStringLiteral("app.getInfo"), false, BridgeTrust::anyPage) { }
    QCoro::Task<Data> handle(BridgeContext context) override
    {
        QPointer<di::Container> c = &containerOf(context);
        const QString osVersion = co_await osVersionText(c);
        if (!c) throw std::runtime_error("container gone");
        const auto info = c->read(appInfoProvider).valueOrNull().value_or(notLoadedAppInfo());
        QString locale;
        try {
            locale = languageCode(c->read(localePreferencesProvider));
        } catch (...) {
            rethrowIfAbandoned();
            // No readable preference: the system's language, which the client shows then too.
            locale = QLocale::system().name().section(u'_', 0, 0);
        }
        QString theme;
        try {
            theme = appThemeModeName(c->read(themePreferencesProvider));
        } catch (...) {
            rethrowIfAbandoned();
            // No readable preference: the light theme the client starts with.
            theme = QStringLiteral("light");
        }
        Json out = Json::object();
        out["appName"] = utf8(info.name);
        out["appVersion"] = utf8(info.version);
        out["buildNumber"] = utf8(info.buildNumber);
        out["packageName"] = utf8(info.packageName);
        out["platform"] = "windows";
        out["osVersion"] = utf8(osVersion);
        out["channel"] = utf8(info.channel);
        out["adChannel"] = utf8(info.adChannel);
        out["locale"] = utf8(locale);
        out["theme"] = utf8(theme);
        co_return out;
    }
};

class GetDeviceInfoHandler final : public SimpleHandler {
public:
    GetDeviceInfoHandler() : SimpleHandler(QStringLiteral("device.getInfo")) { }
    QCoro::Task<Data> handle(BridgeContext context) override
    {
        QPointer<di::Container> c = &containerOf(context);
        const QString osVersion = co_await osVersionText(c);
        if (!c) throw std::runtime_error("container gone");
        Json out = Json::object();
        out["deviceId"] = utf8(c->read(deviceIdProvider));
        out["platform"] = "windows";
        out["osVersion"] = utf8(osVersion);
        out["isPhysicalDevice"] = true;
        co_return out;
    }
};

class ShowToastHandler final : public SimpleHandler {
public:
    ShowToastHandler() : SimpleHandler(QStringLiteral("ui.showToast")) { }
    QCoro::Task<Data> handle(BridgeContext context) override
    {
        const QString message = context.requireString(QStringLiteral("message"));
        const QString type = context.param<QString>(QStringLiteral("type")).value_or(QStringLiteral("info"));
        std::optional<Millis> duration;
        if (auto ms = context.param<qint64>(QStringLiteral("duration")))
            duration = Millis(std::clamp(*ms, kToastMinMs, kToastMaxMs));
        if (type == QLatin1String("success")) duration ? Toast::success(message, *duration) : Toast::success(message);
        else if (type == QLatin1String("error")) duration ? Toast::error(message, *duration) : Toast::error(message);
        else if (type == QLatin1String("warning"))
            duration ? Toast::warning(message, *duration) : Toast::warning(message);
        else duration ? Toast::info(message, *duration) : Toast::info(message);
        co_return std::nullopt;
    }
};

class ShowLoadingHandler final : public SimpleHandler {
public:
    ShowLoadingHandler() : SimpleHandler(QStringLiteral("ui.showLoading")) { }
    QCoro::Task<Data> handle(BridgeContext context) override
    {
        Toast::loading(context.param<QString>(QStringLiteral("message")).value_or(QStringLiteral("加载中...")));
        if (auto page = context.page.lock()) page->loadingShown(true);
        co_return std::nullopt;
    }
};

class HideLoadingHandler final : public SimpleHandler {
public:
    HideLoadingHandler() : SimpleHandler(QStringLiteral("ui.hideLoading")) { }
    QCoro::Task<Data> handle(BridgeContext context) override
    {
        Toast::hide();
        if (auto page = context.page.lock()) page->loadingShown(false);
        co_return std::nullopt;
    }
};

class SetTitleHandler final : public SimpleHandler {
public:
    explicit SetTitleHandler(std::function<void(QString)> onSetTitle)
        : SimpleHandler(QStringLiteral("ui.setTitle")), m_onSetTitle(std::move(onSetTitle))
    { }
    QCoro::Task<Data> handle(BridgeContext context) override
    {
        const QString title = context.requireString(QStringLiteral("title"));
        if (m_onSetTitle) m_onSetTitle(title);
        co_return std::nullopt;
    }

private:
    std::function<void(QString)> m_onSetTitle;
};

class ClosePageHandler final : public SimpleHandler {
public:
    ClosePageHandler() : SimpleHandler(QStringLiteral("nav.closePage")) { }
    QCoro::Task<Data> handle(BridgeContext context) override
    {
        if (auto page = context.mountedPage()) {
            if (page->canPop()) page->pop();
            else page->go(QStringLiteral("/"));
        }
        co_return std::nullopt;
    }
};

/// Where "nav.openNative" navigates: the location, and for a campaign page the record handed
/// along with it.
struct NativeRoute {
    QString location;
    QVariant extra;
};

/// The location "nav.openNative" navigates to. A campaign page of the asking window's own
/// trusted https origin opens trusted, as the service's page asked for it. Any other campaign
/// address is a page's choice: it opens untrusted, without `needSignature` and `extra` (no
/// application key, no signature, no privileged methods). The location is read as the route
/// table reads it, so no spelling of the keys slips past.
NativeRoute nativeRoute(const QString& route, const std::optional<WebOrigin>& trusted)
{
    const RouteLocation location = RouteLocation::parse(route);
    if (location.path != QLatin1String("/activity")) return {route, {}};
    QVariantMap query;
    for (const auto& [key, value] : location.query.queryItems(QUrl::FullyDecoded)) query.insert(key, value);
    ActivityArgs args = ActivityArgs::fromQueryMap(query);
    const QUrl url(args.url);
    const auto target = WebOrigin::of(url);
    args.openedByPage = true;
    if (target && trusted && *target == *trusted && target->scheme == QLatin1String("https")) {
        args.trusted = true;
        return {ActivityLauncher::location(args), QVariant::fromValue(args)};
    }
    args.trusted = false;
    args.needSignature = false;
    args.extra.clear();
    return {ActivityLauncher::location(args), QVariant::fromValue(args)};
}

class OpenNativeHandler final : public SimpleHandler {
public:
    OpenNativeHandler() : SimpleHandler(QStringLiteral("nav.openNative")) { }
    QCoro::Task<Data> handle(BridgeContext context) override
    {
        const QString route = context.requireString(QStringLiteral("route"));
        if (!openNativeRouteAccepted(context.request)) throw BridgeBadParams(QStringLiteral("route 必须以 / 开头"));
        auto page = context.mountedPage();
        if (!page) co_return std::nullopt;
        const NativeRoute target = nativeRoute(route, context.trustedOrigin);
        // Only a real boolean true replaces; the text "true" pushes.
        if (context.param<bool>(QStringLiteral("replace")).value_or(false))
            page->replace(target.location, target.extra);
        else page->push(target.location, target.extra);
        co_return std::nullopt;
    }
};

class OpenUrlHandler final : public SimpleHandler {
public:
    OpenUrlHandler() : SimpleHandler(QStringLiteral("nav.openUrl")) { }
    QCoro::Task<Data> handle(BridgeContext context) override
    {
        const QString text = context.requireString(QStringLiteral("url"));
        const QUrl url(text);
        if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
            throw BridgeBadParams(QStringLiteral("url 必须是有效链接"));
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            throw BridgeBadParams(QStringLiteral("url 仅支持 http/https"));
        auto launcher = containerOf(context).read(platform::urlLauncherProvider);
        bool opened = false;
        try {
            opened = co_await platform::launchWebUrl(launcher, url);
        } catch (...) {
            rethrowIfAbandoned();
            opened = false;
        }
        if (!opened) throw BridgeFailure(1004, QStringLiteral("无法打开链接"));
        co_return std::nullopt;
    }
};

class CopyToClipboardHandler final : public SimpleHandler {
public:
    CopyToClipboardHandler() : SimpleHandler(QStringLiteral("clipboard.copy")) { }
    QCoro::Task<Data> handle(BridgeContext context) override
    {
        const QString text = context.requireString(QStringLiteral("text"));
        co_await ShareService::clipboard().setText(text);
        co_return std::nullopt;
    }
};

class ShareInvokeHandler final : public SimpleHandler {
public:
    ShareInvokeHandler() : SimpleHandler(QStringLiteral("share.invoke")) { }
    QCoro::Task<Data> handle(BridgeContext context) override
    {
        const QString text = context.requireString(QStringLiteral("text"));
        const QString subject = context.param<QString>(QStringLiteral("subject")).value_or(QString());
        // The window page is no QObject; the service shows nothing for a missing context.
        const QPointer<QObject> noContext;
        const bool copied = co_await ShareService::shareTextFromBridge(noContext, subject, text);
        Json out = Json::object();
        out["copied"] = copied;
        co_return out;
    }
};

class TrackEventHandler final : public SimpleHandler {
public:
    // A line in the debug log, the token masked.
    TrackEventHandler() : SimpleHandler(QStringLiteral("track.event"), false, BridgeTrust::anyPage) { }
    QCoro::Task<Data> handle(BridgeContext context) override
    {
        QString name = context.requireString(QStringLiteral("name"));
        name.replace(u'\n', u' ').replace(u'\r', u' ');
        const auto props = context.param<Json>(QStringLiteral("props"));
        QString line = QStringLiteral("track ") + name + QStringLiteral(" props=")
            + (props ? QString::fromStdString(props->dump(-1, ' ', false, Json::error_handler_t::replace))
                     : QStringLiteral("null"));
        // A page of the trusted origin can read the token: it never reaches the log through here.
        if (auto token = containerOf(context).read(userTokenProvider); token && !token->isEmpty())
            line.replace(*token, AuthService::maskToken(token));
        logging::Logger::named("JSBridge.track").debug(line);
        co_return std::nullopt;
    }
};

class HttpRequestHandler final : public SimpleHandler {
public:
    HttpRequestHandler() : SimpleHandler(QStringLiteral("http.request")) { }
    QCoro::Task<Data> handle(BridgeContext context) override
    {
        const QString method = context.requireString(QStringLiteral("method")).toUpper();
        const QString path = context.requireString(QStringLiteral("path"));
        static const QStringList kMethods{QStringLiteral("GET"), QStringLiteral("POST"), QStringLiteral("PUT"),
                                          QStringLiteral("DELETE")};
        if (!kMethods.contains(method)) throw BridgeBadParams(QStringLiteral("method 不支持: ") + method);
        if (!isServicePath(path)) throw BridgeBadParams(QStringLiteral("path 必须是以 / 开头的相对路径"));

        api::QueryParameters query;
        if (auto object = context.param<Json>(QStringLiteral("query")))
            for (const auto& [key, value] : object->items())
                query.append({QString::fromStdString(key),
                              value.is_string() ? QString::fromStdString(value.get<std::string>())
                                                : QString::fromStdString(
                                                    value.dump(-1, ' ', false, Json::error_handler_t::replace))});
        std::optional<Json> body = context.rawParam(QStringLiteral("data"));
        if (body && body->is_null()) body.reset();

        auto client = containerOf(context).read(api::httpClientProvider);
        if (!client) throw BridgeFailure(500, QStringLiteral("no API client"));
        auto result = co_await client->requestRaw(path, method, std::move(body), std::move(query));
        if (result) co_return std::optional<Json>(result->value);
        const api::ResponseFailure failure = result.error();
        if (const auto* apiFailure = failure.asApi())
            throw BridgeFailure(int(2000 + apiFailure->code), apiFailure->message);
        if (const auto* transport = failure.asDioError()) {
            const QString msg = transport->error.message.isEmpty() ? api::failureKindName(transport->error.kind)
                                                                   : transport->error.message;
            throw BridgeFailure(1004, msg);
        }
        const auto* unexpected = failure.asUnexpected();
        throw BridgeFailure(500, unexpected ? unexpected->error : failure.toString());
    }

private:
    /// A path on the service's own host: one leading "/", so the bearer token and the signature
    /// never go anywhere else ("//host/x" and "/\host" read as another host to a browser).
    static bool isServicePath(const QString& path)
    {
        if (!path.startsWith(u'/')) return false;
        if (path.size() > 1 && (path[1] == u'/' || path[1] == u'\\')) return false;
        return true;
    }
};

class AppReadyHandler final : public SimpleHandler {
public:
    explicit AppReadyHandler(std::function<void()> onReady)
        : SimpleHandler(QStringLiteral("app.ready"), false, BridgeTrust::anyPage), m_onReady(std::move(onReady))
    { }
    QCoro::Task<Data> handle(BridgeContext) override
    {
        if (m_onReady) m_onReady();
        co_return std::nullopt;
    }

private:
    std::function<void()> m_onReady;
};

class EmitEventHandler final : public SimpleHandler {
public:
    explicit EmitEventHandler(std::function<void(QString, std::optional<Json>)> onEmit)
        : SimpleHandler(QStringLiteral("event.emit"), false, BridgeTrust::anyPage), m_onEmit(std::move(onEmit))
    { }
    QCoro::Task<Data> handle(BridgeContext context) override
    {
        const QString event = context.requireString(QStringLiteral("event"));
        if (m_onEmit) m_onEmit(event, context.rawParam(QStringLiteral("data")));
        co_return std::nullopt;
    }

private:
    std::function<void(QString, std::optional<Json>)> m_onEmit;
};

} // namespace

std::vector<std::shared_ptr<BridgeHandler>>
buildActivityBridgeHandlers(std::function<void(QString event, std::optional<json::Json> data)> onEmit,
                            std::function<void()> onReady, std::function<void(QString title)> onSetTitle)
{
    return {
        std::make_shared<GetUserInfoHandler>(),
        std::make_shared<GetTokenHandler>(),
        std::make_shared<RequireLoginHandler>(),
        std::make_shared<GetAppInfoHandler>(),
        std::make_shared<GetDeviceInfoHandler>(),
        std::make_shared<ShowToastHandler>(),
        std::make_shared<ShowLoadingHandler>(),
        std::make_shared<HideLoadingHandler>(),
        std::make_shared<SetTitleHandler>(std::move(onSetTitle)),
        std::make_shared<ClosePageHandler>(),
        std::make_shared<OpenNativeHandler>(),
        std::make_shared<OpenUrlHandler>(),
        std::make_shared<CopyToClipboardHandler>(),
        std::make_shared<ShareInvokeHandler>(),
        std::make_shared<TrackEventHandler>(),
        std::make_shared<HttpRequestHandler>(),
        std::make_shared<AppReadyHandler>(std::move(onReady)),
        std::make_shared<EmitEventHandler>(std::move(onEmit)),
    };
}

bool openNativeRouteAccepted(const BridgeRequest& request)
{
    const auto it = request.params.find("route");
    return it != request.params.end() && it->is_string() && it->get<std::string>().starts_with('/');
}

} // namespace tavrel::activity::bridge
