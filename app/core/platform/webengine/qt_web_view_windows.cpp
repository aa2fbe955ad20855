#include "app/core/platform/webengine/qt_web_view_windows.h"
#include "app/core/platform/web_view_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QLibraryInfo>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QtWebEngineQuick/QQuickWebEngineProfile>
#include <map>

#include "app/core/platform/hosted_navigation.h"
#include "app/core/platform/webengine/tls_chain_check.h"
#include "app/core/platform/webengine/web_view_window_host.h"
#include "base/logging/logger.h"
#include "base/platform/clipboard.h"

namespace tavrel::platform {

namespace {

const logging::Logger& logger()
{
    return logging::Logger::named("WebViewWindow");
}

/// How long one evaluation may take before it counts as failed (a window still starting).
constexpr int kEvaluationLimitMs = 3000;

/// The page-side transport: `window.chrome.webview.postMessage(text)` and its "message" event
/// over the web channel. What the page posts before the channel is up waits in a queue. Each
/// document gets a random id that it cannot change, so answers land in it and no later one.
QString transportScript()
{
    QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channelJs.open(QIODevice::ReadOnly);
    return QStringLiteral(
               "(function () {\n"
               "if (window.chrome && window.chrome.webview && window.chrome.webview.__tavrelTransport) return;\n")
        + QString::fromUtf8(channelJs.readAll()) + QStringLiteral(R"JS(
var words = new Uint32Array(4);
window.crypto.getRandomValues(words);
var documentId = Array.prototype.map.call(words, function (w) { return w.toString(16); }).join('-');
Object.defineProperty(window, '__tavrelDocument', { value: documentId, writable: false, configurable: false });
// The page's "message" listeners hear through the browser's own dispatch: what one throws is
// reported as any listener's error is, and the listeners after it still hear the message.
var queue = [], port = null, listeners = new EventTarget();
function send(text) { port.postMessage(String(text), documentId); }
var webview = {
    __tavrelTransport: true,
    postMessage: function (text) { if (port) send(text); else queue.push(text); },
    addEventListener: function (type, fn) {
        if (type === 'message' && typeof fn === 'function') listeners.addEventListener(type, fn);
    },
    removeEventListener: function (type, fn) { listeners.removeEventListener(type, fn); }
};
window.chrome = window.chrome || {};
window.chrome.webview = webview;
if (typeof qt === 'undefined' || !qt.webChannelTransport) return;
new QWebChannel(qt.webChannelTransport, function (channel) {
    port = channel.objects.tavrelPort;
    port.message.connect(function (text) { listeners.dispatchEvent(new MessageEvent('message', { data: text })); });
    queue.splice(0).forEach(send);
});
})();
)JS");
}

QWebEngineScript documentScript(const QString& name, const QString& source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

bool isBlankPage(const QUrl& url)
{
    return url.isEmpty() || url.scheme().toLower() == QLatin1String("about");
}

/// The object the page's transport talks to.
class MessagePort final : public QObject {
    Q_OBJECT
public:
    std::function<void(const QString&, const QString&)> onMessage;
    Q_INVOKABLE void postMessage(const QString& text, const QString& documentId)
    {
        if (onMessage) onMessage(text, documentId);
    }
signals:
    void message(const QString& text);
};

class QtWebViewWindows;

class QtWebViewWindow final : public WebViewWindow, private WebViewWindowHost::Window {
    Q_OBJECT
public:
    /// A window made from `component` (the window page, compiled once for every window).
    QtWebViewWindow(QQmlComponent& component, QQuickWebEngineProfile* profile, const WebViewWindowConfig& config,
                    std::shared_ptr<UrlLauncher> launcher, QList<QSslCertificate> authorities)
        : m_launcher(std::move(launcher)), m_authorities(std::move(authorities)), m_title(config.title),
          m_allowPlainHttp(config.allowPlainHttp), m_popUps(Clock::system())
    {
        // Owned by its shared pointer, the host by this: the script engine must never collect them.
        QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
        m_host = std::make_unique<WebViewWindowHost>(static_cast<WebViewWindowHost::Window&>(*this));
        QJSEngine::setObjectOwnership(m_host.get(), QJSEngine::CppOwnership);
        if (!component.isReady())
            throw PlatformError(QStringLiteral("create"),
                                component.isLoading() ? QStringLiteral("window page still loading")
                                                      : component.errorString());
        QObject* root = component.beginCreate(component.engine()->rootContext());
        m_window = qobject_cast<QQuickWindow*>(root);
        if (!m_window) {
            delete root;
            throw PlatformError(QStringLiteral("create"), component.errorString());
        }
        component.setInitialProperties(m_window,
                                       {{QStringLiteral("host"), QVariant::fromValue<QObject*>(m_host.get())}});
        m_window->setProperty("heading", config.title);
        m_window->setProperty("stripHeight", config.titleBarHeight);
        m_window->setProperty("stripColor", config.stripBackground);
        m_window->setProperty("stripTextColor", config.stripText);
        m_window->setProperty("dividerColor", config.stripDivider);
        m_window->setColor(config.background);
        component.completeCreate();
        m_view = m_window->property("view").value<QObject*>();
        m_view->setProperty("profile", QVariant::fromValue(profile));
        m_port = new MessagePort;
        m_port->setParent(this);
        m_port->onMessage = [this](const QString& text, const QString& documentId) {
            // A document that speaks has loaded enough to be seen, whatever the engine has said.
            uncover();
            const WebMessage message{text, m_view ? m_view->property("url").toUrl() : QUrl(), m_generation, documentId};
            const auto current = m_callbacks;
            for (const auto& [id, callback] : current) callback(message);
        };
        QObject* channel = m_window->property("channel").value<QObject*>();
        QMetaObject::invokeMethod(
            channel, "registerObjects",
            Q_ARG(QVariantMap, (QVariantMap{{QStringLiteral("tavrelPort"), QVariant::fromValue<QObject*>(m_port)}})));
        insertScript(documentScript(QStringLiteral("tavrel-transport"), transportScript()));
        m_window->setTitle(config.title);
        m_window->setFlag(Qt::Window);
        if (config.usePositionAndSize) m_window->setPosition(config.x, config.y);
        m_window->resize(config.width, config.height);
        if (config.openMaximized) m_window->showMaximized();
        else m_window->show();
        m_view->setProperty("url", QUrl(QStringLiteral("about:blank")));
    }

    ~QtWebViewWindow() override
    {
        // The page may still call its host until its window is deleted: the host goes first.
        m_host.reset();
        if (m_window) releaseWindow();
    }

    QCoro::Task<std::optional<QString>> evaluateScript(QString script) override
    {
        if (isClosed() || !m_view)
            throw PlatformError(QStringLiteral("closed"), QStringLiteral("web-view window closed"));
        const int id = ++m_nextEvaluation;
        auto& pending = m_evaluations[id];
        QQmlEngine* engine = qmlEngine(m_window);
        QJSValue maker =
            engine->evaluate(QStringLiteral("(function (host, id) { return function (result) { host.scriptResult(id, "
                                            "result === undefined ? undefined : JSON.stringify(result)); }; })"));
        QJSValue callback = maker.call({engine->toScriptValue<QObject*>(this), QJSValue(id)});
        QMetaObject::invokeMethod(m_view, "runJavaScript", Q_ARG(QString, script), Q_ARG(QJSValue, callback));
        QTimer::singleShot(kEvaluationLimitMs, this, [this, id] { settle(id, std::nullopt, true); });
        QPointer<QtWebViewWindow> self(this);
        co_await pending.done.wait();
        if (!self) throw PlatformError(QStringLiteral("closed"), QStringLiteral("web-view window closed"));
        auto node = m_evaluations.extract(id);
        if (node.mapped().failed)
            throw PlatformError(QStringLiteral("script"), QStringLiteral("the window did not run the script"));
        co_return std::optional<QString>(node.mapped().result);
    }

    Q_INVOKABLE void scriptResult(int id, const QVariant& result)
    {
        settle(id, result.isValid() && !result.isNull() ? std::optional<QString>(result.toString()) : std::nullopt,
               false);
    }

    QCoro::Task<> launchUrl(QUrl url) override
    {
        if (isClosed() || !m_view)
            throw PlatformError(QStringLiteral("closed"), QStringLiteral("web-view window closed"));
        m_launched = url;
        m_view->setProperty("url", url);
        co_return;
    }

    void setTitle(QString title) override
    {
        m_title = std::move(title);
        if (m_window) m_window->setTitle(m_title);
        showStrip();
    }

    void setTitleOrigin(QUrl origin) override
    {
        m_titleOrigin = std::move(origin);
        showStrip();
    }

    void addScriptToExecuteOnDocumentCreated(QString script) override
    {
        insertScript(documentScript(QStringLiteral("tavrel-document-%1").arg(++m_scriptCount), script));
    }

    int addWebMessageCallback(MessageCallback callback) override
    {
        m_callbacks.emplace(++m_nextCallback, std::move(callback));
        return m_nextCallback;
    }
    void removeWebMessageCallback(int id) override { m_callbacks.erase(id); }
    bool isNavigating() const override { return m_navigating; }
    quint64 generation() const override { return m_generation; }
    QUrl documentUrl() const override { return m_document; }

    QCoro::Task<> setVisible(bool visible) override
    {
        if (m_window && !isClosed()) m_window->setVisible(visible);
        co_return;
    }
    QCoro::Task<> bringToForeground() override
    {
        if (m_window && !isClosed()) {
            if (m_window->visibility() == QWindow::Minimized || !m_window->isVisible()) m_window->showNormal();
            m_window->raise();
            m_window->requestActivate();
        }
        co_return;
    }
    QCoro::Task<> reload() override
    {
        if (m_view && !isClosed()) QMetaObject::invokeMethod(m_view, "reload");
        co_return;
    }
    void close() override
    {
        if (isClosed()) return;
        if (m_window) m_window->close(); // closing → finish()
        finish();
    }

private:
    // What the page tells its host (WebViewWindow.qml).
    bool navigationAllowed(const QUrl& url, bool mainFrame) override
    {
        const bool allowed =
            mainFrame ? mainFrameNavigationAllowed(url, m_allowPlainHttp) : subFrameNavigationAllowed(url);
        // The scheme only: the address may carry a user's data.
        if (!allowed)
            logger().info(QStringLiteral("refused ")
                          + (mainFrame ? QStringLiteral("navigation") : QStringLiteral("frame navigation"))
                          + QStringLiteral(" of scheme ") + url.scheme());
        return allowed;
    }

    void documentChanged(const QUrl& url) override
    {
        m_document = url;
        showStrip();
        dropBlankEntry();
    }

    void loadingChanged(int status, const QUrl& url, int errorDomain, int errorCode, const QString& error) override
    {
        Q_UNUSED(url);
        if (isClosed()) return;
        if (status != QWebEngineLoadingInfo::LoadStartedStatus) dropBlankEntry();
        // A page that cannot be reached at all; an abandoned or refused navigation (internal)
        // is not that.
        if (status == QWebEngineLoadingInfo::LoadFailedStatus
            && (errorDomain == QWebEngineLoadingInfo::ConnectionErrorDomain
                || errorDomain == QWebEngineLoadingInfo::CertificateErrorDomain
                || errorDomain == QWebEngineLoadingInfo::HttpErrorDomain
                || errorDomain == QWebEngineLoadingInfo::DnsErrorDomain)) {
            QPointer<QtWebViewWindow> self(this);
            emit loadFailed(error, loadFailedOnAnswer(errorCode));
            if (!self) return;
        }
        // The server's own error page in place of the page asked for.
        if (status != QWebEngineLoadingInfo::LoadStartedStatus
            && errorDomain == QWebEngineLoadingInfo::HttpStatusCodeDomain && errorCode >= 400) {
            QPointer<QtWebViewWindow> self(this);
            emit loadRefused(errorCode);
            if (!self) return;
        }
        const bool navigating = status == QWebEngineLoadingInfo::LoadStartedStatus;
        // The cover goes with the first page that loaded, or whose load ended with a document
        // of its own committed (the server's error page among them): a load the engine aborts
        // for a newer one of the same address may never say it succeeded.
        if ((status == QWebEngineLoadingInfo::LoadSucceededStatus && !isBlankPage(url))
            || (!navigating && !m_document.isEmpty() && !isBlankPage(m_document)))
            uncover();
        if (navigating) ++m_generation;
        if (navigating == m_navigating) return;
        m_navigating = navigating;
        emit navigatingChanged(navigating);
    }

    void windowClosing() override
    {
        QTimer::singleShot(0, this, [this] { finish(); });
    }

    void popUp(const QUrl& url, bool userInitiated) override
    {
        // Never a window of ours: a web address the user asked for goes to the system browser,
        // a few a minute; anything else nowhere.
        if (!m_popUps.admit(url, userInitiated)) {
            logger().info(QStringLiteral("refused pop-up of scheme ") + url.scheme()
                          + (userInitiated ? QString() : QStringLiteral(" (no user gesture)")));
            return;
        }
        launchWebUrl(m_launcher, url);
    }

    void certificateError(QWebEngineCertificateError error) override
    {
        const QString host = error.url().host();
        if (chainVerifiesAgainst(error.certificateChain(), m_authorities, host)) {
            error.acceptCertificate();
            return;
        }
        logger().info(QStringLiteral("refused certificate of ") + error.url().scheme() + QStringLiteral("://") + host
                      + QStringLiteral(": ") + error.description());
        error.rejectCertificate();
    }

    struct Evaluation {
        Latch done;
        std::optional<QString> result;
        bool failed = false;
    };

    void settle(int id, std::optional<QString> result, bool failed)
    {
        const auto found = m_evaluations.find(id);
        if (found == m_evaluations.end() || found->second.done.isDone()) return;
        found->second.result = std::move(result);
        found->second.failed = failed;
        found->second.done.fire();
    }

    /// The window goes at the next turn of the event loop: a script's answer the view still
    /// delivers until then finds its engine alive.
    void releaseWindow() { m_window->deleteLater(); }

    /// The blank document the window was made with (so that it runs scripts before its page
    /// comes) is no page of the user's: once the first page is in, that entry leaves the history.
    /// A page's "back" from its first page then stays on it, as in a browser's new tab, instead
    /// of blanking the window and losing what the user typed. Nothing once the first entry is
    /// a page's own; the engine keeps an entry whose navigation is still pending.
    void dropBlankEntry()
    {
        if (!m_view) return;
        auto* history = qobject_cast<QWebEngineHistory*>(m_view->property("history").value<QObject*>());
        if (!history || history->count() < 2) return;
        if (!isBlankPage(history->itemAt(0).url()) || isBlankPage(history->currentItem().url())) return;
        history->clear();
    }

    /// The window shows its page from now on, never again its loading cover.
    void uncover()
    {
        if (m_window) m_window->setProperty("pageShown", true);
    }

    void showStrip()
    {
        if (m_window)
            m_window->setProperty("stripText",
                                  hostedStripText(m_title, m_titleOrigin.value_or(m_launched), m_document));
    }

    void insertScript(const QWebEngineScript& script)
    {
        QObject* scripts = m_view->property("userScripts").value<QObject*>();
        QMetaObject::invokeMethod(scripts, "insert", Q_ARG(QWebEngineScript, script));
    }

    void finish()
    {
        if (isClosed()) return;
        if (m_navigating) m_navigating = false;
        // Evaluations still waiting fail instead of hanging.
        for (auto& [id, evaluation] : m_evaluations) evaluation.failed = true;
        std::vector<int> waiting;
        for (const auto& [id, evaluation] : m_evaluations) waiting.push_back(id);
        if (m_window) {
            m_window->hide();
            releaseWindow();
            m_window = nullptr;
            m_view = nullptr;
        }
        QPointer<QtWebViewWindow> self(this);
        for (int id : waiting) {
            if (!self) return;
            settle(id, std::nullopt, true);
        }
        if (self) markClosed();
    }

    std::shared_ptr<UrlLauncher> m_launcher;
    QList<QSslCertificate> m_authorities;
    QString m_title;
    bool m_allowPlainHttp = false;
    PopUpGate m_popUps;
    QUrl m_launched, m_document;
    std::optional<QUrl> m_titleOrigin;
    std::unique_ptr<WebViewWindowHost> m_host;
    QPointer<QQuickWindow> m_window;
    QPointer<QObject> m_view;
    MessagePort* m_port = nullptr;
    std::map<int, MessageCallback> m_callbacks;
    std::map<int, Evaluation> m_evaluations;
    int m_nextCallback = 0, m_nextEvaluation = 0, m_scriptCount = 0;
    bool m_navigating = false;
    quint64 m_generation = 0;
};

class QtWebViewWindows final : public WebViewWindows {
public:
    QtWebViewWindows(std::shared_ptr<UrlLauncher> launcher, QString extraCaFile)
        : m_launcher(std::move(launcher)), m_extraCaFile(std::move(extraCaFile))
    { }
    ~QtWebViewWindows() override
    {
        // After the windows it made, whose deletion was asked for when they closed: a view
        // still alive may run a script's answer into its engine.
        if (m_engine) m_engine->deleteLater();
    }

    QCoro::Task<bool> isAvailable() override
    {
        const QString process = QDir(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath))
                                    .filePath(QStringLiteral("QtWebEngineProcess"));
        co_return QFileInfo::exists(process) || qEnvironmentVariableIsSet("QTWEBENGINEPROCESS_PATH");
    }

    QCoro::Task<std::shared_ptr<WebViewWindow>> create(WebViewWindowConfig config) override
    {
        if (!m_engine) {
            m_engine = new QQmlEngine;
            // The window's and the profile's pages are of the module Tavrel.WebView, in this library.
            m_engine->addImportPath(QStringLiteral("qrc:/"));
            if (!m_extraCaFile.isEmpty()) m_authorities = QSslCertificate::fromPath(m_extraCaFile);
            // Compiled once: every later window is only made from it.
            m_windowComponent = new QQmlComponent(m_engine, m_engine);
            m_windowComponent->loadUrl(QUrl(QStringLiteral("qrc:/Tavrel/WebView/WebViewWindow.qml")));
        }
        // Another account's profile never serves this window: its windows close and its data goes.
        if (m_profile && m_profileName != config.profile) dropProfile(config.userDataFolder);
        if (!m_profile) makeProfile(config);
        auto window =
            std::make_shared<QtWebViewWindow>(*m_windowComponent, m_profile, config, m_launcher, m_authorities);
        m_windows.removeIf([](const QPointer<QtWebViewWindow>& w) { return w.isNull(); });
        m_windows.append(QPointer<QtWebViewWindow>(window.get()));
        co_return window;
    }

    void endSession(QString userDataFolder) override
    {
        dropProfile(userDataFolder);
        // A profile not in use (a former account's, one left by an earlier run) goes at once.
        removeWebProfiles(userDataFolder);
    }

private:
    /// One persistent profile per account, shared by that account's hosted pages and kept
    /// between runs in its folder under the user-data folder only.
    void makeProfile(const WebViewWindowConfig& config)
    {
        QQmlComponent component(m_engine, QUrl(QStringLiteral("qrc:/Tavrel/WebView/WebViewProfile.qml")));
        QObject* made = component.beginCreate(m_engine->rootContext());
        auto* profile = qobject_cast<QQuickWebEngineProfile*>(made);
        if (!profile) {
            delete made;
            throw PlatformError(QStringLiteral("create"), component.errorString());
        }
        profile->setParent(m_engine);
        const QString folder = QDir(config.userDataFolder).filePath(config.profile);
        // On disk, in the account's folder: a profile made without a storage name is off the
        // record (memory only) until told otherwise. Its folders first: a named profile that
        // goes on the record without them opens its history, icons and settings in the
        // engine's own folder (QtWebEngine/<name>), which would outlive the account.
        profile->setPersistentStoragePath(folder);
        profile->setCachePath(QDir(folder).filePath(QStringLiteral("Cache")));
        profile->setStorageName(config.profile);
        profile->setOffTheRecord(false);
        profile->setPersistentCookiesPolicy(QQuickWebEngineProfile::AllowPersistentCookies);
        component.completeCreate();
        m_profile = profile;
        m_profileName = config.profile;
        removeWebProfiles(config.userDataFolder, config.profile);
    }

    /// Closes every window and lets the profile go; its folder is removed once the engine has
    /// let go of its files (and again by the next sweep).
    void dropProfile(const QString& userDataFolder)
    {
        const auto open = m_windows;
        m_windows.clear();
        for (const auto& window : open)
            if (window) window->close();
        if (!m_profile) return;
        // The windows' views go first (deleted in the order their deletion was asked for).
        m_profile->deleteLater();
        m_profile = nullptr;
        const QString folder = QDir(userDataFolder).filePath(m_profileName);
        m_profileName.clear();
        QTimer::singleShot(1000, [folder] {
            QDir dir(folder);
            if (dir.exists() && !dir.removeRecursively())
                logger().warning(QStringLiteral("could not remove a former web profile"));
            removeEngineProfileLeftovers();
        });
    }

    std::shared_ptr<UrlLauncher> m_launcher;
    QString m_extraCaFile;
    QList<QSslCertificate> m_authorities;
    QQmlEngine* m_engine = nullptr;
    QQmlComponent* m_windowComponent = nullptr;
    QQuickWebEngineProfile* m_profile = nullptr;
    QString m_profileName;
    QList<QPointer<QtWebViewWindow>> m_windows;
};

} // namespace

std::shared_ptr<WebViewWindows> makeQtWebViewWindows(std::shared_ptr<UrlLauncher> launcher, QString extraCaFile)
{
    return std::make_shared<QtWebViewWindows>(std::move(launcher), std::move(extraCaFile));
}

} // namespace tavrel::platform

#include "qt_web_view_windows.moc"

extern "C" Q_DECL_EXPORT void
tavrel_make_web_view_windows(const std::shared_ptr<tavrel::platform::UrlLauncher>& launcher, const QString& extraCaFile,
                             std::shared_ptr<tavrel::platform::WebViewWindows>& out)
{
    static_assert(std::is_same_v<decltype(&tavrel_make_web_view_windows), tavrel::platform::WebViewWindowsFactory>);
    // Read by the engine when its first page is made, which comes after this: every hosted page
    // then keeps its origin's isolation whatever `document.domain` it sets.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            tavrel::platform::hostedPageChromiumFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
    out = tavrel::platform::makeQtWebViewWindows(launcher, extraCaFile);
}
