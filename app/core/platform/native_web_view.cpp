#include "app/core/platform/native_web_view.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "app/core/preferences/theme_preferences.h"
#include "app/core/session/auth_service.h"
#include "app/core/theme/theme_controller.h"

#include "base/logging/logger.h"
#include "base/platform/app_folders.h"
#include "base/time/clock.h"
#include "base/async/latch.h"

namespace tavrel::platform {

QString failureText(std::exception_ptr error)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const WebViewStateError& e) {
        return QStringLiteral("Bad state: ") + e.message();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        rethrowIfAbandoned();
        // Not an exception with a text: the answer below says so.
    }
    return QStringLiteral("unknown error");
}

QString shownFailureText(std::exception_ptr error, const QString& fallback)
{
    try {
        if (error) std::rethrow_exception(error);
    } catch (const WebViewStateError& e) {
        if (e.message() == kRuntimeMissingText) return kRuntimeMissingText;
    } catch (...) {
        rethrowIfAbandoned();
        // Any other failure reads the same to the user.
    }
    return fallback;
}

QCoro::Task<> waitForWindowsNativeWebViewReady(std::function<QCoro::Task<>()> probe, Clock& clock)
{
    std::exception_ptr last;
    for (int attempt = 1; attempt <= kReadinessTries; ++attempt) {
        try {
            co_await probe();
            co_return;
        } catch (...) {
            rethrowIfAbandoned();
            last = std::current_exception();
        }
        if (attempt < kReadinessTries) co_await clock.sleep(Millis(kReadinessPauseMs));
    }
    QString message = QStringLiteral("Microsoft Edge WebView2 初始化超时");
    if (last) message += QStringLiteral(": ") + failureText(last);
    throw WebViewStateError(message);
}

QString webProfileName(const std::optional<QString>& userId)
{
    if (!userId || userId->isEmpty()) return QStringLiteral("signed-out");
    const QByteArray digest = QCryptographicHash::hash((QStringLiteral("tavrel-web-profile:") + *userId).toUtf8(),
                                                       QCryptographicHash::Sha256);
    return QStringLiteral("account-") + QString::fromLatin1(digest.toHex().left(16));
}

QCoro::Task<QString> webViewUserDataFolder(di::Container& container)
{
    const auto folders = container.read(applicationFoldersProvider);
    const QString support = co_await folders->applicationSupportDirectory();
    co_return QDir(support).filePath(QStringLiteral("WebView2"));
}

namespace {
/// The strip and background of a new window by the theme on screen (light when the theme mode
/// cannot be read).
void applyThemeColors(di::Container& container, WebViewWindowConfig& config)
{
    AppThemeMode mode = AppThemeMode::light;
    try {
        mode = container.read(themePreferencesProvider);
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::app().caught(QStringLiteral("[WebView] theme mode unreadable; light strip"));
    }
    const ThemeData theme =
        themeFor(mode, mode == AppThemeMode::system ? SystemBrightness::current() : Brightness::light);
    config.stripBackground = theme.appBar.background;
    config.stripText = theme.appBar.foreground;
    config.stripDivider = theme.dividerColor;
    config.background = theme.pageBackground;
}

/// `path`, made when missing, readable by its owner only.
void makeOwnerOnlyFolder(const QString& path)
{
    if (!QDir().mkpath(path)) throw WebViewStateError(QStringLiteral("cannot create ") + path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
} // namespace

QCoro::Task<std::shared_ptr<WebViewWindow>> createWindowsNativeWebView(di::Container& container, QString title,
                                                                       int width, int height, bool allowPlainHttp)
{
    const auto windows = container.read(webViewWindowsProvider);
    Clock* clock = container.read(clockProvider);
    // For the log only: where a hosted page's first paint spends its time.
    QElapsedTimer spent;
    spent.start();
    if (!co_await windows->isAvailable()) throw WebViewStateError(kRuntimeMissingText);

    // The web view's storage is the user's alone: cookies, a support chat's history.
    const QString userData = co_await webViewUserDataFolder(container);
    makeOwnerOnlyFolder(userData);
    std::optional<QString> userId;
    try {
        userId = container.read(AuthService::userId);
    } catch (...) {
        rethrowIfAbandoned();
        // No readable sign-in store: no account, so no account's site data either.
    }
    const QString profile = webProfileName(userId);
    makeOwnerOnlyFolder(QDir(userData).filePath(profile));

    WebViewWindowConfig config;
    config.width = width;
    config.height = height;
    config.title = title;
    config.userDataFolder = userData;
    config.profile = profile;
    config.allowPlainHttp = allowPlainHttp;
    applyThemeColors(container, config);
    std::shared_ptr<WebViewWindow> window = co_await windows->create(config);
    const qint64 made = spent.elapsed();

    std::exception_ptr notReady;
    // Named: a capturing lambda left a temporary of a statement with co_await is destroyed
    // twice (g++ 12), and this one holds the window.
    const std::function<QCoro::Task<>()> probe = [window]() -> QCoro::Task<> {
        co_await window->evaluateScript(QStringLiteral("document.readyState"));
    };
    try {
        co_await waitForWindowsNativeWebViewReady(probe, *clock);
    } catch (...) {
        rethrowIfAbandoned();
        notReady = std::current_exception();
    }
    if (notReady) {
        // The caller never holds this window, so nothing else would close it.
        window->close();
        std::rethrow_exception(notReady);
    }
    logging::Logger::named("WebView").debug(
        QStringLiteral("window made in %1 ms, ready to run scripts at %2 ms").arg(made).arg(spent.elapsed()));
    co_return window;
}

QCoro::Task<> launchWindowsNativeWebViewUrl(LaunchProbe probe, Clock& clock)
{
    std::exception_ptr last;
    for (int attempt = 1; attempt <= kLaunchAttempts; ++attempt) {
        try {
            // Not awaited: the launch only starts the load.
            [](std::function<QCoro::Task<>()> launch) -> QCoro::Task<> {
                try {
                    co_await launch();
                } catch (...) {
                    rethrowIfAbandoned();
                    // A launch that fails starts no navigation, which the check below sees.
                }
            }(probe.launch);
            co_await clock.sleep(Millis(kLaunchCheckMs));
            if (probe.navigationStarted()) co_return;
            const std::optional<QString> location = co_await probe.readLocation();
            const QString text = location ? QString(*location).remove(QLatin1Char('"')).trimmed() : QString();
            if (!text.isEmpty() && text != QLatin1String("about:blank")) co_return;
            throw WebViewStateError(QStringLiteral("navigation remained on about:blank"));
        } catch (...) {
            rethrowIfAbandoned();
            last = std::current_exception();
        }
    }
    QString message = QStringLiteral("Microsoft Edge WebView2 页面启动失败");
    if (last) message += QStringLiteral(": ") + failureText(last);
    throw WebViewStateError(message);
}

QCoro::Task<std::optional<QString>> readWindowLocation(std::shared_ptr<WebViewWindow> window)
{
    const std::optional<QString> text = co_await window->evaluateScript(QStringLiteral("window.location.href"));
    if (!text) co_return std::nullopt;
    QString location = *text;
    location.remove(QLatin1Char('"'));
    co_return location.trimmed();
}

QCoro::Task<> launchInWindow(std::shared_ptr<WebViewWindow> window, QUrl url, Clock& clock)
{
    // Counted from before each launch: any navigation after it proves the launch took.
    auto startedAt = std::make_shared<quint64>(window->generation());
    LaunchProbe probe;
    probe.launch = [window, url, startedAt]() -> QCoro::Task<> {
        *startedAt = window->generation();
        co_await window->launchUrl(url);
    };
    // A page that has loaded counts however busy it keeps itself: what the engine says of the
    // document needs nothing of the page, while reading its location does. So a window that
    // shows any document but the blank one it was made with is never launched again.
    probe.navigationStarted = [window, startedAt] {
        const QUrl document = window->documentUrl();
        return window->generation() != *startedAt || window->isNavigating()
            || (!document.isEmpty() && document != QUrl(QStringLiteral("about:blank")));
    };
    probe.readLocation = [window]() { return readWindowLocation(window); };
    co_await launchWindowsNativeWebViewUrl(probe, clock);
}

} // namespace tavrel::platform
