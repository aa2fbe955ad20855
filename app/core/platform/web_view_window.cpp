#include "app/core/platform/web_view_window.h"

#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>

#include "base/logging/logger.h"

namespace tavrel::platform {

namespace {
/// What a build without the web engine has: no runtime, so no window is ever made.
class NoWebViewWindows final : public WebViewWindows {
public:
    QCoro::Task<bool> isAvailable() override { co_return false; }
    QCoro::Task<std::shared_ptr<WebViewWindow>> create(WebViewWindowConfig) override
    {
        throw std::runtime_error("no web-view runtime");
        co_return std::shared_ptr<WebViewWindow>();
    }
    void endSession(QString userDataFolder) override { removeWebProfiles(userDataFolder); }
};
} // namespace

void removeEngineProfileLeftovers(const QString& keep)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty()) return;
    static const QRegularExpression kProfileName(QStringLiteral("^(account-[0-9a-f]+|signed-out)$"));
    const QDir root(QDir(data).filePath(QStringLiteral("QtWebEngine")));
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (name == keep || !kProfileName.match(name).hasMatch()) continue;
        QDir folder(root.filePath(name));
        if (!folder.removeRecursively())
            logging::Logger::named("WebViewWindow").warning(QStringLiteral("could not remove web profile ") + name);
    }
}

void removeWebProfiles(const QString& userDataFolder, const QString& keep)
{
    removeEngineProfileLeftovers(keep);
    if (userDataFolder.isEmpty()) return;
    const QDir root(userDataFolder);
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (name == keep) continue;
        QDir folder(root.filePath(name));
        if (!folder.removeRecursively())
            logging::Logger::named("WebViewWindow").warning(QStringLiteral("could not remove web profile ") + name);
    }
}

void showAndRaise(std::shared_ptr<WebViewWindow> window)
{
    if (!window) return;
    [](std::shared_ptr<WebViewWindow> w) -> QCoro::Task<> {
        co_await w->setVisible(true);
        co_await w->bringToForeground();
    }(std::move(window));
}

QCoro::Task<> WebViewWindow::closedNotification()
{
    // The latch lives in this window: the caller keeps the window while it waits.
    co_await m_closed.wait();
}

void WebViewWindow::markClosed()
{
    if (m_closed.isDone()) return;
    // A receiver may let go of the last reference to this window.
    QPointer<WebViewWindow> self(this);
    emit closed();
    // Last: a waiter resumed here may let go of the window too.
    if (self) m_closed.fire();
}

const di::Provider<std::shared_ptr<WebViewWindows>>
    webViewWindowsProvider("webViewWindowsProvider", [](di::Ref&) -> std::shared_ptr<WebViewWindows> {
        return std::make_shared<NoWebViewWindows>();
    });

} // namespace tavrel::platform
