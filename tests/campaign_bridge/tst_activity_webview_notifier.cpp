// The campaign page's preparation: the checks in their order and the final address on a fixed
// clock (extra parameters, application key, signature, campaign code).
#include <QTest>

#include "app/core/api/domain_check_notifier.h"
#include "app/core/identity/app_info.h"
#include "app/core/session/auth_service.h"
#include "app/core/settings/build_settings.h"
#include "app/core/session/user_info_notifier.h"
#include "app/feature/activity_webview/notifier/activity_webview_notifier.h"
#include "base/identity/environment.h"
#include "base/platform/device_info.h"
#include "base/platform/package_info.h"
#include "base/time/clock.h"
#include "tests/campaign_bridge/bridge_test_support.h"
#include "tests/fixtures/fakes.h"
#include "tests/fixtures/platform_fakes.h"
#include "tests/support/await.h"

using namespace tavrel;
using namespace tavrel::activity;

namespace {

/// 1700000000 s after 1970.
const WallTime kNow{std::chrono::seconds(1700000000)};
const QString kSalt = QStringLiteral("abcdefgh12345678");
const QString kAppKey = QStringLiteral("AbCd1234EfGh5678");

struct Setting {
    bool loggedIn = true;
    bool record = true;
    bool domain = true;
    QString appKey = kAppKey;
    /// When set, the user's record loads only once this fires.
    std::shared_ptr<Latch> recordGate = nullptr;
};

/// A user record that is still loading until its gate fires: the program's start.
class GatedUserInfo final : public UserInfoNotifier {
public:
    GatedUserInfo(di::Container& c, std::optional<UserInfo> user, std::shared_ptr<Latch> gate)
        : UserInfoNotifier(c, true), m_user(std::move(user)), m_gate(std::move(gate))
    { }

protected:
    QCoro::Task<std::optional<UserInfo>> build() override
    {
        const std::shared_ptr<Latch> gate = m_gate;
        co_await gate->wait();
        co_return std::optional<UserInfo>(m_user);
    }

private:
    std::optional<UserInfo> m_user;
    std::shared_ptr<Latch> m_gate;
};

struct Rig {
    FakeClock clock{kNow};
    std::unique_ptr<di::Container> c;

    explicit Rig(Setting s)
    {
        BuildSettings settings = BuildSettings::defaults();
        settings.appKey = s.appKey;
        settings.responseKey = kSalt;
        std::optional<UserInfo> user;
        if (s.record) {
            user = UserInfo{};
            user->uid = "10086";
        }
        const std::optional<QString> domain =
            s.domain ? std::optional<QString>("https://api.example.com") : std::nullopt;
        c = std::make_unique<di::Container>(std::vector<di::Override>{
            environmentProvider.overrideWithValue(Environment::prod),
            appKeyFromBuildSettings(),
            buildSettingsProvider.overrideWithValue(settings),
            platform::packageInfoSourceProvider.overrideWithValue(std::make_shared<test::FakePackageInfo>(
                platform::PackageInfo{"Tavrel", "com.kestro.dovrem", "1.0.2", "102"})),
            platform::deviceInfoProvider.overrideWithValue(std::make_shared<test::FakeDeviceInfo>()),
            clockProvider.overrideWithValue(&clock),
            loginStateProvider.overrideWithValue(s.loggedIn),
            userInfoNotifierProvider.overrideWith(
                [user, gate = s.recordGate](di::Ref& ref) -> std::shared_ptr<UserInfoNotifier> {
                    if (gate) return std::make_shared<GatedUserInfo>(ref.container(), user, gate);
                    return std::make_shared<test::FixedUserInfo>(ref.container(), user);
                }),
            api::domainCheckNotifierProvider.overrideWith(
                [domain](di::Ref&) { return std::make_shared<test::FixedDomain>(domain); }),
        });
        test::await(c->future(appInfoProvider));
        if (s.record && !s.recordGate) test::await(c->future(userInfoNotifierProvider));
        if (s.domain) test::await(c->future(api::domainCheckNotifierProvider));
    }
};

QString describe(const ActivityState& state)
{
    return std::visit(overloaded{
                          [](const ActivityInitial&) { return QStringLiteral("initial"); },
                          [](const ActivityLoading&) { return QStringLiteral("loading"); },
                          [](const ActivityReady& r) { return QStringLiteral("ready ") + r.url; },
                          [](const ActivityError& e) {
                              const QString detail = e.failure.detail();
                              return QStringLiteral("error ") + e.failure.title()
                                  + (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail);
                          },
                      },
                      state);
}

/// A record as the client's launchers make it (`trusted`), or as a route's query gives it.
ActivityArgs args(QString url, bool needLogin = false, bool needSignature = false, ActivityQuery extra = {},
                  QString bizCode = QStringLiteral("float_ball"), bool trusted = true)
{
    ActivityArgs a;
    a.trusted = trusted;
    a.bizCode = std::move(bizCode);
    a.url = std::move(url);
    a.needLogin = needLogin;
    a.needSignature = needSignature;
    a.extra = std::move(extra);
    return a;
}

} // namespace

class TestActivityWebViewNotifier : public QObject {
    Q_OBJECT

private slots:
    void prepare_data()
    {
        QTest::addColumn<ActivityArgs>("page");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("record");
        QTest::addColumn<bool>("domain");
        QTest::addColumn<QString>("appKey");
        QTest::addColumn<QString>("state");
        const QString signedTail = "uid=10086&ts=1700000000&sign=3ee119d284b673988cab579256185b9b";
        QTest::newRow("plain") << args("https://act.example.com/p") << true << true << true << kAppKey
                               << "ready https://act.example.com/p?app_key=" + kAppKey + "&bizCode=float_ball";
        QTest::newRow("keeps path, port and fragment")
            << args("https://act.example.com:8443/a/b?x=1#top") << false << false << false << kAppKey
            << "ready https://act.example.com:8443/a/b?x=1&app_key=" + kAppKey + "&bizCode=float_ball#top";
        QTest::newRow("extra replaces in place and appends")
            << args("https://a.example.com/p?x=1&y=2", false, false, {{"x", "9"}, {"z", "中 文&"}}) << true << true
            << true << kAppKey
            << "ready https://a.example.com/p?x=9&y=2&z=%E4%B8%AD%20%E6%96%87%26&app_key=" + kAppKey
                + "&bizCode=float_ball";
        QTest::newRow("form query read back")
            << args("https://a.example.com/p?q=a+b%2Bc&flag&e=%E4%B8%AD&q2=") << true << true << true << kAppKey
            << "ready https://a.example.com/p?q=a%20b%2Bc&flag=&e=%E4%B8%AD&q2=&app_key=" + kAppKey
                + "&bizCode=float_ball";
        QTest::newRow("app_key kept") << args("https://a.example.com/p?app_key=own") << true << true << true << kAppKey
                                      << "ready https://a.example.com/p?app_key=own&bizCode=float_ball";
        QTest::newRow("app_key suppressed by extra")
            << args("https://a.example.com/p", false, false, {{"app_key", "page"}}) << true << true << true << kAppKey
            << "ready https://a.example.com/p?app_key=page&bizCode=float_ball";
        QTest::newRow("no app_key when unknown") << args("https://a.example.com/p") << true << true << true << ""
                                                 << "ready https://a.example.com/p?bizCode=float_ball";
        QTest::newRow("bizCode replaced in place")
            << args("https://a.example.com/p?bizCode=old&k=v") << true << true << true << kAppKey
            << "ready https://a.example.com/p?bizCode=float_ball&k=v&app_key=" + kAppKey;
        QTest::newRow("signed") << args("https://a.example.com/p", true, true) << true << true << true << kAppKey
                                << "ready https://a.example.com/p?app_key=" + kAppKey + "&" + signedTail
                + "&bizCode=float_ball";
        // An address a page or a typed location named gets neither the key nor a signature.
        QTest::newRow("untrusted: no app_key")
            << args("https://a.example.com/p", false, false, {}, "float_ball", false) << true << true << true << kAppKey
            << "ready https://a.example.com/p?bizCode=float_ball";
        QTest::newRow("untrusted: no signature")
            << args("https://a.example.com/p", true, true, {}, "float_ball", false) << true << true << true << kAppKey
            << "ready https://a.example.com/p?bizCode=float_ball";
        QTest::newRow("client's own, but http: no app_key")
            << args("http://a.example.com/p") << true << true << true << kAppKey
            << "ready http://a.example.com/p?bizCode=float_ball";
        QTest::newRow("empty url first") << args("", true, true) << false << false << false << kAppKey
                                         << "error 活动地址无效";
        QTest::newRow("needs login, signed out")
            << args("https://a.example.com/p", true) << false << false << true << kAppKey << "error 请先登录";
        QTest::newRow("needs login, record not loaded")
            << args("https://a.example.com/p", true) << true << false << true << kAppKey
            << "ready https://a.example.com/p?app_key=" + kAppKey + "&bizCode=float_ball";
        QTest::newRow("signed without base address") << args("https://a.example.com/p", true, true) << true << true
                                                     << false << kAppKey << "error 网络异常，请稍后再试";
        QTest::newRow("signed without record")
            << args("https://a.example.com/p", false, true) << true << false << true << kAppKey << "error 请先登录";
        QTest::newRow("signed, signed out, no login needed")
            << args("https://a.example.com/p", false, true) << false << false << true << kAppKey << "error 请先登录";
        QTest::newRow("invalid url") << args("http://[::1/p") << true << true << true << kAppKey
                                     << "error 加载失败: Expected ']' to match '[' in hostname";
    }
    void prepare()
    {
        QFETCH(ActivityArgs, page);
        QFETCH(bool, loggedIn);
        QFETCH(bool, record);
        QFETCH(bool, domain);
        QFETCH(QString, appKey);
        QFETCH(QString, state);
        Rig rig({loggedIn, record, domain, appKey});
        ActivityWebViewNotifier notifier(*rig.c, page);
        QCOMPARE(describe(notifier.state()), QStringLiteral("initial"));
        QStringList seen;
        connect(&notifier, &di::NotifierBase::changed, this, [&] { seen << describe(notifier.state()); });
        notifier.prepare();
        QCOMPARE(seen, (QStringList{"loading", state}));
    }

    void signedRunsDiffer()
    {
        Rig rig({});
        ActivityWebViewNotifier notifier(*rig.c, args("https://a.example.com/p", false, true));
        notifier.prepare();
        const QString first = describe(notifier.state());
        rig.clock.advance(Millis(1000));
        QStringList seen;
        connect(&notifier, &di::NotifierBase::changed, this, [&] { seen << describe(notifier.state()); });
        notifier.prepare();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.first(), QStringLiteral("loading"));
        QVERIFY(first.contains("ts=1700000000&sign=3ee119d284b673988cab579256185b9b"));
        QVERIFY(seen.last().contains("ts=1700000001&sign=7998eef09c55216a9ca3e52a4a3c5547"));
    }

    // A signed page opened as the program starts, before the signed-in user's record has
    // loaded: it waits for the record, then opens signed; it never says "请先登录" meanwhile.
    void aPageOpenedAtStartWaitsForTheRecord()
    {
        Setting setting;
        setting.recordGate = std::make_shared<Latch>();
        Rig rig(setting);
        ActivityWebViewNotifier notifier(*rig.c, args("https://a.example.com/p", true, true));
        QStringList seen;
        connect(&notifier, &di::NotifierBase::changed, this, [&] { seen << describe(notifier.state()); });
        notifier.prepare();
        QCOMPARE(seen, QStringList{"loading"});
        setting.recordGate->fire();
        QCOMPARE(seen.size(), 2);
        QVERIFY2(seen.last().startsWith("ready ") && seen.last().contains("uid=10086&ts=1700000000&sign="),
                 qPrintable(seen.last()));
    }

    void familyKeyedByRecordIdentity()
    {
        Rig rig({});
        auto a = std::make_shared<const ActivityArgs>(args("https://a.example.com/p"));
        auto b = std::make_shared<const ActivityArgs>(*a);
        const auto& pa = activityWebViewProvider(a);
        QCOMPARE(&activityWebViewProvider(a), &pa);
        QVERIFY(&activityWebViewProvider(b) != &pa);
        auto na = rig.c->notifier(pa);
        auto nb = rig.c->notifier(activityWebViewProvider(b));
        QVERIFY(na != nb);
        QCOMPARE(na->args().url, a->url);
        // Released with its last reader.
        std::weak_ptr<ActivityWebViewNotifier> weak = na;
        na.reset();
        rig.c->collectUnused();
        QVERIFY(weak.expired());
    }
};

QTEST_GUILESS_MAIN(TestActivityWebViewNotifier)
#include "tst_activity_webview_notifier.moc"
