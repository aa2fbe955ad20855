// A real campaign window (Qt WebEngine under Xvfb) against the service stand-in: the page
// host's campaign page reaches the bridge through the page transport, calls each method and
// reports the answers; closing through nav.closePage takes the page off the navigator once.
// The customer-service page opens its own window and goes when that window is closed.

#include <QGuiApplication>
#include <QTest>
#include <QQuickWindow>

#include "app/core/platform/web_view_window.h"
#include "app/core/platform/web_view_library.h"
#include "app/core/platform/window_manager.h"
#include "app/core/router/app_router.h"
#include "app/feature/activity_webview/window/windows_activity_web_view_page.h"
#include "app/feature/customer_service/notifier/customer_service_window_controller.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/fixtures/platform_fakes.h"
#include "tests/fixtures/stand_in_container.h"
#include "tests/support/busy_machine.h"
#include "tests/support/fake_folders.h"

using namespace tavrel;
using Doc = nlohmann::ordered_json;
using tavrel::test::kSettleLimitMs;

namespace {

struct Rig {
    test::BackendFixture backend;
    QTemporaryDir home;
    std::shared_ptr<Router> router =
        std::make_shared<Router>(RouterConfig{QStringLiteral("/"), appRoutes(), {}, 5, true});
    std::shared_ptr<test::FakeUrlLauncher> launcher = std::make_shared<test::FakeUrlLauncher>();
    std::unique_ptr<di::Container> c;

    bool start()
    {
        if (!backend.start()) return false;
        test::StandInContainerOptions options;
        options.extra.push_back(test::foldersAt(home.filePath("support")));
        options.extra.push_back(appRouterProvider.overrideWithValue(router));
        options.extra.push_back(
            platform::windowManagerProvider.overrideWithValue(std::make_shared<platform::FakeWindowManager>()));
        options.extra.push_back(
            // As the program has it: the web engine's library loaded with the first page.
            platform::webViewWindowsProvider.overrideWithValue(platform::webViewWindowsOnFirstUse(
                QStringLiteral(TAVREL_WEBVIEW_LIBRARY), launcher, backend.caFile())));
        c = test::makeStandInContainer(backend, options);
        return true;
    }
    /// The body the campaign page reported, once it did.
    std::optional<Doc> report()
    {
        for (const auto& entry : backend.log())
            if (entry.value("path", "") == "/pages/campaign-report" && entry.value("method", "") == "POST") {
                Doc body = Doc::parse(entry.value("body", ""), nullptr, false);
                if (body.is_object()) return body;
                QTest::qFail("the campaign page reported what is not a JSON object", __FILE__, __LINE__);
                return Doc::object();
            }
        return std::nullopt;
    }
    std::optional<Doc> answerOf(const Doc& report, const std::string& method, int nth = 0)
    {
        for (const auto& result : report.value("results", Doc::array()))
            if (result.is_object() && result.value("method", "") == method && nth-- == 0) return result;
        return std::nullopt;
    }
};

} // namespace

class TstCampaignWindowXvfb : public QObject {
    Q_OBJECT
private slots:
    void campaignPageCallsTheBridgeAndClosesItself()
    {
        Rig r;
        QVERIFY(r.start());
        activity::ActivityArgs args;
        args.bizCode = QStringLiteral("invite");
        args.url = r.backend.pages() + QStringLiteral("/pages/campaign?close=1");
        r.router->push(QStringLiteral("/activity?") + args.encodedQuery());
        auto page = std::make_unique<activity::WindowsActivityWebViewPage>(r.c.get(), args);
        page->start();
        std::optional<Doc> report;
        QVERIFY(QTest::qWaitFor([&] { return (report = r.report()).has_value(); }, 60000));
        QCOMPARE(QString::fromStdString((*report)["origin"].get<std::string>()), r.backend.pages());
        QCOMPARE((*r.answerOf(*report, "app.ready"))["code"].get<int>(), 0);
        QCOMPARE((*r.answerOf(*report, "app.getInfo"))["code"].get<int>(), 0);
        QCOMPARE((*r.answerOf(*report, "http.request", 1))["code"].get<int>(), 1001); // "//" address refused
        QCOMPARE((*r.answerOf(*report, "ui.setTitle"))["code"].get<int>(), 0);
        QVERIFY((*r.answerOf(*report, "no.such.method"))["code"].get<int>() != 0);
        QTRY_COMPARE_WITH_TIMEOUT(page->barTitle(), QStringLiteral("邀请好友"), kSettleLimitMs);
        // nav.closePage: answered, the window closes, the page leaves once.
        QTRY_COMPARE_WITH_TIMEOUT(r.router->stack().size(), std::size_t(1), kSettleLimitMs);
        QVERIFY(!page->window());
    }

    // A frame of another origin inside the trusted page: whatever it finds of the page
    // transport, nothing it sends reaches a handler (here: an API call with the user's token).
    void frameOfAnotherOriginCannotPost()
    {
        Rig r;
        QVERIFY(r.start());
        activity::ActivityArgs args;
        args.bizCode = QStringLiteral("framed");
        args.url = r.backend.pages() + QStringLiteral("/pages/framed");
        r.router->push(QStringLiteral("/activity?") + args.encodedQuery());
        auto page = std::make_unique<activity::WindowsActivityWebViewPage>(r.c.get(), args);
        page->start();
        std::optional<Doc> report;
        QVERIFY(QTest::qWaitFor([&] { return (report = r.report()).has_value(); }, 60000));
        QVERIFY((*report)["frame"].get<bool>());
        QVERIFY(QString::fromStdString((*report)["origin"].get<std::string>()) != r.backend.pages());
        qInfo() << "the frame found the transport:" << (*report)["transport"].get<bool>()
                << "and posted:" << QString::fromStdString((*report).value("posted", Doc(false)).dump());
        QTest::qWait(3000); // what the frame sent has had time to arrive
        for (const auto& entry : r.backend.log())
            QVERIFY2(entry.value("query", "").find("frame=1") == std::string::npos, entry.dump().c_str());
    }

    void customerServiceWindowClosedPopsThePage()
    {
        Rig r;
        QVERIFY(r.start());
        const QString url = r.backend.pages() + QStringLiteral("/pages/customer-service?lang=zh");
        r.router->pushPage(QStringLiteral("CustomerServiceWebViewPage"), {{QStringLiteral("url"), url}});
        auto page = std::make_unique<customer_service::WindowsCustomerServiceWebViewPage>(r.c.get(), url);
        page->open();
        QTRY_VERIFY_WITH_TIMEOUT(page->view() == QStringLiteral("status") && !page->pageLoading(), 60000);
        page->window()->close(); // as the window's own close button does
        QTRY_COMPARE_WITH_TIMEOUT(r.router->stack().size(), std::size_t(1), kSettleLimitMs);
    }
};

int main(int argc, char** argv)
{
    // Chromium as root runs only without its sandbox; the machine has no network and no GPU.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-background-networking");
    // What the program sets up for the web engine before its application object exists; the
    // engine itself is loaded with the first page, as in the program.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    TstCampaignWindowXvfb test;
    return test::execReportingExceptions(&test, argc, argv);
}

#include "tst_campaign_window_xvfb.moc"
