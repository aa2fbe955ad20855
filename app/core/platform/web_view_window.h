#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/async/latch.h"
#include "base/di/container.h"

namespace tavrel::platform {

/// How a hosted page's window is made.
struct WebViewWindowConfig {
    int width = 960;
    int height = 720;
    int x = 0;
    int y = 0;
    /// Off: the plug-in places and sizes the window itself from width and height.
    bool usePositionAndSize = false;
    QString title;
    /// The strip above the page that carries the window's title.
    int titleBarHeight = 44;
    int titleBarTopInset = 0;
    /// Where the web view keeps cookies and site storage; shared by every window.
    QString userDataFolder;
    /// The profile below `userDataFolder` that the window's pages use: one per account (see
    /// webProfileName), so no site data passes from one account to the next.
    QString profile;
    /// Whether the main frame may load plain http: only for an http address of the client's
    /// own data. Otherwise https and about:blank only.
    bool allowPlainHttp = false;
    bool openMaximized = false;
    /// The window's colours by the theme on screen when it is made: the strip, its title and
    /// its bottom line, and what shows behind a page still loading.
    QColor stripBackground = QColor(0xf5, 0xf6, 0xf8);
    QColor stripText = QColor(0x1f, 0x23, 0x29);
    QColor stripDivider = QColor(0xe5, 0xe7, 0xeb);
    QColor background = QColor(0xff, 0xff, 0xff);
    bool operator==(const WebViewWindowConfig&) const = default;
};

/// A text a page posted through `window.chrome.webview.postMessage`, with what the window knew
/// of the posting document when it arrived. Neither fact comes from the message itself.
struct WebMessage {
    QString text;
    /// The address the window's main document had committed when the message arrived.
    QUrl documentUrl;
    /// The window's navigation count at that moment: a later navigation makes it stale.
    quint64 generation = 0;
    /// The random id the window's transport gave the posting document when it was created;
    /// an answer carries it back so that it lands in that document and no later one.
    QString documentId;
};

/// One top-level window of the web view. Created shown; lives until closed by the user or by
/// the application. Every asynchronous call raises PlatformError when the window cannot do it.
class WebViewWindow : public QObject {
    Q_OBJECT
public:
    using MessageCallback = std::function<void(const WebMessage&)>;

    /// Runs `script` in the current main document. The result's JSON text (a string keeps its
    /// quotes), or nothing for undefined; raises while the window cannot run scripts.
    virtual QCoro::Task<std::optional<QString>> evaluateScript(QString script) = 0;
    /// Starts loading `url`; does not wait for the load.
    virtual QCoro::Task<> launchUrl(QUrl url) = 0;
    /// `script` runs in every later main document before the document's own scripts.
    virtual void addScriptToExecuteOnDocumentCreated(QString script) = 0;
    /// Registers a receiver of posted messages; the id removes it.
    virtual int addWebMessageCallback(MessageCallback callback) = 0;
    virtual void removeWebMessageCallback(int id) = 0;
    /// True from the start of a main-document navigation until it completes.
    virtual bool isNavigating() const = 0;
    /// The navigation count that messages are stamped with (see WebMessage::generation).
    virtual quint64 generation() const = 0;
    /// The address of the main document as the engine reports it, with no script run in the
    /// page (a page busy with its own work still answers): about:blank or empty until a
    /// navigation commits.
    virtual QUrl documentUrl() const = 0;
    /// Completes once, when the window has been closed by the user or the application.
    QCoro::Task<> closedNotification();
    bool isClosed() const { return m_closed.isDone(); }
    virtual QCoro::Task<> setVisible(bool visible) = 0;
    /// Raises the window (not maximised).
    virtual QCoro::Task<> bringToForeground() = 0;
    virtual QCoro::Task<> reload() = 0;
    /// Closes the window; nothing once it is closed.
    virtual void close() = 0;
    /// The title its strip shows while the page is of the origin it was launched for.
    virtual void setTitle(QString title) = 0;
    /// The origin whose pages the strip shows the title for, in place of the launched address's:
    /// every other page shows its own origin there. An empty address names none, for a window
    /// that speaks for no origin (every page it shows is someone else's).
    virtual void setTitleOrigin(QUrl origin) = 0;

signals:
    /// The navigation flag changed (only on a change).
    void navigatingChanged(bool navigating);
    /// The main document could not be loaded at all: the window shows only the engine's own
    /// error page. `answered` when a server answered with what cannot be used (a redirect that
    /// leads nowhere, a broken answer), false when the way failed (no connection, no such host,
    /// a refused certificate). `reason` is the engine's text, for the log.
    void loadFailed(QString reason, bool answered = false);
    /// The server answered the main document with an HTTP error (`status` 400 or more): what
    /// the window shows is the server's error page, not the page asked for.
    void loadRefused(int status);
    /// The window has been closed.
    void closed();

protected:
    /// For implementations: marks the window closed, once.
    void markClosed();

private:
    Latch m_closed;
};

/// The web-view-window plug-in.
class WebViewWindows {
public:
    virtual ~WebViewWindows() = default;
    /// Whether the web-view runtime can make windows here.
    virtual QCoro::Task<bool> isAvailable() = 0;
    /// A new window, shown, made from `config`. A window for another profile than the open
    /// windows' closes them first and drops what the old profile kept.
    virtual QCoro::Task<std::shared_ptr<WebViewWindow>> create(WebViewWindowConfig config) = 0;
    /// The account's session ended: closes every window and forgets every site's cookies,
    /// cache and storage, in memory and in every profile under `userDataFolder`.
    virtual void endSession(QString userDataFolder) = 0;
};

/// Removes every profile folder under `userDataFolder` except `keep` (none: all of them), and
/// what the engine left of those profiles in its own folder (removeEngineProfileLeftovers).
/// Failures are logged; what could not be removed is tried again at the next call.
void removeWebProfiles(const QString& userDataFolder, const QString& keep = {});

/// Removes the hosted pages' profiles ("account-…", "signed-out") except `keep` from the web
/// engine's own folder (`QtWebEngine/` in the application's data folder), where the engine
/// writes a named profile's history, icons and settings until it is told the profile's own
/// folder. Nothing else there is touched.
void removeEngineProfileLeftovers(const QString& keep = {});

/// Shows `window` again and raises it (not maximised), without waiting; the task keeps the
/// window alive until both steps are done.
void showAndRaise(std::shared_ptr<WebViewWindow> window);

/// The plug-in the program installs at start-up; without one no runtime is available.
extern const di::Provider<std::shared_ptr<WebViewWindows>> webViewWindowsProvider;

} // namespace tavrel::platform
