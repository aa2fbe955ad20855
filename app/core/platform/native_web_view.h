#pragma once

#include <QString>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "app/core/platform/web_view_window.h"
#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::platform {

using tavrel::Clock;

/// A state failure of the hosted-page windows; its text form is "Bad state: " + message.
class WebViewStateError : public std::runtime_error {
public:
    explicit WebViewStateError(const QString& message) : std::runtime_error(message.toStdString()) { }
    QString message() const { return QString::fromStdString(what()); }
};

/// How a failure reads in the log: "Bad state: " + message for a state failure, the failure's
/// own text for any other.
QString failureText(std::exception_ptr error);

/// The text a missing web-view runtime fails with (a state failure).
inline const QString kRuntimeMissingText = QStringLiteral("未检测到 Microsoft Edge WebView2 Runtime");

/// What a hosted page's error view says of a failure that kept its window from opening: the
/// system's own words. A missing runtime is named; any other failure reads `fallback`. The
/// failure's own text (its kind, an address, a platform's words) goes to the log only.
QString shownFailureText(std::exception_ptr error, const QString& fallback);

inline constexpr int kReadinessTries = 80;
inline constexpr int kReadinessPauseMs = 50;
inline constexpr int kLaunchAttempts = 3;
inline constexpr int kLaunchCheckMs = 1000;

/// A window of `title` and size, ready to run scripts, its storage under the application-support
/// folder's `WebView2` folder (owner-only), in the profile of the signed-in account. The runtime
/// missing fails before any folder or window is made; a window that never became ready is
/// closed before the failure is reported. `allowPlainHttp`: see WebViewWindowConfig.
QCoro::Task<std::shared_ptr<WebViewWindow>> createWindowsNativeWebView(di::Container& container, QString title,
                                                                       int width = 960, int height = 720,
                                                                       bool allowPlainHttp = false);

/// The hosted pages' user-data folder: the application-support folder's `WebView2`.
QCoro::Task<QString> webViewUserDataFolder(di::Container& container);

/// The profile folder of the account `userId` (none or empty: signed out). Derived from the id,
/// so the folder's name does not show it.
QString webProfileName(const std::optional<QString>& userId);

/// Tries `probe` up to 80 times, 50 ms apart; fails with the last probe error after the 80th.
QCoro::Task<> waitForWindowsNativeWebViewReady(std::function<QCoro::Task<>()> probe, Clock& clock);

/// What one launch check sees of the window.
struct LaunchProbe {
    /// Starts the navigation (not awaited).
    std::function<QCoro::Task<>()> launch;
    /// Whether a main-document navigation has started or completed since the launch.
    std::function<bool()> navigationStarted;
    /// The text the window gives for "window.location.href", or nothing.
    std::function<QCoro::Task<std::optional<QString>>()> readLocation;
};

/// Up to three launches, one second apart. An attempt succeeds once the window reports a
/// navigation that started since the launch (a slow page is the load watchdog's business), or
/// its location is neither blank nor "about:blank"; after three failures it fails with the last.
QCoro::Task<> launchWindowsNativeWebViewUrl(LaunchProbe probe, Clock& clock);

/// The launch of `url` in `window` with the probe above, as both hosted pages use it.
QCoro::Task<> launchInWindow(std::shared_ptr<WebViewWindow> window, QUrl url, Clock& clock);

/// "window.location.href" of `window` with its double quotes removed and trimmed; nothing
/// when the window gives none.
QCoro::Task<std::optional<QString>> readWindowLocation(std::shared_ptr<WebViewWindow> window);

} // namespace tavrel::platform
