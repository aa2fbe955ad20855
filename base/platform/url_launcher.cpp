#include "base/platform/url_launcher.h"

#include <QDesktopServices>

namespace tavrel::platform {

namespace {
class DesktopUrlLauncher final : public UrlLauncher {
public:
    QCoro::Task<bool> launch(QUrl url) override { co_return QDesktopServices::openUrl(url); }
};
} // namespace

bool isWebUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString refusedUrlMessage()
{
    return QStringLiteral("不支持打开此链接");
}

QCoro::Task<bool> launchWebUrl(std::shared_ptr<UrlLauncher> launcher, QUrl url)
{
    if (!launcher || !isWebUrl(url)) co_return false;
    co_return co_await launcher->launch(url);
}

const di::Provider<std::shared_ptr<UrlLauncher>> urlLauncherProvider("urlLauncherProvider",
                                                                     [](di::Ref&) -> std::shared_ptr<UrlLauncher> {
                                                                         return std::make_shared<DesktopUrlLauncher>();
                                                                     });

} // namespace tavrel::platform
