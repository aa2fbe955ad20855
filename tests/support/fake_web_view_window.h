#pragma once

// A web-view window and plug-in that run nothing: a test scripts what evaluation answers,
// reads what was launched, posts page messages and drives navigations and the close button.

#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/platform/web_view_window.h"
#include "base/async/latch.h"
#include "base/platform/clipboard.h"

namespace tavrel::test {

class FakeWebViewWindow final : public platform::WebViewWindow {
public:
    explicit FakeWebViewWindow(platform::WebViewWindowConfig config) : config(std::move(config)) { }

    QCoro::Task<std::optional<QString>> evaluateScript(QString script) override
    {
        scripts.append(script);
        if (isClosed()) throw platform::PlatformError(QStringLiteral("closed"), QStringLiteral("window closed"));
        if (busy) {
            // A page whose script is busy: the evaluation answers once the test lets it.
            const auto gate = busy;
            co_await gate->wait();
        }
        if (evaluate) co_return evaluate(script);
        co_return std::nullopt;
    }
    QCoro::Task<> launchUrl(QUrl url) override
    {
        launched.append(url);
        if (onLaunch) onLaunch(url);
        co_return;
    }
    void addScriptToExecuteOnDocumentCreated(QString script) override { documentScripts.append(script); }
    int addWebMessageCallback(MessageCallback callback) override
    {
        callbacks.emplace(++m_nextId, std::move(callback));
        return m_nextId;
    }
    void removeWebMessageCallback(int id) override { callbacks.erase(id); }
    bool isNavigating() const override { return m_navigating; }
    quint64 generation() const override { return m_generation; }
    QUrl documentUrl() const override { return committed; }
    QCoro::Task<> setVisible(bool shown) override
    {
        visible = shown;
        calls.append(shown ? QStringLiteral("show") : QStringLiteral("hide"));
        co_return;
    }
    QCoro::Task<> bringToForeground() override
    {
        calls.append(QStringLiteral("foreground"));
        co_return;
    }
    QCoro::Task<> reload() override
    {
        calls.append(QStringLiteral("reload"));
        ++reloads;
        co_return;
    }
    void close() override
    {
        if (isClosed()) return;
        calls.append(QStringLiteral("close"));
        ++closes;
        markClosed();
    }
    void setTitle(QString title) override { titles.append(title); }
    void setTitleOrigin(QUrl origin) override { titleOrigins.append(origin); }

    // What a test drives.
    /// A main-document navigation starts (committing `url`) or completes.
    void startNavigation(QUrl url = {})
    {
        ++m_generation;
        if (!url.isEmpty()) committed = url;
        if (!m_navigating) {
            m_navigating = true;
            emit navigatingChanged(true);
        }
    }
    void completeNavigation()
    {
        if (m_navigating) {
            m_navigating = false;
            emit navigatingChanged(false);
        }
    }
    /// A navigation the window refused before it left the document (a mailto: link): it starts
    /// and ends, and the document that was there stays.
    void refuseNavigation()
    {
        if (m_navigating) return;
        m_navigating = true;
        emit navigatingChanged(true);
        m_navigating = false;
        emit navigatingChanged(false);
    }
    /// The page posts `text` from the committed document, or from a frame in it that reached
    /// the transport with an id of its own (`frameId`).
    void post(const QString& text, const QString& frameId = {})
    {
        const auto current = callbacks; // a callback may remove itself
        const QString from = frameId.isEmpty() ? documentId() : frameId;
        for (const auto& [id, callback] : current) callback({text, committed, m_generation, from});
    }
    /// The id the transport gives the current document.
    QString documentId() const { return QStringLiteral("doc-%1").arg(m_generation); }
    /// The user presses the window's own close button.
    void pressClose() { close(); }

    platform::WebViewWindowConfig config;
    std::function<std::optional<QString>(const QString&)> evaluate;
    std::function<void(const QUrl&)> onLaunch;
    QStringList scripts, documentScripts, calls, titles;
    /// While set and not fired, every evaluation waits for it (a page keeping its script busy).
    std::shared_ptr<Latch> busy;
    QList<QUrl> launched, titleOrigins;
    std::map<int, MessageCallback> callbacks;
    QUrl committed;
    bool visible = true;
    int reloads = 0, closes = 0;

private:
    bool m_navigating = false;
    quint64 m_generation = 0;
    int m_nextId = 0;
};

class FakeWebViewWindows final : public platform::WebViewWindows {
public:
    QCoro::Task<bool> isAvailable() override { co_return available; }
    QCoro::Task<std::shared_ptr<platform::WebViewWindow>> create(platform::WebViewWindowConfig config) override
    {
        if (creating) {
            // The runtime takes its time to make the window until the test lets it.
            const auto gate = creating;
            co_await gate->wait();
        }
        auto window = std::make_shared<FakeWebViewWindow>(config);
        if (prepare) prepare(*window);
        windows.push_back(window);
        co_return window;
    }
    std::shared_ptr<FakeWebViewWindow> last() const { return windows.empty() ? nullptr : windows.back(); }
    void endSession(QString userDataFolder) override
    {
        endedSessions.append(userDataFolder);
        for (const auto& window : windows) window->close();
    }

    bool available = true;
    /// While set and not fired, making a window waits for it.
    std::shared_ptr<Latch> creating;
    /// Runs on each new window before it is handed out (script answers, launch behaviour).
    std::function<void(FakeWebViewWindow&)> prepare;
    std::vector<std::shared_ptr<FakeWebViewWindow>> windows;
    QStringList endedSessions;
};

} // namespace tavrel::test
