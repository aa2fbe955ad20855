#include "app/core/platform/url_launcher.h"

#include <QDesktopServices>

namespace tavrel::platform {

namespace {
class DesktopUrlLauncher final : public UrlLauncher {
public:
    QCoro::Task<bool> launch(QUrl url) override { co_return QDesktopServices::openUrl(url); }
};
} // namespace

const di::Provider<std::shared_ptr<UrlLauncher>> urlLauncherProvider(
    "urlLauncherProvider", [](di::Ref&) -> std::shared_ptr<UrlLauncher> { return std::make_shared<DesktopUrlLauncher>(); });

} // namespace tavrel::platform
