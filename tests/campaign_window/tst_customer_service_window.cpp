// The customer-service page's window on a fake window and a fake clock: opening, the 20 s load
// watchdog, reload, and the two lifetimes tied together (closing the window pops the page once,
// leaving the page closes the window).

#include <QTemporaryDir>
#include <QTest>

#include "app/core/router/app_router.h"
#include "app/feature/customer_service/notifier/customer_service_window_controller.h"
#include "base/time/clock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_folders.h"
#include "tests/support/fake_web_view_window.h"
#include "tests/support/log_capture.h"

using namespace tavrel;
using customer_service::WindowsCustomerServiceWebViewPage;

namespace {

const QString kUrl = QStringLiteral("https://cs.test/pages/customer-service?uid=7&ts=1&sign=abc&lang=en");

struct Fixture {
    QTemporaryDir home;
    FakeClock clock;
    std::shared_ptr<test::FakeWebViewWindows> windows = std::make_shared<test::FakeWebViewWindows>();
    std::shared_ptr<Router> router =
        std::make_shared<Router>(RouterConfig{QStringLiteral("/"), appRoutes(), {}, 5, true});
    di::Container container{{clockProvider.overrideWithValue(&clock), test::foldersAt(home.filePath("support")),
                             platform::webViewWindowsProvider.overrideWithValue(windows),
                             appRouterProvider.overrideWithValue(router)}};

    Fixture()
    {
        // A window whose launches start a navigation, as a page that loads does.
        windows->prepare = [](test::FakeWebViewWindow& w) {
            w.onLaunch = [&w](const QUrl& url) { w.startNavigation(url); };
        };
        router->pushPage(QStringLiteral("CustomerServiceWebViewPage"), {{QStringLiteral("url"), kUrl}});
    }
    std::unique_ptr<WindowsCustomerServiceWebViewPage> openPage()
    {
        auto page = std::make_unique<WindowsCustomerServiceWebViewPage>(&container, kUrl);
        test::runOnClock(page->open(), clock);
        return page;
    }
};

} // namespace

class TstCustomerServiceWindow : public QObject {
    Q_OBJECT
private slots:
    void opensItsWindowAndShowsWhereItIs()
    {
        Fixture f;
        test::LogCapture logs;
        auto page = f.openPage();
        const auto window = f.windows->last();
        QCOMPARE(window->config.title, QStringLiteral("在线客服"));
        QCOMPARE(window->config.width, 1080);
        QCOMPARE(window->config.height, 760);
        QCOMPARE(window->launched, QList<QUrl>{QUrl(kUrl)});
        QCOMPARE(page->view(), tavrel::widgets::WebWindowView::Value::Status);
        QVERIFY(page->pageLoading());
        window->completeNavigation();
        QVERIFY(!page->pageLoading());
        // The address is logged without its signed query.
        const QString log = logs.messages("app").join('\n');
        QVERIFY(log.contains("[CustomerService] opening https://cs.test/pages/customer-service lang=en"));
        QVERIFY(!log.contains("sign=abc"));
    }

    void missingRuntimeShowsTheErrorAndRetries()
    {
        Fixture f;
        f.windows->available = false;
        auto page = f.openPage();
        QCOMPARE(page->view(), tavrel::widgets::WebWindowView::Value::Error);
        QCOMPARE(page->errorMessage(), QStringLiteral("未检测到 Microsoft Edge WebView2 Runtime"));
        f.windows->available = true;
        // The retry is a gesture of its own.
        f.clock.advance(Millis(tavrel::widgets::gestureIntervalMs()));
        page->reload();
        QVERIFY(
            test::advanceUntil(f.clock, [&] { return page->view() == tavrel::widgets::WebWindowView::Value::Status; }));
        QCOMPARE(f.windows->windows.size(), std::size_t(1));
    }

    void loadWatchdogClosesTheWindowAfter20s()
    {
        Fixture f;
        auto page = f.openPage();
        const auto window = f.windows->last();
        // Navigations that complete keep it quiet; each start restarts the 20 s.
        f.clock.advance(Millis(15000));
        window->completeNavigation();
        window->startNavigation();
        f.clock.advance(Millis(19000));
        QCOMPARE(page->view(), tavrel::widgets::WebWindowView::Value::Status);
        f.clock.advance(Millis(1000));
        QCOMPARE(page->view(), tavrel::widgets::WebWindowView::Value::Error);
        QCOMPARE(page->errorMessage(), QStringLiteral("客服页面加载超时，请检查网络后重试"));
        QVERIFY(window->isClosed());
        QCOMPARE(f.router->stack().size(), std::size_t(2)); // an error keeps the page
    }

    void reloadWithAWindowReloadsItsPage()
    {
        Fixture f;
        auto page = f.openPage();
        const auto window = f.windows->last();
        window->completeNavigation();
        page->reload();
        QCOMPARE(window->reloads, 1);
        QCOMPARE(f.windows->windows.size(), std::size_t(1));
    }

    void closingTheWindowPopsThePageOnce()
    {
        Fixture f;
        auto page = f.openPage();
        f.windows->last()->pressClose();
        QCOMPARE(f.router->stack().size(), std::size_t(1));
        QVERIFY(!page->window());
    }

    void backClosesTheWindowAndPopsOnce()
    {
        Fixture f;
        auto page = f.openPage();
        const auto window = f.windows->last();
        page->closeAndPop();
        QCOMPARE(window->closes, 1);
        QCOMPARE(f.router->stack().size(), std::size_t(1));
    }

    void leavingThePageClosesTheWindow()
    {
        Fixture f;
        auto page = f.openPage();
        const auto window = f.windows->last();
        page.reset();
        QVERIFY(window->isClosed());
        QCOMPARE(f.router->stack().size(), std::size_t(2)); // leaving is the navigator's business
    }

    void pageGoneWhileTheWindowIsMadeClosesIt()
    {
        Fixture f;
        // The window appears only after the readiness probe's first failure (50 ms later).
        int probes = 0;
        f.windows->prepare = [&](test::FakeWebViewWindow& w) {
            w.evaluate = [&](const QString&) -> std::optional<QString> {
                if (++probes == 1) throw std::runtime_error("starting");
                return QStringLiteral("\"complete\"");
            };
        };
        auto page = std::make_unique<WindowsCustomerServiceWebViewPage>(&f.container, kUrl);
        page->open();
        page.reset();
        f.clock.advance(Millis(100));
        QCOMPARE(f.windows->windows.size(), std::size_t(1));
        QVERIFY(f.windows->last()->isClosed());
    }
};

QTEST_GUILESS_MAIN(TstCustomerServiceWindow)
#include "tst_customer_service_window.moc"
