// The account pages' rules without a server: the avatar letter and membership colours, the
// information rows, the device rows and their platform icons, the device card's view, the
// closing pages' confirmations and failure texts, and the security overview's figures.
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "app/feature/account/model/my_account_page_rules.h"
#include "app/feature/account/notifier/account_closing_controllers.h"
#include "app/feature/security/notifier/security_screen_controller.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "tests/support/contrast.h"

using namespace tavrel;
using namespace tavrel::account;

class TestAccountPagesRules : public QObject {
    Q_OBJECT

private slots:
    void avatarLetterIsOneWholeCodePoint_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::newRow("empty") << QString() << "U";
        QTest::newRow("latin") << "alice"
                               << "A";
        QTest::newRow("masked phone") << "138****8000"
                                      << "1";
        QTest::newRow("id name") << "ID: 42"
                                 << "I";
        QTest::newRow("chinese") << "张三"
                                 << "张";
        QTest::newRow("accented") << "émile"
                                  << "É";
        // Outside the basic plane: both halves of the pair, never a lone surrogate.
        QTest::newRow("emoji") << QString::fromUtf8("😀abc") << QString::fromUtf8("😀");
        QTest::newRow("deseret upper-cased") << QString::fromUtf8("𐐨x") << QString::fromUtf8("𐐀");
        QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) << QString(QChar(0xD83D));
    }
    void avatarLetterIsOneWholeCodePoint()
    {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        QCOMPARE(avatarLetter(name), letter);
    }

    // A user without a phone number is named "ID: <uid>": the avatar takes the e-mail's letter
    // (or "U"), never the "I" of "ID".
    void avatarLetterOfAUser_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("letter");
        QTest::newRow("phone user") << "138****8000"
                                    << "138****8000"
                                    << "" << true << "1";
        QTest::newRow("e-mail user") << "ID: 1002"
                                     << ""
                                     << "demo@tavrel.test" << true << "D";
        QTest::newRow("guest") << "ID: 5001"
                               << ""
                               << "" << true << "U";
        QTest::newRow("loading") << "加载中..."
                                 << ""
                                 << "" << false << "加";
    }
    void avatarLetterOfAUser()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, email);
        QFETCH(bool, signedIn);
        QFETCH(QString, letter);
        UserDisplayData d;
        d.name = name;
        d.phone = phone;
        d.email = email;
        d.isLoggedIn = signedIn;
        QCOMPARE(avatarLetter(d), letter);
    }

    void membershipColoursByType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<uint>("start");
        QTest::addColumn<uint>("end");
        QTest::addColumn<bool>("diagonal");
        QTest::addColumn<uint>("initial");
        QTest::newRow("vip") << "vip" << 0xFF7C3AEDu << 0xFF2563EBu << true << 0xFF7C3AEDu;
        QTest::newRow("svip") << "svip" << 0xFFB45309u << 0xFF92400Eu << true << 0xFFB45309u;
        QTest::newRow("fvip") << "fvip" << 0xFF0E7490u << 0xFF2563EBu << true << 0xFF0E7490u;
        QTest::newRow("normal") << "normal" << 0xFF7C3AEDu << 0xFF2563EBu << false << 0xFF7C3AEDu;
        QTest::newRow("unknown") << "gold" << 0xFF7C3AEDu << 0xFF2563EBu << false << 0xFF7C3AEDu;
    }
    void membershipColoursByType()
    {
        QFETCH(QString, type);
        QFETCH(uint, start);
        QFETCH(uint, end);
        QFETCH(bool, diagonal);
        QFETCH(uint, initial);
        const MembershipColours c = membershipColours(type);
        QCOMPARE(c.start.rgba(), start);
        QCOMPARE(c.end.rgba(), end);
        QCOMPARE(c.diagonal, diagonal);
        QCOMPARE(c.initial.rgba(), initial);
        // The badge's white words read over the whole gradient.
        for (const QColor& under : {c.start, c.end}) QVERIFY(test::contrastRatio(QColor(Qt::white), under) >= 4.5);
    }

    void infoRowsShowWhatIsSet_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("invite");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("everything") << "ID: 1001"
                                    << "INV1"
                                    << "138****8000"
                                    << "2027-01-01"
                                    << "a@b.cn"
                                    << QStringList{"用户ID=1001*", "我的邀请码=INV1*",  "手机号=138****8000",
                                                   "邮箱=a@b.cn",  "会员类型=黄金会员", "到期时间=2027-01-01"};
        QTest::newRow("no phone, code or expiry")
            << "ID: 7"
            << ""
            << ""
            << ""
            << "" << QStringList{"用户ID=7*", "手机号=未绑定", "会员类型=黄金会员"};
        // An e-mail user sees the address beside the unbound phone number.
        QTest::newRow("e-mail user") << "ID: 1002"
                                     << ""
                                     << ""
                                     << ""
                                     << "demo@tavrel.test"
                                     << QStringList{"用户ID=1002*", "手机号=未绑定", "邮箱=demo@tavrel.test",
                                                    "会员类型=黄金会员"};
        // Only the first "ID: " goes.
        QTest::newRow("id twice") << "ID: ID: 5"
                                  << ""
                                  << "1"
                                  << ""
                                  << "" << QStringList{"用户ID=ID: 5*", "手机号=1", "会员类型=黄金会员"};
    }
    void infoRowsShowWhatIsSet()
    {
        QFETCH(QString, userId);
        QFETCH(QString, invite);
        QFETCH(QString, phone);
        QFETCH(QString, expiry);
        QFETCH(QString, email);
        QFETCH(QStringList, rows);
        UserDisplayData d;
        d.email = email;
        d.userId = userId;
        d.inviteCode = invite;
        d.phone = phone;
        d.membershipText = QStringLiteral("黄金会员");
        d.membershipExpiry = expiry;
        QStringList out;
        for (const auto& r : accountInfoRows(d)) out << r.label + "=" + r.value + (r.copyable ? "*" : "");
        QCOMPARE(out, rows);
    }

    void platformIconByFirstHit_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("icon");
        using I = DevicePlatformIcon;
        QTest::newRow("iOS") << "iOS 17" << int(I::phone);
        QTest::newRow("iPad any case") << "my IPAD" << int(I::phone);
        QTest::newRow("iPhone") << "iphone" << int(I::phone);
        QTest::newRow("Android") << "Android" << int(I::android);
        QTest::newRow("web") << "Web" << int(I::globe);
        QTest::newRow("Mac") << "Mac" << int(I::laptop);
        QTest::newRow("macOS") << "macOS" << int(I::laptop);
        QTest::newRow("windows") << "windows" << int(I::laptop);
        QTest::newRow("Linux") << "Linux" << int(I::laptop);
        // "ios" is tested first: "BIOS-Windows" is a phone by the rule's order.
        QTest::newRow("order") << "BIOS-Windows" << int(I::phone);
        QTest::newRow("empty") << "" << int(I::devices);
        QTest::newRow("other") << "Symbian" << int(I::devices);
    }
    void platformIconByFirstHit()
    {
        QFETCH(QString, platform);
        QFETCH(int, icon);
        QCOMPARE(int(devicePlatformIcon(platform)), icon);
    }

    void deviceRowsAndTheQuestion()
    {
        const DeviceRow unnamed = deviceRow({3, QString(), QStringLiteral("Android"), QString(), false});
        QCOMPARE(unnamed.name, QStringLiteral("未知设备"));
        QCOMPARE(unnamed.lastSeen, QString());
        QVERIFY(!unnamed.isSelf);
        QCOMPARE(unnamed.iconAsset, devicePlatformIconAsset(DevicePlatformIcon::android));
        const DeviceRow self = deviceRow(
            {4, QStringLiteral("Test PC"), QStringLiteral("windows"), QStringLiteral("2026-12-15 05:00"), true});
        QCOMPARE(self.name, QStringLiteral("Test PC"));
        QCOMPARE(self.lastSeen, QStringLiteral("2026-12-15 05:00"));
        QVERIFY(self.isSelf);
        // Every icon has a drawing of its own.
        for (auto i : {DevicePlatformIcon::phone, DevicePlatformIcon::android, DevicePlatformIcon::globe,
                       DevicePlatformIcon::laptop, DevicePlatformIcon::devices})
            QVERIFY2(QFile::exists(QStringLiteral(":/") + devicePlatformIconAsset(i)),
                     qPrintable(devicePlatformIconAsset(i)));
        QCOMPARE(revokeDeviceQuestion(QStringLiteral("Pixel 8")), QStringLiteral("确定要踢出设备「Pixel 8」吗？"));
        QCOMPARE(revokeDeviceQuestion(QString()), QStringLiteral("确定要踢出设备「未知设备」吗？"));
    }

    void deviceCardViewByListState()
    {
        using L = AsyncValue<std::vector<device::DeviceInfo>>;
        QCOMPARE(deviceCardView(L::loading()), DeviceCardView::Loading);
        QCOMPARE(deviceCardView(L::error(std::make_exception_ptr(std::runtime_error("加载设备列表失败")))),
                 DeviceCardView::Error);
        QCOMPARE(deviceCardView(L::data({})), DeviceCardView::Empty);
        QCOMPARE(deviceCardView(L::data({device::DeviceInfo{}})), DeviceCardView::List);
    }

    // Enabled exactly with all three ticked and not busy; unticking disables again.
    void closingButtonNeedsAllThreeConfirmations()
    {
        for (int page = 0; page < 2; ++page) {
            std::unique_ptr<AccountClosingControllerBase> c;
            if (page == 0) c = std::make_unique<AccountDeletePageController>();
            else c = std::make_unique<LogoutPageController>();
            QSignalSpy changes(c.get(), &AccountClosingControllerBase::canSubmitChanged);
            QVERIFY(!c->canSubmit());
            c->toggle(0);
            c->toggle(2);
            QVERIFY(!c->canSubmit());
            QCOMPARE(c->confirmations(), (QVariantList{true, false, true}));
            c->toggle(1);
            QVERIFY(c->canSubmit());
            c->toggle(7);
            c->toggle(-1);
            QVERIFY(c->canSubmit());
            c->toggle(1);
            QVERIFY(!c->canSubmit());
            QVERIFY(changes.count() >= 4);
            // Two of three: submitting does nothing (no container needed to find that out).
            c->submit();
            QVERIFY(!c->busy());
        }
        QCOMPARE(AccountClosingControllerBase::warnings().size(), 3);
        QCOMPARE(AccountClosingControllerBase::steps().size(), 3);
        QCOMPARE(AccountClosingControllerBase::confirmationTexts().last(), QStringLiteral("我已阅读并同意 "));
    }

    void cancellationFailuresAreWorded()
    {
        QCOMPARE(accountCancellationFailureText(api::ResponseFailure::api(1013, QStringLiteral("账号已注销"))),
                 QStringLiteral("注销失败：账号已注销"));
        QCOMPARE(accountCancellationFailureText(api::ResponseFailure::dioError(api::HttpFailure{})),
                 QStringLiteral("注销失败：网络错误"));
        QCOMPARE(accountCancellationFailureText(api::ResponseFailure::unexpected(QStringLiteral("boom"))),
                 QStringLiteral("注销失败：未知错误"));
    }

    // Nothing blocks anything: every count is 0 and no block is listed. The card says protected
    // only while the switch is on and the VPN connected; the switch words the snack bar.
    void securityOverviewShowsNoInventedFigures()
    {
        security::SecurityScreenController s;
        QVERIFY(s.protectionOn());
        QStringList labels;
        for (const auto& v : s.stats()) {
            const auto m = v.toMap();
            QCOMPARE(m.value("count").toInt(), 0);
            labels << m.value("label").toString();
        }
        QCOMPARE(labels, (QStringList{"总计", "恶意软件", "广告", "跟踪器"}));
        QVERIFY(s.recentBlocks().isEmpty());
        QVERIFY(!s.recentBlocksEmptyText().isEmpty());
        QSignalSpy spy(&s, &security::SecurityScreenController::protectionOnChanged);
        QCOMPARE(s.setProtection(false), QStringLiteral("防护已关闭"));
        QCOMPARE(s.setProtection(true), QStringLiteral("防护已启用"));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(s.setProtection(true), QStringLiteral("防护已启用"));
        QCOMPARE(spy.count(), 2);
    }

    void securityStatusFollowsTheConnection_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("connected, on") << true << true << "防护已启用"
                                       << "您的网络连接受到全面保护";
        QTest::newRow("connected, off") << true << false << "防护已关闭"
                                        << "点击下方开关启用防护";
        QTest::newRow("not connected, on") << false << true << "防护已关闭"
                                           << "VPN 未连接，连接后网络连接才受保护";
        QTest::newRow("not connected, off") << false << false << "防护已关闭"
                                            << "点击下方开关启用防护";
    }
    void securityStatusFollowsTheConnection()
    {
        QFETCH(bool, connected);
        QFETCH(bool, switchOn);
        QFETCH(QString, title);
        QFETCH(QString, text);
        di::Container c({vpn::isVpnConnectedProvider.overrideWithValue(connected)});
        security::SecurityScreenController s;
        s.attach(&c);
        s.setProtection(switchOn);
        QCOMPARE(s.protectedNow(), connected && switchOn);
        QCOMPARE(s.statusTitle(), title);
        QCOMPARE(s.statusText(), text);
    }
};

QTEST_MAIN(TestAccountPagesRules)
#include "tst_account_pages_rules.moc"
