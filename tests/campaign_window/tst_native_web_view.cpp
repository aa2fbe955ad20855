// The window operations: creation (runtime, storage folder, readiness), the readiness wait and
// the launch check, on a fake window and a fake clock.

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/platform/hosted_navigation.h"
#include "app/core/platform/hosted_page_session.h"
#include "app/core/platform/native_web_view.h"
#include "app/core/preferences/theme_preferences.h"
#include "app/core/session/auth_service.h"
#include "app/core/theme/app_theme.h"
#include "base/preferences/preference_store.h"
#include "app/core/platform/web_view_library.h"
#include "base/time/clock.h"
#include "tests/support/await.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_folders.h"
#include "tests/support/fake_web_view_window.h"
#include "tests/support/log_capture.h"

using namespace tavrel;
using namespace tavrel::platform;

namespace {

struct Fixture {
    QTemporaryDir home;
    FakeClock clock;
    std::shared_ptr<test::FakeWebViewWindows> windows = std::make_shared<test::FakeWebViewWindows>();
    di::Container container{{clockProvider.overrideWithValue(&clock), test::foldersAt(home.filePath("support")),
                             webViewWindowsProvider.overrideWithValue(windows),
                             preferenceStorageProvider.overrideWithValue(std::make_shared<MemoryPreferenceStore>())}};

    Fixture() { test::await(container.future(sharedPreferencesProvider)); }
    /// Stores the signed-in user id (none: signed out), as sign-in and sign-out do.
    void setUser(std::optional<QString> id)
    {
        auto notifier = container.notifier(AuthService::userId);
        if (id) test::await(notifier->update(id));
        else test::await(notifier->reset());
    }
    std::shared_ptr<WebViewWindow> open()
    {
        return test::runOnClock(createWindowsNativeWebView(container, "活动"), clock);
    }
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

    // The window's strip and background follow the theme on screen, dark included.
    void windowColorsFollowTheTheme()
    {
        Fixture f;
        f.open();
        const ThemeData light = themeFor(AppThemeMode::light, Brightness::light);
        QCOMPARE(f.windows->last()->config.stripBackground, light.appBar.background);
        f.container.notifier(themePreferencesProvider)->setState(AppThemeMode::dark);
        f.open();
        const ThemeData dark = themeFor(AppThemeMode::dark, Brightness::light);
        const auto& config = f.windows->last()->config;
        QCOMPARE(config.stripBackground, dark.appBar.background);
        QCOMPARE(config.stripText, dark.appBar.foreground);
        QCOMPARE(config.stripDivider, dark.dividerColor);
        QCOMPARE(config.background, dark.pageBackground);
        QVERIFY(config.stripBackground.lightness() < 128 && config.stripText.lightness() > 128);
    }

    // The web view's storage is the user's alone, and each account's pages keep their site
    // data in a profile of their own, named without showing the account's id.
    void profileIsTheAccountsOwn()
    {
        Fixture f;
        f.setUser(QStringLiteral("1001"));
        f.open();
        const QString profile = f.windows->last()->config.profile;
        QVERIFY(profile.startsWith(QStringLiteral("account-")));
        QVERIFY(!profile.contains(QStringLiteral("1001")));
        const QString root = f.home.filePath("support/WebView2");
        for (const QString& folder : {root, QDir(root).filePath(profile)})
            // The owner's rights, nothing for the group or others.
            QCOMPARE(QFileInfo(folder).permissions() & 0x7077,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        f.open();
        QCOMPARE(f.windows->last()->config.profile, profile);
        f.setUser(QStringLiteral("1002"));
        f.open();
        QVERIFY(f.windows->last()->config.profile != profile);
        f.setUser(std::nullopt);
        f.open();
        QCOMPARE(f.windows->last()->config.profile, QStringLiteral("signed-out"));
    }

    // Sign-out, account deletion (a sign-out too) and a sign-in as another account close every
    // hosted window and clear the site data; the same account's refresh changes nothing.
    void accountChangeClosesWindowsAndClearsSiteData()
    {
        Fixture f;
        f.setUser(QStringLiteral("1001"));
        f.container.read(hostedPageSessionProvider);
        const auto window = f.open();
        f.setUser(QStringLiteral("1001"));
        QVERIFY(f.windows->endedSessions.isEmpty());
        QVERIFY(!window->isClosed());
        f.setUser(std::nullopt);
        QCOMPARE(f.windows->endedSessions, QStringList{f.home.filePath("support/WebView2")});
        QVERIFY(window->isClosed());
        f.open();
        f.setUser(QStringLiteral("1002"));
        QCOMPARE(f.windows->endedSessions.size(), 2);
        QVERIFY(f.windows->last()->isClosed());
    }

    // Without the engine loaded nothing of a profile is in memory: the end of a session removes
    // the folders and never loads the engine for it.
    void endSessionWithoutTheEngineRemovesTheFolders()
    {
        QTemporaryDir dir;
        for (const char* name : {"account-aaaa", "account-bbbb", "signed-out"}) {
            QDir().mkpath(dir.filePath(QStringLiteral("WebView2/%1/Local Storage").arg(name)));
        }
        removeWebProfiles(dir.filePath("WebView2"), QStringLiteral("account-bbbb"));
        QCOMPARE(QDir(dir.filePath("WebView2")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{"account-bbbb"});
        const auto windows = webViewWindowsOnFirstUse(dir.filePath("no_such_webview"), nullptr, QString());
        test::LogCapture logs;
        windows->endSession(dir.filePath("WebView2"));
        QVERIFY(QDir(dir.filePath("WebView2")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(!logs.messages("app").join('\n').contains(QStringLiteral("runtime not loaded")));
    }

    // What the web engine left of an account's pages in its own folder (QtWebEngine/<profile>:
    // history, icons, settings) goes at start and with the profile; nothing else there.
    void engineLeftoversGoAtStartAndWithTheProfile()
    {
        QStandardPaths::setTestModeEnabled(true);
        const QDir engine(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                              .filePath(QStringLiteral("QtWebEngine")));
        const auto make = [&](const QString& name) {
            QVERIFY(QDir().mkpath(engine.filePath(name)));
            QFile file(engine.filePath(name + QStringLiteral("/History")));
            QVERIFY(file.open(QIODevice::WriteOnly));
        };
        for (const char* name : {"account-0123456789abcdef", "signed-out", "Default"}) make(name);
        {
            Fixture f; // start: the session is read before any window
            f.container.read(hostedPageSessionProvider);
            QCOMPARE(engine.entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Default"});
        }
        make(QStringLiteral("account-00aa"));
        removeWebProfiles(QString());
        QCOMPARE(engine.entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Default"});
        QDir(engine.filePath("Default")).removeRecursively();
    }

    // Nothing a page navigates to is handed to the system: the main frame goes to https (plain
    // http only for an http address of the client's own data) and about:blank; frames to web
    // addresses and the documents a page makes itself.
    void navigationPolicy_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("plainHttp");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://act.test/p?x=1" << true << false << true;
        QTest::newRow("blank") << "about:blank" << true << false << true;
        QTest::newRow("http refused") << "http://act.test/p" << true << false << false;
        QTest::newRow("http of the client's own data") << "http://act.test/p" << true << true << true;
        for (const char* other :
             {"mailto:a@b.test", "ftp://b.test/x", "smb://b.test/x", "tavrelx://run", "file:///etc/passwd",
              "javascript:alert(1)", "data:text/html,hi", "https:///nohost", "about:srcdoc"}) {
            QTest::addRow("main %s", other) << other << true << true << false;
        }
        for (const char* frame : {"https://x.test/f", "http://x.test/f", "about:blank", "about:srcdoc",
                                  "data:text/html,hi", "blob:https://x.test/1"}) {
            QTest::addRow("frame %s", frame) << frame << false << false << true;
        }
        for (const char* frame :
             {"mailto:a@b.test", "ftp://b.test/x", "smb://b.test/x", "tavrelx://run", "file:///x"}) {
            QTest::addRow("frame %s", frame) << frame << false << false << false;
        }
    }
    void navigationPolicy()
    {
        QFETCH(QString, url);
        QFETCH(bool, mainFrame);
        QFETCH(bool, plainHttp);
        QFETCH(bool, allowed);
        QCOMPARE(mainFrame ? mainFrameNavigationAllowed(QUrl(url), plainHttp) : subFrameNavigationAllowed(QUrl(url)),
                 allowed);
    }

    // Pop-ups: web addresses only, only after a user gesture, three a minute per window.
    // Hosted pages' Chromium flags: origin-keyed agent clusters join whatever features the
    // flags already turn on (Chromium reads only the last list), and nothing else changes.
    void chromiumFlags_data()
    {
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QByteArray>("flags");
        QTest::newRow("none") << QByteArray() << QByteArray("--enable-features=OriginAgentClusterDefaultEnable");
        QTest::newRow("other flags") << QByteArray(" --disable-gpu  --no-sandbox ")
                                     << QByteArray("--disable-gpu --no-sandbox "
                                                   "--enable-features=OriginAgentClusterDefaultEnable");
        QTest::newRow("a feature list") << QByteArray("--enable-features=A,B --x")
                                        << QByteArray("--enable-features=A,B,OriginAgentClusterDefaultEnable --x");
        QTest::newRow("two lists: the last") << QByteArray("--enable-features=A --enable-features=B")
                                             << QByteArray("--enable-features=A "
                                                           "--enable-features=B,OriginAgentClusterDefaultEnable");
        QTest::newRow("already on") << QByteArray("--enable-features=OriginAgentClusterDefaultEnable")
                                    << QByteArray("--enable-features=OriginAgentClusterDefaultEnable");
        QTest::newRow("empty list") << QByteArray("--enable-features=")
                                    << QByteArray("--enable-features=OriginAgentClusterDefaultEnable");
    }
    void chromiumFlags()
    {
        QFETCH(QByteArray, current);
        QFETCH(QByteArray, flags);
        QCOMPARE(hostedPageChromiumFlags(current), flags);
    }

    void popUpGate()
    {
        FakeClock clock;
        PopUpGate gate(clock);
        QVERIFY(!gate.admit(QUrl("https://a.test/1"), false));
        QVERIFY(!gate.admit(QUrl("mailto:a@b.test"), true));
        QVERIFY(!gate.admit(QUrl("tavrelx://run"), true));
        for (int i = 0; i < PopUpGate::kPopUpsPerMinute; ++i) QVERIFY(gate.admit(QUrl("https://a.test/ok"), true));
        QVERIFY(!gate.admit(QUrl("https://a.test/4"), true));
        clock.advance(Millis(59999));
        QVERIFY(!gate.admit(QUrl("https://a.test/5"), true));
        clock.advance(Millis(1));
        QVERIFY(gate.admit(QUrl("http://a.test/6"), true));
    }

    void stripText_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("shownWithoutHome");
        QTest::newRow("still blank") << "about:blank"
                                     << "活动"
                                     << "活动";
        QTest::newRow("not yet committed") << ""
                                           << "活动"
                                           << "活动";
        QTest::newRow("the launched origin") << "https://act.test/other?x=1"
                                             << "活动"
                                             << "https://act.test";
        QTest::newRow("default port written out") << "https://act.test:443/x"
                                                  << "活动"
                                                  << "https://act.test:443";
        QTest::newRow("another origin") << "https://evil.test:8443/login?u=1"
                                        << "https://evil.test:8443"
                                        << "https://evil.test:8443";
        QTest::newRow("another port") << "https://act.test:444/"
                                      << "https://act.test:444"
                                      << "https://act.test:444";
        QTest::newRow("plain http of the same host") << "http://act.test/"
                                                     << "http://act.test"
                                                     << "http://act.test";
        QTest::newRow("not a web address") << "data:text/html,hi"
                                           << "data:"
                                           << "data:";
    }
    void stripText()
    {
        QFETCH(QString, document);
        QFETCH(QString, shown);
        QCOMPARE(hostedStripText(QStringLiteral("活动"), QUrl("https://act.test/campaign?app_key=k"), QUrl(document)),
                 shown);
        // A window that speaks for no origin: every page but a blank one shows its own.
        QFETCH(QString, shownWithoutHome);
        QCOMPARE(hostedStripText(QStringLiteral("活动"), QUrl(), QUrl(document)), shownWithoutHome);
    }

    // What a hosted page's error view says: the system's own words, never an exception's name,
    // a platform's text or an address (those are the log's).
    void shownFailureTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("runtime missing") << 0 << kRuntimeMissingText;
        QTest::newRow("launch failed") << 1 << "页面无法打开";
        QTest::newRow("redirect failed") << 2 << "页面无法打开";
        QTest::newRow("window gone") << 3 << "页面无法打开";
    }
    void shownFailureTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        std::exception_ptr error;
        try {
            if (kind == 0) throw WebViewStateError(kRuntimeMissingText);
            if (kind == 1)
                throw WebViewStateError(QStringLiteral("Microsoft Edge WebView2 页面启动失败: web-view window closed"));
            if (kind == 2)
                throw std::runtime_error(
                    "DesktopRedirectException: Request failed: SocketException (https://api.test/refused)");
            throw PlatformError(QStringLiteral("closed"), QStringLiteral("web-view window closed"));
        } catch (...) {
            error = std::current_exception();
        }
        QCOMPARE(shownFailureText(error, QStringLiteral("页面无法打开")), shown);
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
        // 0: no navigation ever starts; -1: the first launch's document is there, but no
        // navigation was seen start (a page too busy to run a script from the start)
        QTest::addColumn<int>("startsOnAttempt");
        QTest::addColumn<int>("launches");
        QTest::addColumn<QString>("error");
        QTest::newRow("real page at once") << QStringList{"\"https://a.test/x\""} << 0 << 1 << "";
        QTest::newRow("quoted blank, then real") << QStringList{"\"about:blank\"", "https://a.test/"} << 0 << 2 << "";
        QTest::newRow("navigation started on a slow page") << QStringList{"-", "-", "-"} << 1 << 1 << "";
        QTest::newRow("navigation starts on the second launch") << QStringList{"-", "-", "-"} << 2 << 2 << "";
        QTest::newRow("stays blank")
            << QStringList{"about:blank", "  ", "-"} << 0 << 3
            << "Bad state: Microsoft Edge WebView2 页面启动失败: Bad state: navigation remained on about:blank";
        QTest::newRow("busy page loaded, its start unseen") << QStringList{"!", "!", "!"} << -1 << 1 << "";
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
            if (startsOnAttempt < 0 && window->launched.size() == 1) window->committed = url;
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
