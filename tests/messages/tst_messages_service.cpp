// Messages and support against the real service stand-in on loopback (TLS verified through
// its CA): the manual and silent version checks with their status, dialog flag and
// preferences, the update dialog's buttons and its QML host, the home notice, the unread
// count, and the customer-service address.
#include <QCryptographicHash>
#include <QQuickItem>
#include <QTest>
#include <QUrlQuery>

#include "app/core/api/domain_check_notifier.h"
#include "app/core/api/http_transport.h"
#include "app/core/connectivity/connectivity_plugin.h"
#include "app/core/identity/app_info.h"
#include "base/platform/data_protection.h"
#include "base/platform/url_launcher.h"
#include "base/preferences/preference_store.h"
#include "app/core/settings/build_settings.h"
#include "app/core/toast/toast.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/core/session/user_info_notifier.h"
#include "app/feature/announcement/notifier/announcement_notifiers.h"
#include "app/core/session/auth_data_repository.h"
#include "app/feature/customer_service/notifier/customer_service_notifier.h"
#include "app/feature/version_update/notifier/version_check_status.h"
#include "app/feature/version_update/notifier/version_update_dialog.h"
#include "app/feature/version_update/notifier/version_update_service.h"
#include "app/feature/version_update/notifier/version_updates_qml.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/support/toast_recorder.h"
#include "tests/fixtures/fakes.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/await.h"
#include "tests/support/hang.h"
#include "tests/support/log_capture.h"
#include "tests/support/stdout_capture.h"

using namespace tavrel;
using namespace tavrel::version_update;
using Json = nlohmann::ordered_json;

Q_DECLARE_METATYPE(Json)

namespace {

/// Remembers every address handed to the browser.
class FakeUrlLauncher final : public platform::UrlLauncher {
public:
    QCoro::Task<bool> launch(QUrl url) override
    {
        opened << url.toString();
        co_return answer;
    }
    QStringList opened;
    /// False: no browser took the address.
    bool answer = true;
};

/// Stands where the root window's dialog host would: answers every dialog with `action`
/// (none: leaves it open).
class FakeHost : public QObject {
public:
    FakeHost(std::shared_ptr<VersionUpdateDialogPresenter> presenter, QString action)
        : m_presenter(std::move(presenter)), m_action(std::move(action))
    {
        m_presenter->attachHost(this);
        connect(m_presenter.get(), &VersionUpdateDialogPresenter::currentChanged, this, [this] {
            if (auto info = m_presenter->current()) {
                shown.push_back(*info);
                if (!m_action.isEmpty()) {
                    const int id = m_presenter->currentId();
                    // Answered from the event loop, as a tap would be.
                    QMetaObject::invokeMethod(
                        this, [this, id] { m_presenter->act(id, m_action); }, Qt::QueuedConnection);
                }
            }
        });
    }
    ~FakeHost() override { m_presenter->detachHost(this); }
    void act(const QString& action) { m_presenter->act(m_presenter->currentId(), action); }
    std::vector<VersionUpdateInfo> shown;

private:
    std::shared_ptr<VersionUpdateDialogPresenter> m_presenter;
    QString m_action;
};

/// A domain check that never ends: the API domain stays unknown.
class EndlessDomainCheck final : public api::DomainCheckNotifier {
public:
    EndlessDomainCheck() : m_never(this) { }

protected:
    QCoro::Task<QString> build() override
    {
        co_await m_never.wait();
        co_return QString();
    }

private:
    test::Hang m_never;
};

QString statusText(const std::vector<VersionCheckStatus>& seen)
{
    QStringList names;
    for (auto s : seen) names << statusName(s);
    return names.join(QLatin1Char(' '));
}

} // namespace

class TestMessagesService : public QObject {
    Q_OBJECT

    test::BackendFixture m_backend;
    FakeClock m_clock;
    std::shared_ptr<FakeUrlLauncher> m_launcher;
    std::shared_ptr<MemoryPreferenceStore> m_store;

    std::unique_ptr<di::Container> makeContainer(std::vector<di::Override> extra = {}, bool waitForDomain = true)
    {
        m_launcher = std::make_shared<FakeUrlLauncher>();
        m_store = std::make_shared<MemoryPreferenceStore>();
        std::vector<di::Override> overrides{
            environmentProvider.overrideWithValue(Environment::prod),
            appKeyFromBuildSettings(),
            buildSettingsProvider.overrideWithValue(m_backend.settings()),
            api::desktopTransportFactoryProvider.overrideWithValue(m_backend.transports(Clock::system())),
            preferenceStorageProvider.overrideWithValue(m_store),
            platform::dataProtectionProvider.overrideWithValue(
                std::make_shared<platform::KeyFileDataProtection>([] { return QString(); })),
            platform::packageInfoSourceProvider.overrideWithValue(std::make_shared<test::FakePackageInfo>(
                platform::PackageInfo{QStringLiteral("Tavrel"), QStringLiteral("com.kestro.dovrem"),
                                      QStringLiteral("1.2.3"), QStringLiteral("45")})),
            connectivity::connectivityPluginProvider.overrideWithValue(
                std::shared_ptr<connectivity::ConnectivityPlugin>(
                    std::make_shared<connectivity::FakeConnectivityPlugin>())),
            platform::urlLauncherProvider.overrideWithValue(m_launcher),
            clockProvider.overrideWithValue(&m_clock),
            vpn::isVpnConnectedProvider.overrideWithValue(false),
        };
        for (auto& o : extra) overrides.push_back(std::move(o));
        auto c = std::make_unique<di::Container>(std::move(overrides));
        c->notifier(deviceIdProvider)->set(QString(64, QLatin1Char('c')));
        test::await(c->future(sharedPreferencesProvider));
        test::await(c->future(appInfoProvider));
        if (waitForDomain) test::await(c->future(api::domainCheckNotifierProvider), 15000);
        return c;
    }

    /// Signs the sample user 1001 in and waits for the user record.
    bool signIn(di::Container& c, di::Subscription& keepUser)
    {
        const auto r = test::await(c.read(auth::authDataRepositoryProvider)
                                       ->userLogin(QStringLiteral("13800138000"), QStringLiteral("123456")),
                                   15000);
        if (!r) return false;
        keepUser = c.listen(userInfoNotifierProvider, [](const auto&) {});
        return QTest::qWaitFor([&] { return c.read(userInfoNotifierProvider).hasValue(); }, 15000);
    }

    /// The first value of an auto-dispose provider, watched meanwhile as a page would.
    template <class P>
    typename P::Value valueOf(di::Container& c, const P& p, int timeoutMs = 30000)
    {
        auto keep = c.listen(p, [](const auto&) {});
        return test::await(c.future(p), timeoutMs);
    }

    void setUpdate(const Json& body) { m_backend.control(QStringLiteral("/control/support/update"), body); }

private slots:
    void initTestCase() { QVERIFY(m_backend.start()); }
    void init()
    {
        m_backend.reset();
        setUpdate({{"preset", "none"}});
        m_backend.control(
            QStringLiteral("/control/support/notice"),
            {{"notice", {{"id", 1}, {"title", "服务升级公告"}, {"content_html", "<p>x</p>"}, {"h5_url", nullptr}}}});
        m_backend.control(QStringLiteral("/control/support/unread"), {{"count", 2}});
    }

    // The drawer's manual check: each outcome's status sequence, the 3 s hold, the dialog flag.
    void manualStatusSequences_data()
    {
        QTest::addColumn<Json>("update"); // the stand-in's answer
        QTest::addColumn<Json>("rule"); // an injected failure, or null
        QTest::addColumn<QString>("action"); // how the dialog host answers
        QTest::addColumn<QString>("before"); // statuses until the check completes
        QTest::addColumn<QString>("after"); // statuses once 3 s have passed
        QTest::addColumn<QString>("toast"); // the API client's error toast, if any
        QTest::newRow("latest") << Json{{"preset", "none"}} << Json(nullptr) << ""
                                << "checking latest"
                                << "checking latest idle"
                                << "";
        QTest::newRow("api error") << Json{{"preset", "none"}}
                                   << Json{{"path", "/api/update_version"},
                                           {"status", 200},
                                           {"body", {{"errCode", 5}, {"msg", "版本服务维护中"}, {"data", nullptr}}}}
                                   << ""
                                   << "checking error"
                                   << "checking error idle"
                                   << "版本服务维护中";
        QTest::newRow("null data") << Json{{"preset", "none"}}
                                   << Json{{"path", "/api/update_version"},
                                           {"status", 200},
                                           {"body", {{"errCode", 0}, {"msg", "ok"}, {"data", nullptr}}}}
                                   << ""
                                   << "checking error"
                                   << "checking error idle"
                                   << "";
        QTest::newRow("has_update 1") << Json{{"has_update", 1}} << Json(nullptr) << ""
                                      << "checking error"
                                      << "checking error idle"
                                      << "";
        QTest::newRow("available, later") << Json{{"preset", "available"}} << Json(nullptr) << "later"
                                          << "checking available idle"
                                          << "checking available idle"
                                          << "";
        QTest::newRow("available, barrier") << Json{{"preset", "available"}} << Json(nullptr) << "barrier"
                                            << "checking available idle"
                                            << "checking available idle"
                                            << "";
    }
    void manualStatusSequences()
    {
        QFETCH(Json, update);
        QFETCH(Json, rule);
        QFETCH(QString, action);
        auto c = makeContainer();
        setUpdate(update);
        if (!rule.is_null()) m_backend.failNext(rule);
        test::ToastRecorder toasts;
        FakeHost host(c->read(versionUpdateDialogPresenterProvider), action);
        std::vector<VersionCheckStatus> seen;
        std::vector<bool> flags;
        auto s1 = c->listen(versionCheckStatusProvider, [&](VersionCheckStatus s) { seen.push_back(s); });
        auto s2 = c->listen(versionUpdateDialogVisibleProvider, [&](bool v) { flags.push_back(v); });
        QObject drawer;

        test::await(c->read(versionUpdateServiceProvider)->manualCheckForUpdate(&drawer), 15000);
        QTEST(statusText(seen), "before");
        m_clock.advance(Millis(2999));
        QTEST(statusText(seen), "before");
        m_clock.advance(Millis(1));
        QTEST(statusText(seen), "after");
        QFETCH(QString, toast);
        QCOMPARE(toasts.errors(), toast.isEmpty() ? QStringList() : QStringList{toast});
        if (action.isEmpty()) {
            QVERIFY(host.shown.empty());
            QVERIFY(flags.empty());
        } else {
            QCOMPARE(host.shown.size(), std::size_t(1));
            QCOMPARE(host.shown[0].latestVersion, QStringLiteral("9.9.0"));
            QCOMPARE(flags, (std::vector<bool>{true, false}));
        }
        // The body held exactly the installed version.
        bool sawBody = false;
        for (const auto& e : m_backend.log())
            if (e["path"] == "/api/update_version") {
                QCOMPARE(QString::fromStdString(e["body"].get<std::string>()),
                         QStringLiteral(R"({"version":"1.2.3"})"));
                sawBody = true;
            }
        QVERIFY(sawBody);
    }

    // The drawer went away while the service was answering: back to idle, nothing shown.
    void manualCheckUnmounted()
    {
        auto c = makeContainer();
        setUpdate({{"preset", "available"}});
        m_backend.failNext({{"path", "/api/update_version"}, {"status", 0}, {"delayMs", 300}});
        FakeHost host(c->read(versionUpdateDialogPresenterProvider), QStringLiteral("later"));
        std::vector<VersionCheckStatus> seen;
        auto sub = c->listen(versionCheckStatusProvider, [&](VersionCheckStatus s) { seen.push_back(s); });
        auto drawer = std::make_unique<QObject>();
        auto task = c->read(versionUpdateServiceProvider)->manualCheckForUpdate(drawer.get());
        drawer.reset();
        test::await(std::move(task), 15000);
        QCOMPARE(statusText(seen), QStringLiteral("checking idle"));
        QVERIFY(host.shown.empty());
        QVERIFY(!c->read(versionUpdateDialogVisibleProvider));
    }

    // A second check within 3 s is not reset to idle by the first one's timer.
    void laterCheckKeepsItsStatus()
    {
        auto c = makeContainer();
        QObject drawer;
        auto service = c->read(versionUpdateServiceProvider);
        test::await(service->manualCheckForUpdate(&drawer), 15000);
        QCOMPARE(statusName(c->read(versionCheckStatusProvider)), QStringLiteral("latest"));
        m_clock.advance(Millis(2000));
        m_backend.failNext({{"path", "/api/update_version"}, {"status", 0}, {"delayMs", 300}});
        auto task = service->manualCheckForUpdate(&drawer);
        QCOMPARE(statusName(c->read(versionCheckStatusProvider)), QStringLiteral("checking"));
        m_clock.advance(Millis(1500));
        QCOMPARE(statusName(c->read(versionCheckStatusProvider)), QStringLiteral("checking"));
        test::await(std::move(task), 15000);
        QCOMPARE(statusName(c->read(versionCheckStatusProvider)), QStringLiteral("latest"));
        m_clock.advance(Millis(3000));
        QCOMPARE(statusName(c->read(versionCheckStatusProvider)), QStringLiteral("idle"));
    }

    // What pages see: the status as text, and a tap on the chip while a check runs is ignored.
    void pageFacade()
    {
        auto c = makeContainer();
        VersionUpdates updates(*c);
        QStringList seen;
        connect(&updates, &VersionUpdates::statusChanged, this, [&] { seen << updates.status(); });
        QObject drawer;
        m_backend.failNext({{"path", "/api/update_version"}, {"status", 0}, {"delayMs", 300}});
        const int before = m_backend.count("/api/update_version");
        updates.manualCheck(&drawer);
        updates.manualCheck(&drawer);
        QVERIFY(QTest::qWaitFor([&] { return updates.status() == QLatin1String("latest"); }, 15000));
        QCOMPARE(m_backend.count("/api/update_version"), before + 1);
        m_clock.advance(kStatusResetDelay);
        QCOMPARE(seen, (QStringList{"checking", "latest", "idle"}));
        QVERIFY(!updates.dialogVisible());
    }

    // The home page's silent check: the skip-version preference goes on every update offer,
    // the check time is stored at the end (after the dialog), never while a forced dialog is
    // up; the status is not touched.
    void silentCheckPreferences_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("skipRemoved");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("no update") << "none" << false << false;
        QTest::newRow("update, later") << "available" << true << true;
    }
    void silentCheckPreferences()
    {
        QFETCH(QString, preset);
        auto c = makeContainer();
        setUpdate({{"preset", preset.toStdString()}});
        m_store->set(QString::fromLatin1(kSkipVersionKey), QStringLiteral("9.9.0"));
        FakeHost host(c->read(versionUpdateDialogPresenterProvider), QString());
        QObject home;
        bool done = false;
        test::StdoutCapture out;
        auto run = [](std::shared_ptr<VersionUpdateService> s, QObject* ctx, bool& d) -> QCoro::Task<> {
            co_await s->silentCheckForUpdate(ctx);
            d = true;
        };
        auto task = run(c->read(versionUpdateServiceProvider), &home, done);
        QFETCH(bool, dialog);
        if (dialog) {
            QVERIFY(QTest::qWaitFor([&] { return !host.shown.empty(); }, 15000));
            QTest::qWait(50);
            QVERIFY(!done); // the check lasts as long as the dialog
            QVERIFY(!m_store->get(QString::fromLatin1(kLastCheckTimeKey)));
            QVERIFY(c->read(versionUpdateDialogVisibleProvider));
            host.act(QStringLiteral("later"));
        }
        QVERIFY(QTest::qWaitFor([&] { return done; }, 15000));
        out.restore();
        QFETCH(bool, skipRemoved);
        QCOMPARE(!m_store->get(QString::fromLatin1(kSkipVersionKey)).has_value(), skipRemoved);
        QCOMPARE(m_store->get(QString::fromLatin1(kLastCheckTimeKey)),
                 std::optional<QVariant>(QVariant(m_clock.epochMs())));
        QCOMPARE(statusName(c->read(versionCheckStatusProvider)), QStringLiteral("idle"));
        QVERIFY(!c->read(versionUpdateDialogVisibleProvider));
        QCOMPARE(out.lines().contains(QStringLiteral("📱 用户选择稍后更新，但不记录跳过版本")), dialog);
    }

    // A forced update cannot be dismissed: barrier, Escape and "稍后更新" do nothing, "立即更新"
    // opens the address each time and the dialog stays; the silent check never ends.
    void forcedDialogStays()
    {
        auto c = makeContainer();
        setUpdate({{"preset", "forced"}});
        auto host = std::make_unique<FakeHost>(c->read(versionUpdateDialogPresenterProvider), QString());
        QObject home;
        bool done = false;
        auto run = [](std::shared_ptr<VersionUpdateService> s, QObject* ctx, bool& d) -> QCoro::Task<> {
            co_await s->silentCheckForUpdate(ctx);
            d = true;
        };
        auto task = run(c->read(versionUpdateServiceProvider), &home, done);
        QVERIFY(QTest::qWaitFor([&] { return !host->shown.empty(); }, 15000));
        for (const char* action : {"barrier", "back", "later", "close"}) host->act(QString::fromLatin1(action));
        host->act(QStringLiteral("update"));
        host->act(QStringLiteral("update"));
        QVERIFY(QTest::qWaitFor([&] { return m_launcher->opened.size() == 2; }, 5000));
        QCOMPARE(m_launcher->opened.first(), QStringLiteral("https://download.tavrel.test/Tavrel-Setup-9.9.0.exe"));
        QTest::qWait(50);
        auto presenter = c->read(versionUpdateDialogPresenterProvider);
        QVERIFY(presenter->current());
        QVERIFY(!done);
        QVERIFY(c->read(versionUpdateDialogVisibleProvider));
        QVERIFY(!m_store->get(QString::fromLatin1(kLastCheckTimeKey)));
        // Only the window's end ends it.
        host.reset();
        QVERIFY(done);
        QVERIFY(!c->read(versionUpdateDialogVisibleProvider));
    }

    // "立即更新" on an ordinary update closes the dialog and opens a web address; an address
    // that is not http or https is refused with a toast and never reaches the system.
    void updateNowOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("browser");
        QTest::newRow("https") << "https://d.example/setup.exe" << true << true;
        QTest::newRow("https, no browser") << "https://d.example/setup.exe" << true << false;
        QTest::newRow("file") << "file:///C:/Windows/System32/calc.exe" << false << true;
        QTest::newRow("custom scheme") << "ms-settings:windowsupdate" << false << true;
        QTest::newRow("empty") << "" << false << true;
    }
    void updateNowOpensOnlyWebAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        QFETCH(bool, browser);
        auto c = makeContainer();
        m_launcher->answer = browser;
        test::ToastRecorder toasts;
        FakeHost host(c->read(versionUpdateDialogPresenterProvider), QStringLiteral("update"));
        QObject page;
        VersionUpdateInfo info;
        info.hasUpdate = true;
        info.latestVersion = QStringLiteral("3.0.0");
        info.downloadUrl = url;
        test::await(VersionUpdateDialog::show(c.get(), &page, info, {}));
        QTest::qWait(20);
        QCOMPARE(m_launcher->opened, opened ? QStringList{url} : QStringList());
        const QStringList told = !browser ? QStringList{QStringLiteral("无法打开页面")}
            : !opened && !url.isEmpty()   ? QStringList{platform::refusedUrlMessage()}
                                          : QStringList();
        QCOMPARE(toasts.errors(), told);
        QVERIFY(!c->read(versionUpdateDialogVisibleProvider));
    }

    // A forced update stays until the program ends, except when its address is not http or
    // https: nothing could be fetched, so it is logged, refused and the dialog closes.
    void forcedUpdateWithoutAWebAddressCloses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("closes");
        QTest::newRow("https stays") << "https://d.example/setup.exe" << false;
        QTest::newRow("empty stays") << "" << false;
        QTest::newRow("file closes") << "file:///C:/Windows/System32/calc.exe" << true;
        QTest::newRow("custom scheme closes") << "ms-settings:windowsupdate" << true;
    }
    void forcedUpdateWithoutAWebAddressCloses()
    {
        QFETCH(QString, url);
        QFETCH(bool, closes);
        auto c = makeContainer();
        test::ToastRecorder toasts;
        test::LogCapture logs;
        auto host = std::make_unique<FakeHost>(c->read(versionUpdateDialogPresenterProvider), QStringLiteral("update"));
        QObject page;
        VersionUpdateInfo info;
        info.hasUpdate = true;
        info.forceUpdate = true;
        info.latestVersion = QStringLiteral("3.0.0");
        info.downloadUrl = url;
        auto shown = VersionUpdateDialog::show(c.get(), &page, info, {});
        QTest::qWait(50);
        QCOMPARE(!c->read(versionUpdateDialogVisibleProvider), closes);
        QCOMPARE(shown.isReady(), closes);
        QCOMPARE(m_launcher->opened, url.startsWith(QLatin1String("https")) ? QStringList{url} : QStringList());
        QCOMPARE(toasts.errors(), closes ? QStringList{platform::refusedUrlMessage()} : QStringList());
        const bool logged = logs.messages().filter(QStringLiteral("forced update")).size() == 1;
        QCOMPARE(logged, closes);
        host.reset();
        QVERIFY(QTest::qWaitFor([&] { return shown.isReady(); }, 2000));
    }

    // Without a window to draw it, or without a mounted page, the dialog does not open and
    // the flag ends false at once.
    void dialogCannotOpen()
    {
        auto c = makeContainer();
        VersionUpdateInfo info;
        info.hasUpdate = true;
        std::vector<bool> flags;
        auto sub = c->listen(versionUpdateDialogVisibleProvider, [&](bool v) { flags.push_back(v); });
        QObject page;
        test::await(VersionUpdateDialog::show(c.get(), &page, info, {}));
        QCOMPARE(flags, (std::vector<bool>{true, false}));
        flags.clear();
        FakeHost host(c->read(versionUpdateDialogPresenterProvider), QStringLiteral("later"));
        test::await(VersionUpdateDialog::show(c.get(), QPointer<QObject>(), info, {}));
        QVERIFY(flags.empty());
        QVERIFY(host.shown.empty());
    }

    // The root window's host draws the dialog and its buttons act on it.
    void dialogHostDraws()
    {
        auto c = makeContainer();
        test::QmlFixture qml(*c);
        test::WarningCapture warnings;
        QQuickItem* root = qml.load(QStringLiteral("qrc:/Tavrel/App/VersionUpdateDialogHost.qml"));
        QVERIFY(root);
        QVERIFY(!root->isVisible());
        // The dialog lies in the window's overlay, over any popup.
        QQuickItem* shown = qml.window().contentItem();
        QObject page;
        VersionUpdateInfo info;
        info.hasUpdate = true;
        info.latestVersion = QString();
        info.updateInfo.title = QStringLiteral("<p></p>");
        bool later = false;
        auto task = VersionUpdateDialog::show(c.get(), &page, info, [&later] { later = true; });
        QVERIFY(QTest::qWaitFor([&] { return root->isVisible(); }, 2000));
        QVERIFY(test::findText(shown, QStringLiteral("版本更新")));
        QVERIFY(test::findText(shown, QStringLiteral("v未知版本")));
        QVERIFY(test::findText(shown, QStringLiteral("更新内容")));
        QVERIFY(test::findText(shown, QStringLiteral("修复已知问题，提升用户体验")));
        QQuickItem* laterText = test::findText(shown, QStringLiteral("稍后更新"));
        QVERIFY(laterText && laterText->isVisible());
        QTest::qWait(450); // the entry animation
        qml.screenshot(QStringLiteral("version_update_dialog"));
        const QPointF at = laterText->mapToScene(QPointF(laterText->width() / 2, laterText->height() / 2));
        QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, at.toPoint());
        test::await(std::move(task));
        QVERIFY(later);
        QVERIFY(!root->isVisible());

        info.forceUpdate = true;
        info.latestVersion = QStringLiteral("4.0.0");
        auto forced = VersionUpdateDialog::show(c.get(), &page, info, {});
        QVERIFY(QTest::qWaitFor([&] { return root->isVisible(); }, 2000));
        QVERIFY(test::findText(shown, QStringLiteral("强制更新")));
        QVERIFY(test::findText(shown, QStringLiteral("此版本为强制更新，必须更新后才能继续使用")));
        QVERIFY(!test::findText(shown, QStringLiteral("稍后更新"))->isVisible());
        QTest::keyClick(&qml.window(), Qt::Key_Escape);
        QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::qWait(20);
        QVERIFY(root->isVisible());
        qml.screenshot(QStringLiteral("version_update_dialog_forced"));
        qml.clear(); // the window goes: the dialog ends as closed
        test::await(std::move(forced));
        QVERIFY(!c->read(versionUpdateDialogVisibleProvider));
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    void homeNotice_data()
    {
        QTest::addColumn<Json>("rule");
        QTest::addColumn<Json>("notice"); // what the stand-in publishes
        QTest::addColumn<QString>("title"); // "none" for no notice
        QTest::newRow("published") << Json(nullptr)
                                   << Json{{"id", 2.7},
                                           {"title", "维护"},
                                           {"content_html", nullptr},
                                           {"h5_url", ""},
                                           {"end_time", "2000-01-01"}}
                                   << "维护";
        QTest::newRow("null data") << Json(nullptr) << Json(nullptr) << "none";
        QTest::newRow("errCode 1") << Json{{"path", "/api/home_notice"},
                                           {"status", 200},
                                           {"body", {{"errCode", 1}, {"msg", "无公告"}, {"data", nullptr}}}}
                                   << Json(nullptr) << "none";
        QTest::newRow("wrong kind") << Json(nullptr) << Json{{"id", 1}, {"title", 5}} << "none";
        QTest::newRow("service down") << Json{{"path", "/api/home_notice"},
                                              {"status", 503},
                                              {"body", "Service Unavailable"},
                                              {"times", 5}}
                                      << Json(nullptr) << "none";
    }
    void homeNotice()
    {
        QFETCH(Json, rule);
        QFETCH(Json, notice);
        QFETCH(QString, title);
        auto c = makeContainer();
        di::Subscription user;
        QVERIFY(signIn(*c, user));
        m_backend.control(QStringLiteral("/control/support/notice"), {{"notice", notice}});
        if (!rule.is_null()) m_backend.failNext(rule);
        test::ToastRecorder toasts;
        const auto got = valueOf(*c, announcement::homeNoticeNotifierProvider);
        QCOMPARE(got ? got->title : QStringLiteral("none"), title);
        if (got) {
            QCOMPARE(got->id, qint64(2));
            QCOMPARE(got->contentHtml, QString());
            QCOMPARE(got->h5Url, std::optional<QString>(QString()));
        }
        QVERIFY(toasts.errors().isEmpty());
    }

    void unreadCount_data()
    {
        QTest::addColumn<Json>("rule");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("toast");
        QTest::newRow("sample") << Json(nullptr) << 2 << "";
        QTest::newRow("null data") << Json{{"path", "/api/bulletin_unread_count"},
                                           {"status", 200},
                                           {"body", {{"errCode", 0}, {"msg", "ok"}, {"data", nullptr}}}}
                                   << 0 << "";
        QTest::newRow("errCode 5") << Json{{"path", "/api/bulletin_unread_count"},
                                           {"status", 200},
                                           {"body", {{"errCode", 5}, {"msg", "公告服务繁忙"}, {"data", nullptr}}}}
                                   << 0 << "公告服务繁忙";
        QTest::newRow("service down") << Json{{"path", "/api/bulletin_unread_count"},
                                              {"status", 503},
                                              {"body", "Service Unavailable"},
                                              {"times", 5}}
                                      << 0 << "";
    }
    void unreadCount()
    {
        QFETCH(Json, rule);
        auto c = makeContainer();
        di::Subscription user;
        QVERIFY(signIn(*c, user));
        if (!rule.is_null()) m_backend.failNext(rule);
        test::ToastRecorder toasts;
        QTEST(valueOf(*c, announcement::unreadBulletinCountNotifierProvider), "count");
        QFETCH(QString, toast);
        QCOMPARE(toasts.errors(), toast.isEmpty() ? QStringList() : QStringList{toast});
    }

    // A count that is not a JSON integer is no count (no badge); each new watch asks again.
    void unreadCountKindsAndRefetch()
    {
        auto c = makeContainer();
        di::Subscription user;
        QVERIFY(signIn(*c, user));
        for (const Json& bad : {Json(2.5), Json("3"), Json(1e2)}) {
            m_backend.control(QStringLiteral("/control/support/unread"), {{"count", bad}});
            c->invalidate(announcement::unreadBulletinCountNotifierProvider);
            QCOMPARE(valueOf(*c, announcement::unreadBulletinCountNotifierProvider), 0);
        }
        m_backend.control(QStringLiteral("/control/support/unread"), {{"count", 3}});
        const int before = m_backend.count("/api/bulletin_unread_count");
        c->invalidate(announcement::unreadBulletinCountNotifierProvider);
        QCOMPARE(valueOf(*c, announcement::unreadBulletinCountNotifierProvider), 3);
        QCOMPARE(m_backend.count("/api/bulletin_unread_count"), before + 1);
    }

    void customerServiceNeedsUser()
    {
        auto c = makeContainer();
        auto notifier = c->notifier(customer_service::customerServiceNotifierProvider);
        const auto url = test::await(notifier->prepareCustomerServiceUrl());
        QVERIFY(!url);
        QCOMPARE(customer_service::toString(notifier->state()),
                 QStringLiteral("CustomerServiceState.failed(message: 请先登录)"));
        notifier->resetToIdle();
        QCOMPARE(customer_service::toString(notifier->state()), QStringLiteral("CustomerServiceState.idle()"));
        QCOMPARE(m_backend.count("/api/redirect/customer-service"), 0);
    }

    void customerServiceNeedsDomain()
    {
        auto c = makeContainer({api::domainCheckNotifierProvider.overrideWith(
                                   [](di::Ref&) { return std::make_shared<EndlessDomainCheck>(); })},
                               false);
        di::Subscription user;
        QVERIFY(signIn(*c, user));
        auto notifier = c->notifier(customer_service::customerServiceNotifierProvider);
        QVERIFY(!test::await(notifier->prepareCustomerServiceUrl()));
        QCOMPARE(customer_service::toString(notifier->state()),
                 QStringLiteral("CustomerServiceState.failed(message: 网络异常，请稍后再试)"));
    }

    void customerServiceResolves_data()
    {
        QTest::addColumn<Json>("rule");
        QTest::addColumn<bool>("resolved");
        QTest::newRow("redirect to the page") << Json(nullptr) << true;
        QTest::newRow("status 500") << Json{{"path", "/api/redirect/customer-service"},
                                            {"status", 500},
                                            {"body", "boom"}}
                                    << false;
        QTest::newRow("redirect without location")
            << Json{{"path", "/api/redirect/customer-service"}, {"status", 302}} << false;
        QTest::newRow("connection dropped")
            << Json{{"path", "/api/redirect/customer-service"}, {"drop", true}, {"times", 10}} << false;
    }
    void customerServiceResolves()
    {
        QFETCH(Json, rule);
        QFETCH(bool, resolved);
        auto c = makeContainer();
        di::Subscription user;
        QVERIFY(signIn(*c, user));
        if (!rule.is_null()) m_backend.failNext(rule);
        auto notifier = c->notifier(customer_service::customerServiceNotifierProvider);
        const auto url = test::await(notifier->prepareCustomerServiceUrl(), 30000);
        if (!resolved) {
            QVERIFY(!url);
            QCOMPARE(customer_service::toString(notifier->state()),
                     QStringLiteral("CustomerServiceState.failed(message: 客服页面加载失败，请稍后再试)"));
            return;
        }
        QVERIFY(url);
        QCOMPARE(customer_service::toString(notifier->state()), QStringLiteral("CustomerServiceState.idle()"));
        // The page the service redirected to, with the signed query carried over.
        const QUrl page(*url);
        QCOMPARE(page.port(), m_backend.pagesPort());
        QCOMPARE(page.path(), QStringLiteral("/pages/customer-service"));
        const QUrlQuery query(page);
        const QString ts = QString::number(m_clock.epochMs() / 1000);
        QCOMPARE(query.queryItemValue(QStringLiteral("uid")), QStringLiteral("1001"));
        QCOMPARE(query.queryItemValue(QStringLiteral("ts")), ts);
        QCOMPARE(query.queryItemValue(QStringLiteral("sign")),
                 QString::fromLatin1(QCryptographicHash::hash(("1001" + ts + m_backend.settings().responseKey).toUtf8(),
                                                              QCryptographicHash::Md5)
                                         .toHex()));
        QCOMPARE(query.queryItemValue(QStringLiteral("lang")), QStringLiteral("zh"));
    }
};

QTEST_MAIN(TestMessagesService)
#include "tst_messages_service.moc"
