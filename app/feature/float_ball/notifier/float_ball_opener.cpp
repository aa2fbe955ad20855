#include "float_ball_opener.h"

#include <QUrl>

#include "base/async/async_value.h"
#include "base/platform/url_launcher.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router.h"
#include "app/core/toast/toast.h"
#include "app/feature/activity_webview/activity_launcher.h"
#include "app/feature/float_ball/model/float_ball.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::float_ball {

void openFloatBallCampaignPage(Router& router, const QString& url)
{
    ActivityLauncher::open(router, QString::fromLatin1(kFloatBallBizCode), url);
}

namespace {

QCoro::Task<> openPage(QPointer<di::Container> container, QString openType, QString url)
{
    if (!container || url.isEmpty()) co_return;
    switch (floatBallOpenTypeOf(openType)) {
    case FloatBallOpenType::external: {
        const QUrl address(url, QUrl::StrictMode);
        if (!address.isValid()) co_return;
        // Only web pages go to the system browser: the service's address must not start programs.
        if (!platform::isWebUrl(address)) {
            logging::Logger::app().warning(QStringLiteral("[FloatBall] refused to open a non-web address"));
            Toast::error(platform::refusedUrlMessage());
            co_return;
        }
        const auto launcher = container->read(platform::urlLauncherProvider);
        co_await platform::launchWebUrl(launcher, address);
        co_return;
    }
    case FloatBallOpenType::webview: {
        const auto router = container->read(appRouterProvider);
        openFloatBallCampaignPage(*router, url);
        co_return;
    }
    }
}

} // namespace

QCoro::Task<> openFloatBallPage(QPointer<di::Container> container, QString openType, QString url)
{
    // Nobody awaits a tap's work: a failure is logged here, never lost or left to end the program.
    try {
        co_await openPage(std::move(container), std::move(openType), std::move(url));
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::app().error(QStringLiteral("[FloatBall] opening the page failed"),
                                     describeError(std::current_exception()));
    }
}

} // namespace tavrel::float_ball
