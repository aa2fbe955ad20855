// Membership and campaign logic without a server: the records' strict reading, the state texts,
// the drawer's contact rows (trimming, display cut, scheme added, safe mailto) and their
// actions, the invitation address and its opening, and the campaign page arguments.
#include <QTest>

#include "tests/support/toast_recorder.h"
#include "app/core/api/domain_check_notifier.h"
#include "app/core/identity/app_info.h"
#include "base/platform/url_launcher.h"
#include "app/core/preferences/locale_preferences.h"
#include "base/preferences/preference_store.h"
#include "app/core/router/app_router.h"
#include "app/core/settings/build_settings.h"
#include "app/core/share/share_service.h"
#include "app/core/toast/toast.h"
#include "app/feature/activity_webview/activity_launcher.h"
#include "app/feature/free_member/notifier/free_member_claim_controller.h"
#include "app/feature/free_member/notifier/free_member_notifier.h"
#include "app/feature/invite_binding/model/invite_info_data.h"
#include "app/core/widgets/action_gate.h"
#include "app/feature/vip/notifier/drawer_contact_info_controller.h"
#include "app/feature/vip/notifier/product_config.h"
#include "tests/fixtures/platform_fakes.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/await.h"
#include "tests/support/hang.h"
#include "tests/support/log_capture.h"

using namespace tavrel;
using Json = nlohmann::ordered_json;
Q_DECLARE_METATYPE(nlohmann::ordered_json)

namespace {

using Toasts = test::ToastRecorder;

using test::FakeClipboard;
using test::FakeUrlLauncher;
using test::FixedDomain;

template <class T>
T read(const Json& j)
{
    return T::fromJson(json::Reader(j));
}

} // namespace

class TestCampaignLogic : public QObject {
    Q_OBJECT

private slots:
    void freeMemberRecords_data()
    {
        QTest::addColumn<Json>("data");
        QTest::addColumn<QString>("status");
        QTest::newRow("can claim, minutes missing")
            << Json{{"can_claim", true}} << "FreeMemberClaimStatus(canClaim: true, durationMinutes: 0)";
        QTest::newRow("minutes truncated") << Json{{"can_claim", true}, {"duration_minutes", 12.7}}
                                           << "FreeMemberClaimStatus(canClaim: true, durationMinutes: 12)";
        QTest::newRow("negative truncated toward zero") << Json{{"can_claim", true}, {"duration_minutes", -3.9}}
                                                        << "FreeMemberClaimStatus(canClaim: true, durationMinutes: -3)";
        QTest::newRow("can_claim null") << Json{{"can_claim", nullptr}, {"duration_minutes", 30}}
                                        << "FreeMemberClaimStatus(canClaim: false, durationMinutes: 30)";
        QTest::newRow("can_claim text fails") << Json{{"can_claim", "true"}} << "";
        QTest::newRow("minutes text fails") << Json{{"can_claim", true}, {"duration_minutes", "30"}} << "";
    }
    void freeMemberRecords()
    {
        QFETCH(Json, data);
        QFETCH(QString, status);
        if (status.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(json::JsonError, read<free_member::FreeMemberClaimStatus>(data));
            return;
        }
        const auto s = read<free_member::FreeMemberClaimStatus>(data);
        QCOMPARE(s.toString(), status);
        QCOMPARE(read<free_member::FreeMemberClaimStatus>(s.toJson()), s);
    }

    void claimResultAndStateTexts()
    {
        const auto r = read<free_member::FreeMemberClaimResult>(
            Json{{"claimed", true}, {"duration_minutes", 45.0}, {"expire_at", 1893456000.9}});
        QCOMPARE(r.toString(),
                 QStringLiteral("FreeMemberClaimResult(claimed: true, durationMinutes: 45, expireAt: 1893456000)"));
        QCOMPARE(read<free_member::FreeMemberClaimResult>(r.toJson()), r);
        QCOMPARE(free_member::toString(FreeMemberClaimed{r}),
                 QStringLiteral("FreeMemberState.claimed(result: FreeMemberClaimResult(claimed: true, durationMinutes: "
                                "45, expireAt: 1893456000))"));
        QCOMPARE(free_member::toString(FreeMemberInitial{}), QStringLiteral("FreeMemberState.initial()"));
        QCOMPARE(free_member::toString(FreeMemberClaiming{30}),
                 QStringLiteral("FreeMemberState.claiming(durationMinutes: 30)"));
        QCOMPARE(free_member::toString(FreeMemberError{"x"}), QStringLiteral("FreeMemberState.error(message: x)"));
    }

    void claimDialogTexts()
    {
        QCOMPARE(free_member::freeMemberValueText(30), QStringLiteral("30 分钟体验会员"));
        QCOMPARE(free_member::freeMemberValueText(0), QStringLiteral("0 分钟体验会员"));
        QCOMPARE(free_member::freeMemberValueText(-5), QStringLiteral("0 分钟体验会员"));
        // The toast prints the minutes unchanged, even when the card showed 0.
        QCOMPARE(free_member::freeMemberClaimedToast(30), QStringLiteral("领取成功，已发放30分钟会员"));
        QCOMPARE(free_member::freeMemberClaimedToast(-5), QStringLiteral("领取成功，已发放-5分钟会员"));
    }

    void inviteInfoRecord()
    {
        const auto d = read<invite_binding::InviteInfoData>(
            Json{{"url", "x.test/i"}, {"rule", "r"}, {"invite_total", 4.0}, {"max_num_forever", nullptr}});
        QCOMPARE(d.inviteTotal, qint64(4));
        QCOMPARE(d.maxNumForever, qint64(0));
        QCOMPARE(d.info, QStringLiteral("r"));
        QCOMPARE(d.shareText, QString());
        QCOMPARE(read<invite_binding::InviteInfoData>(d.toJson()), d);
        QCOMPARE(
            QString::fromStdString(d.toJson().dump()),
            QStringLiteral(
                R"({"url":"x.test/i","rule":"r","max_num_forever":0,"invite_code":"","bind_code":"","invite_total":4,"share_text":""})"));
        QVERIFY_THROWS_EXCEPTION(json::JsonError, read<invite_binding::InviteInfoData>(Json{{"url", 5}}));
        QVERIFY_THROWS_EXCEPTION(json::JsonError, read<invite_binding::InviteInfoData>(Json{{"invite_total", "4"}}));
    }

    void productConfigRecord()
    {
        const auto c = read<vip::ProductConfigModel>(
            Json{{"customer_email", " a@b.test "}, {"company_email", 123}, {"official_address", nullptr}});
        QCOMPARE(c.customerEmail, QStringLiteral(" a@b.test "));
        QCOMPARE(c.companyEmail, QStringLiteral("123"));
        QCOMPARE(c.officialAddress, QString());
        QCOMPARE(QString::fromStdString(c.toJson().dump()),
                 QStringLiteral(R"({"customer_email":" a@b.test ","company_email":"123","official_address":""})"));
        QCOMPARE(read<vip::ProductConfigModel>(Json{{"company_email", true}}).companyEmail, QStringLiteral("true"));
    }

    void contactRows_data()
    {
        QTest::addColumn<bool>("hasConfig");
        QTest::addColumn<QStringList>("values"); // customer, company, website
        QTest::addColumn<QStringList>("rows"); // "label|display|value"
        QTest::newRow("no configuration") << false << QStringList{} << QStringList{};
        QTest::newRow("all empty") << true << QStringList{"", "", ""} << QStringList{};
        QTest::newRow("all blank") << true << QStringList{"  ", "\t", " \n"} << QStringList{};
        QTest::newRow("only website") << true << QStringList{"", "", "https://tavrel.test/"}
                                      << QStringList{"官网|tavrel.test|https://tavrel.test/"};
        QTest::newRow("all three, in order") << true << QStringList{"a@b.test", "c@d.test", "www.tavrel.test"}
                                             << QStringList{"客服邮箱|a@b.test|a@b.test", "公司邮箱|c@d.test|c@d.test",
                                                            "官网|www.tavrel.test|www.tavrel.test"};
        QTest::newRow("customer trimmed") << true << QStringList{"  help@tavrel.test  ", "", ""}
                                          << QStringList{"客服邮箱|help@tavrel.test|help@tavrel.test"};
        QTest::newRow("numeric company") << true << QStringList{"", "123", ""} << QStringList{"公司邮箱|123|123"};
        QTest::newRow("http with path and slashes")
            << true << QStringList{"", "", "http://tavrel.test/about///"}
            << QStringList{"官网|tavrel.test/about|http://tavrel.test/about///"};
        QTest::newRow("30 characters cut to 24")
            << true << QStringList{"", "", "abcdefghij.klmnopqrst.uvwx.com"}
            << QStringList{"官网|abcdefghij.klmnopqrst.uv...|abcdefghij.klmnopqrst.uvwx.com"};
        QTest::newRow("24 characters shown whole")
            << true << QStringList{"", "", "https://abcdefghij.klmnopqrst.uv/"}
            << QStringList{"官网|abcdefghij.klmnopqrst.uv|https://abcdefghij.klmnopqrst.uv/"};
        QTest::newRow("capital scheme kept") << true << QStringList{"", "", "HTTPS://Tavrel.test/"}
                                             << QStringList{"官网|HTTPS://Tavrel.test|HTTPS://Tavrel.test/"};
    }
    void contactRows()
    {
        QFETCH(bool, hasConfig);
        QFETCH(QStringList, values);
        QFETCH(QStringList, rows);
        std::optional<vip::ProductConfigModel> config;
        if (hasConfig) config = vip::ProductConfigModel{values[0], values[1], values[2]};
        QStringList got;
        for (const auto& r : vip::contactRows(config)) got << r.label + u'|' + r.display + u'|' + r.value;
        QCOMPARE(got, rows);
    }

    void websiteAndMailAddresses_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("website");
        QTest::addColumn<QString>("mailto");
        QTest::newRow("bare host") << "www.tavrel.test"
                                   << "https://www.tavrel.test"
                                   << "";
        QTest::newRow("https kept") << "https://tavrel.test/a"
                                    << "https://tavrel.test/a"
                                    << "";
        QTest::newRow("http kept") << "http://tavrel.test"
                                   << "http://tavrel.test"
                                   << "";
        QTest::newRow("30 characters opened whole") << "abcdefghij.klmnopqrst.uvwx.com"
                                                    << "https://abcdefghij.klmnopqrst.uvwx.com"
                                                    << "";
        QTest::newRow("capital scheme gets another") << "HTTPS://Tavrel.test"
                                                     << "https://HTTPS://Tavrel.test"
                                                     << "";
        QTest::newRow("address") << "support@tavrel.test"
                                 << "https://support@tavrel.test"
                                 << "mailto:support@tavrel.test";
        QTest::newRow("plus and dots") << "first.last+vpn@mail.tavrel.test"
                                       << "https://first.last+vpn@mail.tavrel.test"
                                       << "mailto:first.last+vpn@mail.tavrel.test";
        // Anything that could carry another scheme, headers or a body is no address.
        QTest::newRow("query injection") << "a@b.test?cc=x@y.test&body=hi"
                                         << ""
                                         << "";
        QTest::newRow("scheme") << "javascript:alert(1)@x.test"
                                << ""
                                << "";
        QTest::newRow("mailto prefix") << "mailto:a@b.test"
                                       << ""
                                       << "";
        QTest::newRow("space") << "a b@c.test"
                               << ""
                               << "";
        QTest::newRow("no dot in domain") << "a@localhost"
                                          << ""
                                          << "";
        QTest::newRow("two at signs") << "a@b@c.test"
                                      << ""
                                      << "";
        QTest::newRow("digits only") << "123"
                                     << ""
                                     << "";
    }
    void websiteAndMailAddresses()
    {
        QFETCH(QString, input);
        QFETCH(QString, website);
        QFETCH(QString, mailto);
        QCOMPARE(vip::mailtoUrl(input).toString(QUrl::FullyEncoded), mailto);
        if (!website.isEmpty()) QCOMPARE(vip::websiteUrl(input), QUrl(website, QUrl::TolerantMode));
    }

    // The rows' actions through the QML element: mail and website go to the launcher, refusals
    // and failed launches say "无法打开", copying says "已复制" or "复制失败".
    void contactActions()
    {
        auto launcher = std::make_shared<FakeUrlLauncher>();
        auto clipboard = std::make_shared<FakeClipboard>();
        ShareService::setClipboard(clipboard);
        auto notifier = std::make_shared<vip::ProductConfigNotifier>(nullptr);
        di::Container c({
            platform::urlLauncherProvider.overrideWithValue(launcher),
            vip::productConfigNotifierProvider.overrideWith([notifier](di::Ref&) { return notifier; }),
        });
        test::QmlFixture qml(c);
        test::WarningCapture warnings;
        // In a drawer column: with nothing to show the next element moves up into its place.
        QQmlComponent component(&qml.engine());
        component.setData("import QtQuick\nimport Tavrel.App\nColumn { width: 300\n"
                          "  property alias block: block\n  property alias below: below\n"
                          "  DrawerContactInfo { id: block }\n  Rectangle { id: below; width: 10; height: 10 } }",
                          QUrl(QStringLiteral("qrc:/test/Drawer.qml")));
        std::unique_ptr<QQuickItem> drawer(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(drawer, qPrintable(component.errorString()));
        drawer->setParentItem(qml.window().contentItem());
        auto* block = drawer->property("block").value<QQuickItem*>();
        auto* below = drawer->property("below").value<QQuickItem*>();
        QVERIFY(block && below);
        auto* controller = block->findChild<vip::DrawerContactInfoController*>();
        QVERIFY(controller);
        QCOMPARE(below->y(), 0.0);
        QVERIFY(!block->isVisible());

        notifier->setState(vip::ProductConfigModel{QStringLiteral(" support@tavrel.test "),
                                                   QStringLiteral("bad?cc=x@y.test"),
                                                   QStringLiteral("www.tavrel.test/")});
        QCOMPARE(controller->rows().size(), 3);
        QTRY_VERIFY(below->y() >= 3 * 30);
        QVERIFY(test::findText(block, QStringLiteral("www.tavrel.test")));
        qml.screenshot(QStringLiteral("drawer_contact_info"));

        Toasts toasts;
        // Each row is clicked as a gesture of its own.
        quint64 gesture = 0;
        const auto activate = [&](int row) {
            const widgets::DeliveringGesture click(++gesture);
            controller->activate(row);
        };
        activate(0);
        QTRY_COMPARE(launcher->launched, QStringList{"mailto:support@tavrel.test"});
        activate(1);
        QCOMPARE(launcher->launched.size(), 1);
        QCOMPARE(toasts.all(), QStringList{"error: 无法打开"});
        activate(2);
        QTRY_COMPARE(launcher->launched.size(), 2);
        QCOMPARE(launcher->launched.last(), QStringLiteral("https://www.tavrel.test/"));
        launcher->answer = false;
        activate(2);
        QTRY_COMPARE(toasts.all().size(), 2);
        QCOMPARE(toasts.all().last(), QStringLiteral("error: 无法打开"));
        launcher->fail = true;
        activate(0);
        QTRY_COMPARE(toasts.all().size(), 3);
        QCOMPARE(toasts.all().last(), QStringLiteral("error: 无法打开"));

        controller->copy(0);
        QTRY_COMPARE(toasts.all().size(), 4);
        QCOMPARE(clipboard->text, QStringLiteral("support@tavrel.test"));
        QCOMPARE(toasts.all().last(), QStringLiteral("success: 已复制"));
        controller->copy(2);
        QTRY_COMPARE(clipboard->text, QStringLiteral("www.tavrel.test/"));
        clipboard->fail = true;
        controller->copy(2);
        QTRY_COMPARE(toasts.all().last(), QStringLiteral("error: 复制失败"));

        // All blank again: the block collapses.
        notifier->setState(vip::ProductConfigModel{QStringLiteral(" "), QString(), QString()});
        QCOMPARE(controller->rows().size(), 0);
        QTRY_COMPARE(below->y(), 0.0);
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
        ShareService::setClipboard(std::make_shared<platform::QtClipboard>());
    }

    void inviteRedirectUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("url");
        QTest::newRow("trailing slash removed")
            << "https://api.tavrel.test/"
            << "zh"
            << "https://api.tavrel.test/api/redirect/activity/invite?app_key=Tv7Kq2Xr9Lm4Pz8W&lang=zh";
        QTest::newRow("no slash")
            << "https://api.tavrel.test"
            << "en"
            << "https://api.tavrel.test/api/redirect/activity/invite?app_key=Tv7Kq2Xr9Lm4Pz8W&lang=en";
        QTest::newRow("only one slash removed")
            << "https://api.tavrel.test//"
            << "zh"
            << "https://api.tavrel.test//api/redirect/activity/invite?app_key=Tv7Kq2Xr9Lm4Pz8W&lang=zh";
        QTest::newRow("with port")
            << "https://127.0.0.1:4443/"
            << "zh"
            << "https://127.0.0.1:4443/api/redirect/activity/invite?app_key=Tv7Kq2Xr9Lm4Pz8W&lang=zh";
    }
    void inviteRedirectUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, lang);
        QTEST(activity::buildInviteRedirectUrl(QStringLiteral("Tv7Kq2Xr9Lm4Pz8W"), base, lang), "url");
    }

    void activityQuery()
    {
        ActivityArgs a;
        a.bizCode = QStringLiteral("float_ball");
        a.url = QStringLiteral("https://x.test/p?a=1&b=2#top");
        auto keys = [](const activity::ActivityQuery& q) {
            QStringList out;
            for (const auto& [k, v] : q) out << k;
            return out;
        };
        QCOMPARE(keys(a.toQuery()), (QStringList{"bizCode", "url", "needLogin", "needSignature"}));
        QCOMPARE(a.toQuery().at(2).second, QStringLiteral("0"));
        a.title = QStringLiteral("活动 & 标题");
        a.needLogin = true;
        a.extra = {{"k", "v"}, {"n", "1"}};
        QCOMPARE(keys(a.toQuery()), (QStringList{"bizCode", "url", "title", "needLogin", "needSignature", "extra"}));
        QCOMPARE(a.toQuery().last().second, QStringLiteral(R"({"k":"v","n":"1"})"));

        // Through the location text and the router's parsing, everything comes back.
        const RouteLocation parsed = RouteLocation::parse(ActivityLauncher::location(a));
        QCOMPARE(parsed.path, QStringLiteral("/activity"));
        activity::ActivityQuery query;
        for (const auto& [k, v] : parsed.query.queryItems(QUrl::FullyDecoded)) query.append({k, v});
        const ActivityArgs back = ActivityArgs::fromQuery(query);
        QCOMPARE(back.bizCode, a.bizCode);
        QCOMPARE(back.url, a.url);
        QCOMPARE(back.title, a.title);
        QCOMPARE(back.needLogin, true);
        QCOMPARE(back.needSignature, false);
        QCOMPARE(back.extra, a.extra);
    }

    void activityFromQuery_data()
    {
        QTest::addColumn<QVariantMap>("query");
        QTest::addColumn<QString>("expected"); // bizCode|url|title or <none>|needLogin|needSignature|extra pairs
        QTest::newRow("empty") << QVariantMap{} << "||<none>|0|0|";
        QTest::newRow("flags only for 1")
            << QVariantMap{{"needLogin", "true"}, {"needSignature", "1"}} << "||<none>|0|1|";
        QTest::newRow("yes is false") << QVariantMap{{"needLogin", "yes"}} << "||<none>|0|0|";
        QTest::newRow("extra array") << QVariantMap{{"extra", "[1,2]"}} << "||<none>|0|0|";
        QTest::newRow("extra not JSON") << QVariantMap{{"extra", "{oops"}} << "||<none>|0|0|";
        QTest::newRow("extra values as text")
            << QVariantMap{{"extra", R"({"a":1,"b":true,"c":"x","d":null})"}} << "||<none>|0|0|a=1,b=true,c=x,d=null";
        QTest::newRow("title empty is a title")
            << QVariantMap{{"bizCode", "invite"}, {"url", "u"}, {"title", ""}} << "invite|u||0|0|";
    }
    void activityFromQuery()
    {
        QFETCH(QVariantMap, query);
        const ActivityArgs a = ActivityArgs::fromRouteArgument(query);
        QStringList extra;
        for (const auto& [k, v] : a.extra) extra << k + u'=' + v;
        const QString got = QStringList{a.bizCode,
                                        a.url,
                                        a.title.value_or(QStringLiteral("<none>")),
                                        a.needLogin ? "1" : "0",
                                        a.needSignature ? "1" : "0",
                                        extra.join(u',')}
                                .join(u'|');
        QTEST(got, "expected");
    }

    // The launcher pushes /activity with the query and the record itself; the invitation adds
    // login and title, and logs its address without the application key.
    void openInvite()
    {
        auto router = std::make_shared<Router>(RouterConfig{QStringLiteral("/"), appRoutes(), {}, 5, true});
        auto make = [&](std::optional<QString> domain, AppLocale locale) {
            return std::make_unique<di::Container>(std::vector<di::Override>{
                environmentProvider.overrideWithValue(Environment::prod),
                appKeyFromBuildSettings(),
                api::domainCheckNotifierProvider.overrideWith(
                    [domain](di::Ref&) { return std::make_shared<FixedDomain>(domain); }),
                localePreferencesProvider.overrideWith(
                    [locale](di::Ref&) { return std::make_shared<LocalePreferences>(locale); }),
                appRouterProvider.overrideWithValue(router),
            });
        };
        test::LogCapture logs;

        // Before the host is known nothing opens and nothing is logged.
        auto checking = make(std::nullopt, AppLocale::zh);
        ActivityLauncherInvite::openInvite(*checking);
        QCOMPARE(router->stack().size(), std::size_t(1));
        QVERIFY(!logs.messages("app").join('\n').contains(QStringLiteral("openInvite")));

        auto c = make(QStringLiteral("https://127.0.0.1:4443/"), AppLocale::en);
        test::await(c->future(api::domainCheckNotifierProvider));
        const QString appKey = test::await(c->future(appInfoProvider)).appKey;
        QVERIFY(!appKey.isEmpty());
        ActivityLauncherInvite::openInvite(*c);
        QCOMPARE(router->stack().size(), std::size_t(2));
        const auto& top = router->stack().back().resolution;
        QVERIFY(top.location.startsWith(QStringLiteral("/activity?bizCode=invite&url=")));
        const ActivityArgs args = ActivityArgs::fromRouteArgument(top.arguments.value("args"));
        QCOMPARE(args.bizCode, QStringLiteral("invite"));
        QCOMPARE(args.url,
                 QStringLiteral("https://127.0.0.1:4443/api/redirect/activity/invite?app_key=") + appKey
                     + QStringLiteral("&lang=en"));
        QCOMPARE(args.title, std::optional<QString>(QStringLiteral("邀请绑定")));
        QVERIFY(args.needLogin);
        QVERIFY(!args.needSignature);
        // The route's query says the same as the record handed along.
        const ActivityArgs fromLocation = ActivityArgs::fromRouteArgument([&] {
            QVariantMap m;
            for (const auto& [k, v] : RouteLocation::parse(top.location).query.queryItems(QUrl::FullyDecoded))
                m.insert(k, v);
            return m;
        }());
        QCOMPARE(fromLocation.url, args.url);
        QCOMPARE(fromLocation.title, args.title);
        // Only the record the launcher hands along vouches for the address, never the query.
        QVERIFY(args.trusted);
        QVERIFY(!fromLocation.trusted);

        const QStringList lines = logs.messages("app");
        QVERIFY(lines.contains(QStringLiteral(
            "ActivityLauncherInvite openInvite url=https://127.0.0.1:4443/api/redirect/activity/invite")));
        for (const auto& line : lines) QVERIFY2(!line.contains(appKey), qPrintable(line));

        // The ball's launcher: no title, no login.
        ActivityLauncher::open(*router, QStringLiteral("float_ball"), QStringLiteral("https://x.test/ball"));
        const ActivityArgs ball =
            ActivityArgs::fromRouteArgument(router->stack().back().resolution.arguments.value("args"));
        QCOMPARE(ball.bizCode, QStringLiteral("float_ball"));
        QVERIFY(!ball.title);
        QVERIFY(!ball.needLogin);
        QVERIFY(!ball.needSignature);

        // Pages reach both through the Activities singleton.
        test::QmlFixture qml(*c);
        test::WarningCapture warnings;
        QQmlComponent component(&qml.engine());
        component.setData("import QtQuick\nimport Tavrel.App\nItem { Component.onCompleted: {"
                          " Activities.open(\"float_ball\", \"https://x.test/from-page\"); Activities.openInvite() } }",
                          QUrl(QStringLiteral("qrc:/test/Page.qml")));
        std::unique_ptr<QObject> page(component.create());
        QVERIFY2(page, qPrintable(component.errorString()));
        QCOMPARE(router->stack().size(), std::size_t(5));
        const ActivityArgs fromPage =
            ActivityArgs::fromRouteArgument(router->stack().at(3).resolution.arguments.value("args"));
        QCOMPARE(fromPage.url, QStringLiteral("https://x.test/from-page"));
        QCOMPARE(ActivityArgs::fromRouteArgument(router->stack().back().resolution.arguments.value("args")).bizCode,
                 QStringLiteral("invite"));
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));

        // The page reads the record handed along as a plain value with named fields.
        QQmlComponent reader(&qml.engine());
        reader.setData("import QtQuick\nQtObject { property var args\n"
                       " readonly property string seen: args ? [args.bizCode, args.title, args.needLogin, "
                       "args.hasTitle].join('|') : '' }",
                       QUrl(QStringLiteral("qrc:/test/Reader.qml")));
        std::unique_ptr<QObject> readerObject(
            reader.createWithInitialProperties({{"args", router->stack().back().resolution.arguments.value("args")}}));
        QVERIFY2(readerObject, qPrintable(reader.errorString()));
        QCOMPARE(readerObject->property("seen").toString(), QStringLiteral("invite|邀请绑定|true|true"));
    }
};

QTEST_MAIN(TestCampaignLogic)
#include "tst_campaign_logic.moc"
