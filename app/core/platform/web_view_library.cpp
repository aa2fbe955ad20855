#include "app/core/platform/web_view_library.h"

#include <QLibrary>
#include <stdexcept>

#include "base/logging/logger.h"

namespace tavrel::platform {

namespace {

// The web engine (Chromium) is a large set of libraries: mapping it at start-up cost every run
// time and memory before the first frame, whether or not a hosted page ever opens.
class WebViewWindowsOnFirstUse final : public WebViewWindows {
public:
    WebViewWindowsOnFirstUse(QString libraryPath, std::shared_ptr<UrlLauncher> launcher, QString extraCaFile)
        : m_libraryPath(std::move(libraryPath)), m_launcher(std::move(launcher)), m_extraCaFile(std::move(extraCaFile))
    { }

    QCoro::Task<bool> isAvailable() override
    {
        const std::shared_ptr<WebViewWindows> windows = loaded();
        if (!windows) co_return false;
        co_return co_await windows->isAvailable();
    }

    QCoro::Task<std::shared_ptr<WebViewWindow>> create(WebViewWindowConfig config) override
    {
        const std::shared_ptr<WebViewWindows> windows = loaded();
        if (!windows) throw std::runtime_error("no web-view runtime");
        co_return co_await windows->create(std::move(config));
    }

    void endSession(QString userDataFolder) override
    {
        // Never loads the engine for this: without it nothing of a profile is in memory.
        if (m_windows) m_windows->endSession(std::move(userDataFolder));
        else removeWebProfiles(userDataFolder);
    }

private:
    std::shared_ptr<WebViewWindows> loaded()
    {
        if (m_windows || m_failed) return m_windows;
        // Kept loaded for the rest of the process: its windows and profile outlive any caller.
        QLibrary library(m_libraryPath);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        const auto factory = reinterpret_cast<WebViewWindowsFactory>(library.resolve(kWebViewWindowsFactory));
        if (factory) factory(m_launcher, m_extraCaFile, m_windows);
        if (!m_windows) {
            m_failed = true;
            logging::Logger::app().error(QStringLiteral("[WebView] runtime not loaded: ") + library.errorString());
        }
        return m_windows;
    }

    QString m_libraryPath;
    std::shared_ptr<UrlLauncher> m_launcher;
    QString m_extraCaFile;
    std::shared_ptr<WebViewWindows> m_windows;
    bool m_failed = false;
};

} // namespace

std::shared_ptr<WebViewWindows> webViewWindowsOnFirstUse(QString libraryPath, std::shared_ptr<UrlLauncher> launcher,
                                                         QString extraCaFile)
{
    return std::make_shared<WebViewWindowsOnFirstUse>(std::move(libraryPath), std::move(launcher),
                                                      std::move(extraCaFile));
}

} // namespace tavrel::platform
