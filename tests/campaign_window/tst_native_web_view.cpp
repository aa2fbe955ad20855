// The window operations: creation (runtime, storage folder, readiness), the readiness wait and
// the launch check, on a fake window and a fake clock.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/platform/native_web_view.h"
#include "app/core/platform/web_view_library.h"
#include "base/time/clock.h"
#include "tests/support/await.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_folders.h"
#include "tests/support/fake_web_view_window.h"

using namespace tavrel;
using namespace tavrel::platform;

namespace {

struct Fixture {
    QTemporaryDir home;
    FakeClock clock;
    std::shared_ptr<test::FakeWebViewWindows> windows = std::make_shared<test::FakeWebViewWindows>();
    di::Container container{{clockProvider.overrideWithValue(&clock), test::foldersAt(home.filePath("support")),
                             webViewWindowsProvider.overrideWithValue(windows)}};
};

QString errorOf(auto run)
{
    try {
        run();
    } catch (...) {
        return failureText(std::current_exception());
    }
    return QStringLiteral("<no error>");
}

} // namespace

class TstNativeWebView : public QObject {
    Q_OBJECT
private slots:
    void createMakesStorageAndAReadyWindow()
    {
        Fixture f;
        QDir().mkpath(f.home.filePath("support/WebView2")); // an existing folder is reused
        auto window = test::runOnClock(createWindowsNativeWebView(f.container, "在线客服", 1080, 760), f.clock);
        const auto& made = f.windows->last();
        QCOMPARE(window.get(), made.get());
        QCOMPARE(made->config.title, QStringLiteral("在线客服"));
        QCOMPARE(made->config.width, 1080);
        QCOMPARE(made->config.height, 760);
        QCOMPARE(made->config.titleBarHeight, 44);
        QCOMPARE(made->config.usePositionAndSize, false);
        QCOMPARE(made->config.userDataFolder, f.home.filePath("support/WebView2"));
        QCOMPARE(made->scripts, QStringList{"document.readyState"});
        QCOMPARE(f.clock.monotonicMs(), 0); // ready at the first probe: no pause
    }

    void missingRuntimeMakesNothing()
    {
        Fixture f;
        f.windows->available = false;
        const QString text =
            errorOf([&] { test::runOnClock(createWindowsNativeWebView(f.container, "活动"), f.clock); });
        QCOMPARE(text, QStringLiteral("Bad state: 未检测到 Microsoft Edge WebView2 Runtime"));
        QVERIFY(f.windows->windows.empty());
        QVERIFY(!QDir(f.home.filePath("support")).exists());
    }

    // The web engine's library loads with the first page; one that cannot be loaded leaves the
    // runtime unavailable (no window, one error line), never a crash.
    void unloadableRuntimeLibraryIsUnavailable()
    {
        QTemporaryDir dir;
        const auto windows = webViewWindowsOnFirstUse(dir.filePath("no_such_webview"), nullptr, QString());
        QVERIFY(!test::await(windows->isAvailable()));
        QVERIFY(!test::await(windows->isAvailable()));
        bool threw = false;
        try {
            test::await(windows->create(WebViewWindowConfig{}));
        } catch (const std::exception&) {
            threw = true;
        }
        QVERIFY(threw);
    }

    void windowNeverReadyIsClosedAndReported()
    {
        Fixture f;
        int probes = 0;
        f.windows->prepare = [&](test::FakeWebViewWindow& w) {
            w.evaluate = [&](const QString&) -> std::optional<QString> {
                ++probes;
                throw PlatformError("busy", QStringLiteral("not ready %1").arg(probes));
            };
        };
        const QString text =
            errorOf([&] { test::runOnClock(createWindowsNativeWebView(f.container, "活动"), f.clock); });
        QCOMPARE(probes, 80);
        QCOMPARE(f.clock.monotonicMs(), 79 * 50);
        QCOMPARE(text, QStringLiteral("Bad state: Microsoft Edge WebView2 初始化超时: not ready 80"));
        QVERIFY(f.windows->last()->isClosed());
    }

    void readinessStopsAtFirstSuccess()
    {
        FakeClock clock;
        int tries = 0;
        test::runOnClock(waitForWindowsNativeWebViewReady(
                             [&]() -> QCoro::Task<> {
                                 if (++tries < 3) throw std::runtime_error("no");
                                 co_return;
                             },
                             clock),
                         clock, {Millis(10)});
        QCOMPARE(tries, 3);
        QCOMPARE(clock.monotonicMs(), 100);
    }

    void launchCheck_data()
    {
        QTest::addColumn<QStringList>("locations"); // what each attempt reads ("-" for none)
        QTest::addColumn<int>("startsOnAttempt"); // 0: no navigation ever starts
        QTest::addColumn<int>("launches");
        QTest::addColumn<QString>("error");
        QTest::newRow("real page at once") << QStringList{"\"https://a.test/x\""} << 0 << 1 << "";
        QTest::newRow("quoted blank, then real") << QStringList{"\"about:blank\"", "https://a.test/"} << 0 << 2 << "";
        QTest::newRow("navigation started on a slow page") << QStringList{"-", "-", "-"} << 1 << 1 << "";
        QTest::newRow("navigation starts on the second launch") << QStringList{"-", "-", "-"} << 2 << 2 << "";
        QTest::newRow("stays blank")
            << QStringList{"about:blank", "  ", "-"} << 0 << 3
            << "Bad state: Microsoft Edge WebView2 页面启动失败: Bad state: navigation remained on about:blank";
        QTest::newRow("location read fails")
            << QStringList{"!", "!", "!"} << 0 << 3 << "Bad state: Microsoft Edge WebView2 页面启动失败: window gone";
    }
    void launchCheck()
    {
        QFETCH(QStringList, locations);
        QFETCH(int, startsOnAttempt);
        QFETCH(int, launches);
        QFETCH(QString, error);
        FakeClock clock;
        auto window = std::make_shared<test::FakeWebViewWindow>(WebViewWindowConfig{});
        window->onLaunch = [&](const QUrl& url) {
            if (window->launched.size() == startsOnAttempt) window->startNavigation(url);
        };
        window->evaluate = [&](const QString& script) -> std::optional<QString> {
            if (script != "window.location.href") return std::nullopt;
            const QString answer = locations.value(window->launched.size() - 1, "-");
            if (answer == "!") throw PlatformError("gone", "window gone");
            if (answer == "-") return std::nullopt;
            return answer;
        };
        const QString text =
            errorOf([&] { test::runOnClock(launchInWindow(window, QUrl("https://a.test/x"), clock), clock); });
        QCOMPARE(text, error.isEmpty() ? QStringLiteral("<no error>") : error);
        QCOMPARE(window->launched.size(), launches);
        QCOMPARE(clock.monotonicMs(), qint64(launches) * 1000);
        for (const QUrl& url : window->launched) QCOMPARE(url, QUrl("https://a.test/x"));
    }
};

QTEST_GUILESS_MAIN(TstNativeWebView)
#include "tst_native_web_view.moc"
