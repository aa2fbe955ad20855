#pragma once

#include <QList>
#include <QUrl>
#include <memory>

#include "base/async/latch.h"
#include "base/platform/url_launcher.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router.h"
#include "app/feature/float_ball/data/float_ball_datasource.h"

namespace tavrel::test {

/// Remembers every address handed to the system browser.
class FakeUrlLauncher final : public platform::UrlLauncher {
public:
    QList<QUrl> launched;
    QCoro::Task<bool> launch(QUrl url) override
    {
        launched << url;
        co_return true;
    }
};

/// Answers the ball's call with a set result; `hold` keeps the answer back until released.
class FakeFloatBallSource final : public float_ball::FloatBallDatasource {
public:
    FakeFloatBallSource() : float_ball::FloatBallDatasource(nullptr) { }
    api::Result<float_ball::FloatBall> answer = float_ball::FloatBall{};
    int calls = 0;
    bool hold = false;
    Latch release;
    QCoro::Task<api::Result<float_ball::FloatBall>> getFloatBall() override
    {
        ++calls;
        if (hold) co_await release.wait();
        co_return api::Result<float_ball::FloatBall>(answer);
    }
};

/// Face B's route table without redirects, on "/" (so a push shows on top).
inline std::shared_ptr<Router> plainRouter()
{
    return std::make_shared<Router>(RouterConfig{QStringLiteral("/"), appRoutes(), {}, 5, true});
}

/// A visible ball with a page.
inline float_ball::FloatBall sampleBall()
{
    float_ball::FloatBall b;
    b.show = true;
    b.icon = QStringLiteral("qrc:/assets/icons/fa-gift.svg");
    b.url = QStringLiteral("https://promo.example/ball?x=1&y=2");
    return b;
}

} // namespace tavrel::test

Q_DECLARE_METATYPE(tavrel::float_ball::FloatBall)
