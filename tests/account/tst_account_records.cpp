// The user and membership records, the display record, the device report's throttle and
// network mapping, and the device list entries: pure logic, no server.
#include <QTest>

#include "app/core/session/user_info.h"
#include "app/core/session/user_display_data.h"
#include "app/core/session/auth_models.h"
#include "app/feature/auth/notifier/sign_in_controllers.h"
#include "app/feature/device/model/device_models.h"

using namespace tavrel;
using connectivity::ConnectionKind;

Q_DECLARE_METATYPE(std::vector<tavrel::VipInfo>)
Q_DECLARE_METATYPE(tavrel::connectivity::ConnectionKind)

namespace {

UserInfo readUser(const char* text)
{
    const json::Json j = json::Json::parse(text);
    return UserInfo::fromJson(json::Reader(j));
}

VipInfo entry(int group, int active, int permanent = 0, const char* level = "", const char* expiry = "")
{
    VipInfo v;
    v.vipGroup = group;
    v.isActive = active;
    v.isForever = permanent;
    v.vipLevel = QString::fromUtf8(level);
    v.expireAtText = QString::fromUtf8(expiry);
    return v;
}

} // namespace

class TestAccountRecords : public QObject {
    Q_OBJECT
private slots:
    void userJson_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("entries");
        QTest::newRow("tel as integer") << R"({"uid":"1","tel":13800138000})" << true << "13800138000" << 0 << 0;
        QTest::newRow("group 100.0") << R"({"info":[{"vip_group":100.0,"is_active":1}]})" << true << "" << 100 << 1;
        QTest::newRow("group as text") << R"({"info":[{"vip_group":"100"}]})" << false << "" << 0 << 0;
        QTest::newRow("info null") << R"({"uid":"1","info":null})" << true << "" << 0 << 0;
        QTest::newRow("info missing, all null") << R"({"uid":null,"tel":null,"email":null})" << true << "" << 0 << 0;
        QTest::newRow("uid a number") << R"({"uid":5})" << false << "" << 0 << 0;
        QTest::newRow("is_guest as 1") << R"({"is_guest":1})" << false << "" << 0 << 0;
        QTest::newRow("info an object") << R"({"info":{}})" << false << "" << 0 << 0;
        QTest::newRow("fraction dropped")
            << R"({"today_checkin_bonus":2.9,"info":[{"vip_group":50,"expire_at":1.5}]})" << true << "" << 50 << 1;
    }
    void userJson()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        try {
            const UserInfo u = readUser(text.toUtf8().constData());
            QVERIFY2(ok, "a bad record was accepted");
            QFETCH(QString, tel);
            QFETCH(int, group);
            QFETCH(int, entries);
            QCOMPARE(u.tel, tel);
            QCOMPARE(int(u.info.size()), entries);
            if (entries) QCOMPARE(u.info.front().vipGroup, group);
            // Written back and read again, the record is the same.
            const json::Json back = u.toJson();
            QCOMPARE(UserInfo::fromJson(json::Reader(back)), u);
        } catch (const json::JsonError&) {
            QVERIFY2(!ok, "a good record was refused");
        }
    }

    void membershipLookups()
    {
        UserInfo u;
        QVERIFY(!u.hasAnyActiveVip());
        QVERIFY(!u.vipInfoForGroup(100));
        u.info = {entry(100, 0, 0, "", "a"), entry(100, 1, 0, "", "b")};
        QVERIFY(u.hasAnyActiveVip());
        QCOMPARE(u.vipInfoForGroup(100)->expireAtText, QStringLiteral("a"));
    }

    void loginResponseJson()
    {
        const json::Json j = json::Json::parse(R"({"token":"t","user":{"uid":"9"}})");
        const auto r = auth::LoginResponse::fromJson(json::Reader(j));
        QCOMPARE(r.token, QStringLiteral("t"));
        QCOMPARE(r.info->uid, std::optional<QString>(QStringLiteral("9")));
        QCOMPARE(QString::fromStdString(r.toJson().begin().key()), QStringLiteral("token"));
        const json::Json noUser = json::Json::parse(R"({"token":"t"})");
        QVERIFY(!auth::LoginResponse::fromJson(json::Reader(noUser)).info);
    }

    void phoneMask_data()
    {
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("masked");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("10 characters") << "1380013800"
                                       << "1380013800";
        QTest::newRow("11 digits") << "13800138000"
                                   << "138****8000";
        QTest::newRow("longer") << "+8613800138000"
                                << "+86****0138000";
    }
    void phoneMask()
    {
        QFETCH(QString, tel);
        QFETCH(QString, masked);
        QCOMPARE(maskPhone(tel), masked);
    }

    void display_data()
    {
        QTest::addColumn<std::vector<VipInfo>>("info");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<int>("active");
        QTest::newRow("none") << std::vector<VipInfo>{} << "normal"
                              << "普通用户"
                              << "开通会员享特权" << 0;
        QTest::newRow("100 active, 200 lapsed")
            << std::vector<VipInfo>{entry(100, 1, 0, "", "2030"), entry(200, 0, 0, "", "2020")} << "vip"
            << "黄金会员"
            << "2030" << 1;
        QTest::newRow("200 permanent, named") << std::vector<VipInfo>{entry(200, 1, 1, "至尊")} << "svip"
                                              << "至尊"
                                              << "永久" << 1;
        QTest::newRow("50 only") << std::vector<VipInfo>{entry(50, 1, 0, "", "x")} << "fvip"
                                 << "青铜会员"
                                 << "x" << 1;
        QTest::newRow("group missing, named") << std::vector<VipInfo>{entry(0, 1, 0, "神秘")} << "normal"
                                              << "神秘"
                                              << "开通会员享特权" << 0;
        QTest::newRow("first of two decides the text")
            << std::vector<VipInfo>{entry(100, 0, 0, "", "old"), entry(100, 1, 0, "", "new")} << "vip"
            << "黄金会员"
            << "old" << 0;
    }
    void display()
    {
        QFETCH(std::vector<VipInfo>, info);
        UserInfo u;
        u.uid = QStringLiteral("42");
        u.info = info;
        const UserDisplayData d = UserDisplayData::fromUser(u);
        QTEST(d.membershipType, "type");
        QTEST(d.membershipText, "text");
        QTEST(d.membershipExpiry, "expiry");
        QTEST(int(d.activeMemberships.size()), "active");
        QCOMPARE(d.hasAnyActiveVip, !d.activeMemberships.empty());
        QCOMPARE(d.name, QStringLiteral("ID: 42"));
        QCOMPARE(d.userId, QStringLiteral("ID: 42"));
        QVERIFY(d.isLoggedIn);
    }

    void displayDetailsAndOrder()
    {
        UserInfo u;
        u.tel = QStringLiteral("13800138000");
        u.isGuest = true;
        u.info = {entry(50, 1, 0, "", "c"), entry(100, 1, 0, "", "b"), entry(200, 0, 0, "", "a")};
        const auto d = UserDisplayData::fromUser(u);
        QCOMPARE(d.name, QStringLiteral("138****8000"));
        QVERIFY(d.isGuest);
        QCOMPARE(int(d.activeMemberships.size()), 2);
        QCOMPARE(d.activeMemberships[0].groupId, 100);
        QCOMPARE(d.activeMemberships[1].groupId, 50);
        QCOMPARE(d.svipDetails,
                 (MembershipDetails{false, false, 200, QStringLiteral("铂金会员"), QStringLiteral("a")}));
        QCOMPARE(d.fvipDetails.expiryText, QStringLiteral("c"));
        QCOMPARE(UserDisplayData::fromUser(UserInfo{}).vipDetails.expiryText, QStringLiteral("未开通"));
    }

    void displayStates()
    {
        using State = AsyncValue<std::optional<UserInfo>>;
        const auto loading = UserDisplayData::fromState(State::loading());
        QCOMPARE(loading.name, QStringLiteral("加载中..."));
        QCOMPARE(loading.vipDetails.displayText, QStringLiteral("黄金会员"));
        QCOMPARE(loading.fvipDetails.expiryText, QStringLiteral("加载中..."));
        const auto failed = UserDisplayData::fromState(State::error(std::make_exception_ptr(std::runtime_error("x"))));
        QCOMPARE(failed.membershipExpiry, QStringLiteral("加载失败"));
        const auto none = UserDisplayData::fromState(State::data(std::nullopt));
        QCOMPARE(none.name, QStringLiteral("未登录"));
        QCOMPARE(none.vipDetails.displayText, QStringLiteral("VIP"));
        QCOMPARE(none.svipDetails.displayText, QStringLiteral("SVIP"));
        QCOMPARE(none.fvipDetails.displayText, QStringLiteral("青铜会员"));
        QCOMPARE(none.membershipText, QStringLiteral("普通用户"));
        QVERIFY(!none.isLoggedIn);
    }

    void throttle_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<QString>("lastVersion");
        QTest::addColumn<bool>("send");
        QTest::newRow("first start") << false << qint64(1'765'000'000'000) << "" << true;
        QTest::newRow("same day same version") << false << qint64(1000) << "1.0.0" << false;
        QTest::newRow("one ms short of a day") << false << qint64(86'399'999) << "1.0.0" << false;
        QTest::newRow("exactly a day") << false << qint64(86'400'000) << "1.0.0" << true;
        QTest::newRow("new version") << false << qint64(1000) << "0.9.0" << true;
        QTest::newRow("forced") << true << qint64(1000) << "1.0.0" << true;
    }
    void throttle()
    {
        QFETCH(bool, force);
        QFETCH(qint64, elapsed);
        QFETCH(QString, lastVersion);
        const qint64 now = 1'765'000'000'000;
        const qint64 last = lastVersion.isEmpty() ? 0 : now - elapsed;
        QTEST(device::shouldReport(force, now, last, lastVersion, QStringLiteral("1.0.0")), "send");
    }

    void network_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<connectivity::ConnectionKinds>("kinds");
        QTest::addColumn<QString>("name");
        QTest::newRow("failed read") << false << connectivity::ConnectionKinds{} << "unknown";
        QTest::newRow("empty") << true << connectivity::ConnectionKinds{} << "none";
        QTest::newRow("wifi, ethernet") << true
                                        << connectivity::ConnectionKinds{ConnectionKind::wifi, ConnectionKind::ethernet}
                                        << "wifi";
        QTest::newRow("none, ethernet") << true
                                        << connectivity::ConnectionKinds{ConnectionKind::none, ConnectionKind::ethernet}
                                        << "ethernet";
        QTest::newRow("only none") << true << connectivity::ConnectionKinds{ConnectionKind::none} << "none";
        QTest::newRow("vpn") << true << connectivity::ConnectionKinds{ConnectionKind::vpn} << "vpn";
        QTest::newRow("bluetooth") << true << connectivity::ConnectionKinds{ConnectionKind::bluetooth} << "bluetooth";
        QTest::newRow("mobile") << true << connectivity::ConnectionKinds{ConnectionKind::mobile} << "mobile";
        QTest::newRow("other") << true << connectivity::ConnectionKinds{ConnectionKind::other} << "other";
    }
    void network()
    {
        QFETCH(bool, known);
        QFETCH(connectivity::ConnectionKinds, kinds);
        QTEST(device::networkName(known ? std::optional(kinds) : std::nullopt), "name");
    }

    void deviceEntries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("id");
        QTest::newRow("full")
            << R"({"id":42,"device_name":"PC","platform":"windows","last_seen_at":"刚刚","is_self":true})" << true
            << qint64(42);
        QTest::newRow("fractional id") << R"({"id":7.8})" << true << qint64(7);
        QTest::newRow("nulls") << R"({"id":null,"device_name":null})" << true << qint64(0);
        QTest::newRow("id as text") << R"({"id":"42"})" << false << qint64(0);
        QTest::newRow("name a number") << R"({"device_name":5})" << false << qint64(0);
    }
    void deviceEntries()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        const json::Json j = json::Json::parse(text.toStdString());
        try {
            const auto d = device::DeviceInfo::fromJson(json::Reader(j));
            QVERIFY(ok);
            QTEST(d.id, "id");
            const json::Json back = d.toJson();
            QCOMPARE(device::DeviceInfo::fromJson(json::Reader(back)), d);
        } catch (const json::JsonError&) {
            QVERIFY(!ok);
        }
    }

    // Tabs: the shown tab or a tab mid-animation does nothing; the texts stay where they are.
    void tabSwitch()
    {
        auth::AuthPageController page;
        page.setAccount(QStringLiteral("a@b.c"));
        page.setPassword(QStringLiteral("pw"));
        QVERIFY(!page.switchLoginMode(0));
        QVERIFY(page.switchLoginMode(1));
        QVERIFY(page.switching());
        QVERIFY(!page.switchLoginMode(0));
        page.pageSettled(1);
        QCOMPARE(page.mode(), 1);
        QVERIFY(!page.switching());
        QCOMPARE(page.account(), QStringLiteral("a@b.c"));
        QCOMPARE(page.password(), QStringLiteral("pw"));
        QVERIFY(page.agreed());
        QVERIFY(page.canSendCode());
        QCOMPARE(page.sendCodeLabel(), QStringLiteral("获取验证码"));
    }

    void failureReasons()
    {
        QCOMPARE(auth::failureReason(api::ResponseFailure::api(1001, QStringLiteral("账号或密码错误"))),
                 QStringLiteral("账号或密码错误"));
        QCOMPARE(auth::failureReason(api::ResponseFailure::unexpected(QStringLiteral("x"))),
                 QStringLiteral("未知错误"));
        QCOMPARE(auth::failureReason(api::ResponseFailure::dioError(api::HttpFailure{})),
                 QStringLiteral("网络请求失败"));
    }

    void reportBodyOrder()
    {
        device::ReportDeviceRequest r;
        r.screenWidth = 800;
        const json::Json body = r.toJson();
        QStringList keys;
        for (auto it = body.begin(); it != body.end(); ++it) keys << QString::fromStdString(it.key());
        QCOMPARE(keys,
                 (QStringList{"platform", "osVersion", "appVersion", "deviceModel", "brand", "screenWidth",
                              "screenHeight", "language", "timezone", "network"}));
    }
};

QTEST_GUILESS_MAIN(TestAccountRecords)
#include "tst_account_records.moc"
