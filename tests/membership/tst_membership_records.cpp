// The membership records without a server: how prices, packages, payment channels and orders
// are read from the service's answers and shown, the tier colours and the purchase label.
#include <cstdlib>
#include <QTest>
#include <QTimeZone>

#include "app/feature/vip/model/order_model.h"
#include "app/feature/vip/model/package_models.h"
#include "app/feature/vip/model/payment_models.h"
#include "app/feature/vip/model/vip_tier_style.h"
#include "app/feature/vip/notifier/order_list_page_controller.h"
#include "app/feature/vip/notifier/vip_page_controller.h"
#include "tests/support/contrast.h"

using namespace tavrel;
using namespace tavrel::vip;
using Json = nlohmann::ordered_json;
Q_DECLARE_METATYPE(nlohmann::ordered_json)

class TestMembershipRecords : public QObject {
    Q_OBJECT

private slots:
    void formatPrice_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("integer") << "20"
                                 << "20";
        QTest::newRow("integer with .0") << "20.0"
                                         << "20";
        QTest::newRow("integer with .00") << "20.00"
                                          << "20";
        QTest::newRow("one decimal") << "19.9"
                                     << "19.90";
        QTest::newRow("rounds up across the point") << "19.999"
                                                    << "20.00";
        QTest::newRow("spaces around") << "  29.5 "
                                       << "29.50";
        QTest::newRow("exact half away from zero") << "2.675"
                                                   << "2.68";
        QTest::newRow("below half") << "2.674999"
                                    << "2.67";
        QTest::newRow("negative half away from zero") << "-0.125"
                                                      << "-0.13";
        QTest::newRow("tiny rounds to zero") << "0.001"
                                             << "0.00";
        QTest::newRow("negative tiny has no sign") << "-0.001"
                                                   << "0.00";
        QTest::newRow("leading point") << ".5"
                                       << "0.50";
        QTest::newRow("trailing point") << "7."
                                        << "7";
        QTest::newRow("plus sign") << "+3"
                                   << "3";
        QTest::newRow("exponent integer") << "1e3"
                                          << "1000";
        QTest::newRow("exponent fraction") << "1.2345E1"
                                           << "12.35";
        QTest::newRow("negative exponent") << "5e-1"
                                           << "0.50";
        QTest::newRow("huge exponent shows the text") << "1e999"
                                                      << "1e999";
        QTest::newRow("huge with spaces shows it trimmed") << " 1e999 "
                                                           << "1e999";
        QTest::newRow("endless exponent") << "1e99999999999999999999"
                                          << "1e99999999999999999999";
        QTest::newRow("too many digits") << "12345678901234567"
                                         << "12345678901234567";
        QTest::newRow("letters") << "abc"
                                 << "abc";
        QTest::newRow("inf stays a word") << "inf"
                                          << "inf";
        QTest::newRow("hex is no decimal") << "0x10"
                                           << "0x10";
        QTest::newRow("two points") << "1.2.3"
                                    << "1.2.3";
        QTest::newRow("lone sign") << "-"
                                   << "-";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only spaces") << "   "
                                     << "";
        QTest::newRow("currency kept") << "¥20"
                                       << "¥20";
    }
    void formatPrice()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(vip::formatPrice(text), shown);
    }

    void priceFieldsKeepTheirText_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("real number") << Json(19.9) << "19.9";
        QTest::newRow("text with zeros") << Json("19.90") << "19.90";
        QTest::newRow("integer") << Json(20) << "20";
        QTest::newRow("integral real keeps its point") << Json(20.0) << "20.0";
        QTest::newRow("text with spaces unchanged") << Json(" 9 ") << " 9 ";
        QTest::newRow("true") << Json(true) << "true";
        QTest::newRow("null") << Json(nullptr) << "";
        QTest::newRow("large real") << Json(1e21) << "1e+21";
    }
    void priceFieldsKeepTheirText()
    {
        QFETCH(Json, value);
        QFETCH(QString, text);
        const auto p = Package::fromJson(json::Reader(Json{{"price", value}}));
        QCOMPARE(p.price, text);
    }

    void packageDecoding_data()
    {
        QTest::addColumn<Json>("data");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("summary");
        QTest::newRow("null data: no groups") << Json(nullptr) << false << "";
        QTest::newRow("array data: no groups") << Json::array({1}) << false << "";
        QTest::newRow("empty object: no groups") << Json::object() << false << "";
        QTest::newRow("missing keys take defaults")
            << Json{{"groups", Json::array({Json{{"packages", Json::array({Json::object()})}}})}} << false
            << "0/会员:0,,--";
        QTest::newRow("gold without name, id cut to integer")
            << Json{{"groups",
                     Json::array(
                         {Json{{"group_id", 100}, {"packages", Json::array({Json{{"id", 12.7}, {"price", 19.9}}})}}})}}
            << false << "100/黄金会员:12,19.9,--";
        QTest::newRow("unknown tier keeps blank name")
            << Json{{"groups", Json::array({Json{{"group_id", 75}, {"name", "  "}}})}} << false << "75/  ";
        QTest::newRow("group id as text fails")
            << Json{{"groups", Json::array({Json{{"group_id", "100"}}})}} << true << "";
        QTest::newRow("package name as number fails")
            << Json{{"groups", Json::array({Json{{"packages", Json::array({Json{{"name", 5}}})}}})}} << true << "";
        QTest::newRow("package that is no object fails")
            << Json{{"groups", Json::array({Json{{"packages", Json::array({1})}}})}} << true << "";
        QTest::newRow("groups not a list fails") << Json{{"groups", "x"}} << true << "";
        QTest::newRow("price as list fails")
            << Json{{"groups", Json::array({Json{{"packages", Json::array({Json{{"price", Json::array()}}})}}})}}
            << true << "";
        QTest::newRow("id beyond range fails")
            << Json{{"groups", Json::array({Json{{"packages", Json::array({Json{{"id", 1e300}}})}}})}} << true << "";
    }
    void packageDecoding()
    {
        QFETCH(Json, data);
        QFETCH(bool, fails);
        QFETCH(QString, summary);
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(json::JsonError, decodePackageListData(data));
            return;
        }
        const auto list = decodePackageListData(data);
        QStringList parts;
        for (const auto& g : list.packageGroups()) {
            QString s = QString::number(g.groupId) + u'/' + g.name;
            for (const auto& p : g.packages)
                s += u':' + QString::number(p.id) + u',' + p.price + u','
                    + (p.breakPrice.isEmpty() ? "--" : p.breakPrice);
            parts << s;
        }
        QCOMPARE(parts.join(u'|'), summary);
        // What is written reads back equal.
        QCOMPARE(decodePackageListData(list.toJson()), list);
    }

    void channelDecoding_data()
    {
        QTest::addColumn<Json>("data");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("summary");
        QTest::newRow("object data: no channel") << Json::object() << false << "";
        QTest::newRow("text data: no channel") << Json("x") << false << "";
        QTest::newRow("missing type and flag") << Json::array({Json{{"id", "a"}, {"name", "A"}}}) << false << "a/A/0/0";
        QTest::newRow("all kinds") << Json::array({Json{{"id", "1"}, {"type", 1}, {"isSelected", true}},
                                                   Json{{"id", "2"}, {"type", 2}}, Json{{"id", "3"}, {"type", 3}},
                                                   Json{{"id", "0"}, {"type", nullptr}}})
                                   << false << "1//1/1|2//2/0|3//3/0|0//0/0";
        QTest::newRow("unknown type fails") << Json::array({Json{{"type", 7}}}) << true << "";
        QTest::newRow("negative type fails") << Json::array({Json{{"type", -1}}}) << true << "";
        QTest::newRow("type as text fails") << Json::array({Json{{"type", "1"}}}) << true << "";
        QTest::newRow("id as number fails") << Json::array({Json{{"id", 5}}}) << true << "";
        QTest::newRow("flag as number fails") << Json::array({Json{{"isSelected", 1}}}) << true << "";
        QTest::newRow("element no object fails") << Json::array({"alipay"}) << true << "";
    }
    void channelDecoding()
    {
        QFETCH(Json, data);
        QFETCH(bool, fails);
        QFETCH(QString, summary);
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(json::JsonError, decodePaymentChannels(data));
            return;
        }
        QStringList parts;
        Json written = Json::array();
        const auto channels = decodePaymentChannels(data);
        for (const auto& c : channels) {
            parts << c.id + u'/' + c.name + u'/' + QString::number(int(c.type)) + u'/' + QString::number(c.isSelected);
            written.push_back(c.toJson());
        }
        QCOMPARE(parts.join(u'|'), summary);
        QCOMPARE(decodePaymentChannels(written), channels);
    }

    void paymentResponse()
    {
        QCOMPARE(PaymentResponse::fromJson(json::Reader(Json::object())), PaymentResponse{});
        const auto r = PaymentResponse::fromJson(json::Reader(Json{{"order_id", "A1"}, {"pay_url", "https://p/x"}}));
        QCOMPARE(r.order, QStringLiteral("A1"));
        QCOMPARE(r.payUrl, QStringLiteral("https://p/x"));
        QVERIFY_THROWS_EXCEPTION(json::JsonError, PaymentResponse::fromJson(json::Reader(Json{{"pay_url", 1}})));
    }

    void orders_data()
    {
        QTest::addColumn<Json>("order");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("amount");
        QTest::newRow("defaults") << Json::object() << "未支付"
                                  << "#9a6418"
                                  << "¥0.00";
        QTest::newRow("paid as real") << Json{{"pay_status", 1.0}, {"pay_price", "30"}} << "已支付"
                                      << "#2f7a56"
                                      << "¥30.00";
        QTest::newRow("cancelled") << Json{{"pay_status", 2}, {"pay_price", "12.5"}} << "已取消"
                                   << "#667085"
                                   << "¥12.50";
        QTest::newRow("negative unknown") << Json{{"pay_status", -1}, {"pay_price", "abc"}} << "未知"
                                          << "#667085"
                                          << "¥abc";
        QTest::newRow("five unknown") << Json{{"pay_status", 5}, {"pay_price", ""}} << "未知"
                                      << "#667085"
                                      << "¥0.00";
        QTest::newRow("huge price as sent") << Json{{"pay_price", "1e999"}} << "未支付"
                                            << "#9a6418"
                                            << "¥1e999";
        QTest::newRow("half rounds away") << Json{{"pay_price", "0.125"}} << "未支付"
                                          << "#9a6418"
                                          << "¥0.13";
    }
    void orders()
    {
        QFETCH(Json, order);
        QFETCH(QString, status);
        QFETCH(QString, colour);
        QFETCH(QString, amount);
        const auto list = decodeOrderList(Json::array({order}));
        QCOMPARE(int(list.size()), 1);
        QCOMPARE(list[0].payStatusText(), status);
        QCOMPARE(orderStatusColor(list[0].payStatus).name(), colour);
        QCOMPARE(list[0].formattedAmount(), amount);
        QCOMPARE(decodeOrderList(Json::array({list[0].toJson()})), list);
    }

    void orderListDecoding()
    {
        QVERIFY(decodeOrderList(Json::object()).empty());
        QVERIFY(decodeOrderList(Json("x")).empty());
        QVERIFY_THROWS_EXCEPTION(json::JsonError, decodeOrderList(Json::array({Json{{"pay_price", 30}}})));
        QVERIFY_THROWS_EXCEPTION(json::JsonError, decodeOrderList(Json::array({Json{{"order_id", 7}}})));
        QVERIFY_THROWS_EXCEPTION(json::JsonError, decodeOrderList(Json::array({Json{{"pay_status", "1"}}})));
        QVERIFY_THROWS_EXCEPTION(json::JsonError, decodeOrderList(Json::array({2})));
        const auto o = decodeOrderList(Json::array({Json{{"pay_type", "alipay"}}}))[0];
        QCOMPARE(o.payType, std::optional<QString>(QStringLiteral("alipay")));
    }

    void orderCreationTime()
    {
        OrderModel o;
        QCOMPARE(o.formattedCreatedAt(), QString());
        o.createdAt = QStringLiteral("yesterday");
        QCOMPARE(o.formattedCreatedAt(), QStringLiteral("yesterday"));
        o.createdAt = QStringLiteral("2024-05-01T08:03:00");
        QCOMPARE(o.formattedCreatedAt(), QStringLiteral("2024-05-01 08:03"));
        o.createdAt = QStringLiteral("2024-05-01 08:03:09");
        QCOMPARE(o.formattedCreatedAt(), QStringLiteral("2024-05-01 08:03"));
        o.createdAt = QStringLiteral("2024-05-01T08:03:00Z");
        const QDateTime utc(QDate(2024, 5, 1), QTime(8, 3), Qt::UTC);
        QCOMPARE(o.formattedCreatedAt(), utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    }

    void orderCards()
    {
        OrderModel o;
        auto card = orderCard(o);
        QCOMPARE(card["orderLine"].toString(), QStringLiteral("订单号: -"));
        QCOMPARE(card["canCopy"].toBool(), false);
        o.orderId = QStringLiteral("TV1");
        card = orderCard(o);
        QCOMPARE(card["orderLine"].toString(), QStringLiteral("订单号: TV1"));
        QCOMPARE(card["canCopy"].toBool(), true);
    }

    void purchaseLabels()
    {
        const PackageGroup tier{200, QStringLiteral("铂金会员"), {}};
        Package p;
        p.name = QStringLiteral("月卡");
        p.price = QStringLiteral("29.9");
        QCOMPARE(purchaseLabel(tier, p), QStringLiteral("¥29.90 立即开通 铂金会员 月卡"));
        p.price = QStringLiteral("  ");
        QCOMPARE(purchaseLabel(tier, p), QStringLiteral("立即开通 铂金会员 月卡"));
    }

    void tierStylesAndBenefits()
    {
        QCOMPARE(VipTierStyle::forGroup(50).accent.name(), QStringLiteral("#7d452b"));
        QCOMPARE(VipTierStyle::forGroup(100).accent.name(), QStringLiteral("#d88718"));
        QCOMPARE(VipTierStyle::forGroup(300).accent.name(), QStringLiteral("#d88718"));
        QCOMPARE(VipTierStyle::forGroup(200).accent.name(), QStringLiteral("#526277"));
        QCOMPARE(tierShortName(300), QStringLiteral("会员"));
        QCOMPARE(benefitValue(0, 200), QStringLiteral("铂金节点"));
        QCOMPARE(benefitValue(4, 50), QStringLiteral("1台"));
        QCOMPARE(benefitValue(6, 100), QStringLiteral("不限"));
        QCOMPARE(benefitValue(2, 300), QStringLiteral("-"));
        QCOMPARE(channelMark(PaymentType::iap, true).color, QColor(Qt::white));
        QCOMPARE(channelMark(PaymentType::alipay, false).letter, QStringLiteral("支"));
        // Two or three tiers share the track; a fourth turns it into scrolling chips.
        QVERIFY(!tierTabsScroll(2));
        QVERIFY(!tierTabsScroll(3));
        QVERIFY(tierTabsScroll(4));
    }

    // The benefit table on a dark card: every tier's words, plain and in their highlight pill,
    // read at 3:1 at least (the bronze and platinum accents alone do not).
    void benefitTableReadsInDark()
    {
        const QColor darkCard(0xFF1E293B);
        for (const qint64 group : {50, 100, 200}) {
            const QColor text = comparisonTextColor(group, true);
            const QColor pill = test::blendOver(comparisonPillFill(group, true), darkCard);
            QVERIFY2(test::contrastRatio(text, darkCard) >= 3.0, qPrintable(QString::number(group)));
            QVERIFY2(test::contrastRatio(text, pill) >= 3.0, qPrintable(QString::number(group)));
        }
        // On a light card the words keep their tier's hue in a shade that reads at 4.5:1 on the
        // card, its stripes and the pill (gold's own accent reads at 2.8:1 on white).
        const QColor lightCard(Qt::white), stripe(0xFFF7F7F7);
        for (const qint64 group : {50, 100, 200}) {
            const QColor text = comparisonTextColor(group, false);
            const QColor pill = test::blendOver(comparisonPillFill(group, false), lightCard);
            for (const QColor& under : {lightCard, stripe, pill})
                QVERIFY2(test::contrastRatio(text, under) >= 4.5,
                         qPrintable(QStringLiteral("%1 on %2").arg(group).arg(under.name())));
            QVERIFY(std::abs(text.hslHue() - VipTierStyle::forGroup(group).accent.hslHue()) <= 4);
        }
    }
};

QTEST_GUILESS_MAIN(TestMembershipRecords)
#include "tst_membership_records.moc"
