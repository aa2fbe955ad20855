// The time from a click that opens a campaign page to the first paint of its window: the
// campaign route's page is made (as the router makes it on the click) with the stand-in's
// campaign page as its address, and the clock stops at the first frame the web window shows
// after its page has loaded. The first round is cold (the web engine's library and its
// processes start with it); the others are warm (the engine is up, each round a new window).
// The waits let the event loop sleep until something happens, as the program's loop does: the
// web engine runs its browser-side work on that loop, and QTest::qWaitFor's 10 ms naps between
// checks held every step of a page load back (a warm page took 4.2 s under it, 0.2 s without).
// Run under an X server: build/<dir>/bench/hosted_page_bench [rounds].
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <unistd.h>

#include "app/core/platform/web_view_library.h"
#include "bench/event_wait.h"
#include "app/core/platform/window_manager.h"
#include "app/core/router/app_router.h"
#include "app/feature/activity_webview/window/windows_activity_web_view_page.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/fixtures/platform_fakes.h"
#include "tests/fixtures/stand_in_container.h"
#include "tests/support/fake_folders.h"

using namespace tavrel;

namespace {

QQuickWindow* webWindow()
{
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (auto* q = qobject_cast<QQuickWindow*>(w); q && q->isVisible() && q->property("heading").isValid()) return q;
    return nullptr;
}

/// One round's figures in milliseconds from the click; negative where the moment never came.
struct Round {
    double window = -1; // the page holds its window (engine, profile, window, readiness)
    double navigated = -1; // the window's first navigation of the campaign started
    double loaded = -1; // that navigation completed
    double ready = -1; // the page no longer counts its document as loading
    double painted = -1; // the web window's first frame after that
    // Each change of the window's navigation flag ("+ms" started, "-ms" ended) and of its
    // navigation count ("#n@ms", seen at the next check of the wait).
    QStringList steps;
    quint64 generation = 0;
};

/// The moments of one click: the page is made as the router makes it on the click, and the
/// clock stops at the web window's first frame after its page has loaded.
Round clickToFirstPaint(di::Container& c, Router& router, const QString& url)
{
    activity::ActivityArgs args;
    args.bizCode = QStringLiteral("bench");
    args.url = url;
    args.trusted = true;
    Round round;
    QElapsedTimer clock;
    clock.start();
    const auto now = [&clock] { return double(clock.nsecsElapsed()) / 1e6; };
    router.push(QStringLiteral("/activity?") + args.encodedQuery());
    auto page = std::make_unique<activity::WindowsActivityWebViewPage>(&c, args);
    page->start();
    QMetaObject::Connection frames, navigation;
    const bool seen = bench::waitUntil(
        [&] {
            if (round.painted >= 0) return true;
            if (page->window() && round.window < 0) {
                round.window = now();
                if (page->window()->isNavigating()) round.navigated = round.window;
                navigation = QObject::connect(page->window().get(), &platform::WebViewWindow::navigatingChanged,
                                              page.get(), [&](bool navigating) {
                                                  round.steps
                                                      << (navigating ? QStringLiteral("+") : QStringLiteral("-"))
                                                          + QString::number(now(), 'f', 0);
                                                  if (navigating && round.navigated < 0) round.navigated = now();
                                                  if (!navigating && round.navigated >= 0 && round.loaded < 0)
                                                      round.loaded = now();
                                              });
            }
            if (page->window() && page->window()->generation() != round.generation) {
                round.generation = page->window()->generation();
                round.steps << QStringLiteral("#%1@%2").arg(round.generation).arg(now(), 0, 'f', 0);
            }
            QQuickWindow* window = webWindow();
            if (!window || !page->window() || page->pageLoading() || frames) return false;
            round.ready = now();
            frames = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { round.painted = now(); });
            window->update();
            return false;
        },
        60000);
    QObject::disconnect(frames);
    QObject::disconnect(navigation);
    page->closeAndPop();
    page.reset();
    bench::waitUntil([] { return webWindow() == nullptr; }, 10000);
    if (!seen) round.painted = -1;
    return round;
}

double median(std::vector<Round> rounds, double Round::*field)
{
    std::sort(rounds.begin(), rounds.end(), [field](const Round& a, const Round& b) { return a.*field < b.*field; });
    return rounds[rounds.size() / 2].*field;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") && ::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking");
    // As the program sets up the web engine before its application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 6;

    test::BackendFixture backend;
    if (!backend.start()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    QTemporaryDir home;
    auto router = std::make_shared<Router>(RouterConfig{QStringLiteral("/"), appRoutes(), {}, 5, true});
    test::StandInContainerOptions options;
    options.extra.push_back(test::foldersAt(home.filePath("support")));
    options.extra.push_back(appRouterProvider.overrideWithValue(router));
    options.extra.push_back(
        platform::windowManagerProvider.overrideWithValue(std::make_shared<platform::FakeWindowManager>()));
    options.extra.push_back(platform::webViewWindowsProvider.overrideWithValue(platform::webViewWindowsOnFirstUse(
        QStringLiteral(TAVREL_WEBVIEW_LIBRARY), std::make_shared<test::FakeUrlLauncher>(), backend.caFile())));
    auto c = test::makeStandInContainer(backend, options);

    const QString url = backend.pages() + QStringLiteral("/pages/campaign");
    std::vector<Round> warm;
    const Round cold = clickToFirstPaint(*c, *router, url);
    for (int i = 1; i < rounds; ++i) warm.push_back(clickToFirstPaint(*c, *router, url));
    const double warmPaint = median(warm, &Round::painted);
    std::printf("hosted page click -> first paint: warm %.0f ms (median of %zu, target < 1500 ms), cold %.0f ms\n",
                warmPaint, warm.size(), cold.painted);
    // Where the time goes, from the click: the window ready to run scripts, its navigation
    // started, completed, the page counted as loaded (navigation done or its first bridge
    // request), painted.
    std::printf("hosted page phases (ms from the click): cold window %.0f, navigation %.0f, loaded %.0f, ready %.0f; "
                "warm window %.0f, navigation %.0f, loaded %.0f, ready %.0f\n",
                cold.window, cold.navigated, cold.loaded, cold.ready, median(warm, &Round::window),
                median(warm, &Round::navigated), median(warm, &Round::loaded), median(warm, &Round::ready));
    // The window's navigations one by one (the empty page it opens on, then the campaign's).
    std::printf("hosted page navigations (ms from the click): cold %s; last warm %s\n",
                qPrintable(cold.steps.join(u' ')), qPrintable(warm.back().steps.join(u' ')));
    return cold.painted < 0 || warmPaint < 0 ? 1 : 0;
}
