// The home page's texts and figures: region and line names, mode, rates, the delay tile's
// cases, the refusal-code mapping, card styles and card taps.
#include <QTest>

#include "app/core/widgets/connect_button_model.h"
#include "app/feature/home/model/home_texts.h"

using namespace tavrel;
using namespace tavrel::home;

namespace {

node::Region region(QString name, std::vector<std::pair<QString, QString>> lines)
{
    node::Region r;
    r.countryName = std::move(name);
    for (auto& [id, lineName] : lines) r.lines.push_back(node::Line{id, {}, 0, lineName});
    return r;
}

AsyncValue<engine::ProxyItemEntity> item(qint64 delay)
{
    engine::ProxyItemEntity e;
    e.tag = QStringLiteral("auto");
    e.urlTestDelay = delay;
    return AsyncValue<engine::ProxyItemEntity>::data(e);
}

} // namespace

class TestHomeTexts : public QObject {
    Q_OBJECT

private slots:
    void regionText_data()
    {
        QTest::addColumn<bool>("isAuto");
        QTest::addColumn<QString>("lineId"); // "<none>" for no id
        QTest::addColumn<int>("regionKind"); // 0 none, 1 with lines, 2 without lines
        QTest::addColumn<QString>("text");
        QTest::newRow("auto wins over a stored region") << true << "l2" << 1 << "智能选择";
        QTest::newRow("no region") << false << "<none>" << 0 << "未选择地区";
        QTest::newRow("matching line") << false << "l2" << 1 << "日本 · 东京 2";
        QTest::newRow("unknown line: the first") << false << "zz" << 1 << "日本 · 东京 1";
        QTest::newRow("empty line id: the first") << false << "" << 1 << "日本 · 东京 1";
        QTest::newRow("no line id: the first") << false << "<none>" << 1 << "日本 · 东京 1";
        QTest::newRow("region without lines") << false << "l2" << 2 << "日本";
    }
    void regionText()
    {
        QFETCH(bool, isAuto);
        QFETCH(QString, lineId);
        QFETCH(int, regionKind);
        QFETCH(QString, text);
        std::optional<node::Region> r;
        if (regionKind == 1) r = region("日本", {{"l1", "东京 1"}, {"l2", "东京 2"}});
        if (regionKind == 2) r = region("日本", {});
        const auto id = lineId == "<none>" ? std::nullopt : std::optional<QString>(lineId);
        QCOMPARE(buildRegionText(isAuto, id, r), text);
    }

    // After a restart the chosen region comes back without lines: the header names the line
    // as the loaded region list (which the region list page ticks) has it.
    void restoredRegionTakesItsLinesFromTheLoadedList_data()
    {
        QTest::addColumn<QString>("lineId");
        QTest::addColumn<QString>("text");
        QTest::newRow("line in the list") << "vip-1"
                                          << "日本 · 会员线路";
        QTest::newRow("same code first") << "shared"
                                         << "日本 · 日本的";
        QTest::newRow("line not in the list") << "gone"
                                              << "日本";
    }
    void restoredRegionTakesItsLinesFromTheLoadedList()
    {
        QFETCH(QString, lineId);
        QFETCH(QString, text);
        node::Region restored = region("日本", {});
        restored.isoCode = QStringLiteral("JP");
        node::Region hk = region("香港", {{"shared", "香港的"}});
        hk.isoCode = QStringLiteral("HK");
        node::Region jp = region("日本", {{"free-1", "免费线路"}, {"vip-1", "会员线路"}, {"shared", "日本的"}});
        jp.isoCode = QStringLiteral("JP");
        const auto withLines = withLoadedLines(restored, lineId, {hk, jp});
        QCOMPARE(buildRegionText(false, lineId, withLines), text);
        // A region that has its lines keeps them.
        QCOMPARE(withLoadedLines(jp, QStringLiteral("shared"), {hk}), std::optional<node::Region>(jp));
    }

    void modeText()
    {
        QCOMPARE(outboundModeText(vpn::OutboundMode::global), QStringLiteral("全局代理"));
        QCOMPARE(outboundModeText(vpn::OutboundMode::rule), QStringLiteral("智能分流"));
    }

    // A change applies at the next connection: while connected the switch says so.
    void modeHint()
    {
        QCOMPARE(outboundModeHint(false, false), QString());
        QCOMPARE(outboundModeHint(false, true), QString());
        QCOMPARE(outboundModeHint(true, false), QStringLiteral("切换模式将在下次连接时生效"));
        QCOMPARE(outboundModeHint(true, true), QStringLiteral("已切换，下次连接生效；当前已连接时请重新连接。"));
    }

    void speed_data()
    {
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B/s";
        QTest::newRow("1023") << qint64(1023) << "1023 B/s";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB/s";
        QTest::newRow("1536") << qint64(1536) << "1.5 KB/s";
        QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB/s";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB/s";
        QTest::newRow("large") << qint64(5LL * 1073741824) << "5120.0 MB/s";
    }
    void speed()
    {
        QFETCH(qint64, rate);
        QFETCH(QString, text);
        QCOMPARE(formatSpeed(rate), text);
    }

    void delay_data()
    {
        QTest::addColumn<int>("delay"); // -1: loading, -2: error
        QTest::addColumn<DelayView::Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("overdue");
        QTest::newRow("loading") << -1 << DelayView::Kind::hidden << ""
                                 << "" << false;
        QTest::newRow("error") << -2 << DelayView::Kind::hidden << ""
                               << "" << false;
        QTest::newRow("untested") << 0 << DelayView::Kind::testing << ""
                                  << "正在延迟测试" << false;
        QTest::newRow("1") << 1 << DelayView::Kind::value << "1"
                           << "延迟1毫秒" << false;
        QTest::newRow("65000") << 65000 << DelayView::Kind::value << "65000"
                               << "延迟65000毫秒" << false;
        QTest::newRow("65001") << 65001 << DelayView::Kind::timeout << "超时"
                               << "延迟测试超时" << false;
        // No figure came in time: the placeholder gives way to the time-out state.
        QTest::newRow("untested, overdue") << 0 << DelayView::Kind::timeout << "超时"
                                           << "延迟测试超时" << true;
        QTest::newRow("measured, overdue ignored") << 42 << DelayView::Kind::value << "42"
                                                   << "延迟42毫秒" << true;
        QTest::newRow("loading, overdue ignored") << -1 << DelayView::Kind::hidden << ""
                                                  << "" << true;
    }
    void delay()
    {
        QFETCH(int, delay);
        QFETCH(DelayView::Kind, kind);
        QFETCH(QString, text);
        QFETCH(QString, label);
        QFETCH(bool, overdue);
        AsyncValue<engine::ProxyItemEntity> active;
        if (delay == -2)
            active =
                AsyncValue<engine::ProxyItemEntity>::error(std::make_exception_ptr(std::runtime_error("not running")));
        else if (delay >= 0) active = item(delay);
        const DelayView view = delayView(active, overdue);
        QCOMPARE(view.kind, kind);
        QCOMPARE(view.text, text);
        QCOMPARE(view.accessibleLabel, label);
        QCOMPARE(view.tag, delay >= 0 ? QStringLiteral("auto") : QString());
    }

    void cardStyles()
    {
        QCOMPARE(VipCardStyle::forGroup(50).name, QStringLiteral("bronze"));
        QCOMPARE(VipCardStyle::forGroup(100).name, QStringLiteral("gold"));
        QCOMPARE(VipCardStyle::forGroup(200).name, QStringLiteral("platinum"));
        for (int other : {0, 7, 150, 300}) QCOMPARE(VipCardStyle::forGroup(other), VipCardStyle::gold());
        QCOMPARE(VipCardStyle::bronze().gradientStart, QColor::fromRgba(0xFFB7774D));
        QCOMPARE(VipCardStyle::gold().pillText, QColor::fromRgba(0xFF4A2F06));
        QCOMPARE(VipCardStyle::platinum().highlightOpacity, 0.42);
        QCOMPARE(VipCardStyle::platinum().toVariantMap().value("gradientEnd").toString(), QStringLiteral("#ffb9c6d8"));
    }

    void cardTaps_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("invite");
        QTest::addColumn<int>("vipGroup"); // 0: none
        QTest::newRow("bronze invites") << 50 << true << 0;
        QTest::newRow("gold") << 100 << false << 100;
        QTest::newRow("platinum") << 200 << false << 200;
        QTest::newRow("other") << 7 << false << 0;
    }
    void cardTaps()
    {
        QFETCH(int, group);
        QFETCH(bool, invite);
        QFETCH(int, vipGroup);
        const VipCardTapTarget target = vipCardTapTarget(group);
        QCOMPARE(target.openInvite, invite);
        QCOMPARE(target.vipGroup.value_or(0), vipGroup);
    }

    void syncBanner()
    {
        QVERIFY(userSyncBannerShown(false, true, false));
        QVERIFY(userSyncBannerShown(true, false, true)); // reloading after an error
        QVERIFY(!userSyncBannerShown(false, false, true)); // a first load
        QVERIFY(!userSyncBannerShown(true, false, false)); // reloaded fine
    }
};

QTEST_GUILESS_MAIN(TestHomeTexts)
#include "tst_home_texts.moc"
