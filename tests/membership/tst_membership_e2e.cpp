// The real program, end to end and offscreen, against the service stand-in: a guest with a
// platinum membership taps the platinum card on the home page and lands on that tier of the
// membership page; switching tiers starts each on its first package; a burst of taps on the
// purchase button creates one order, whose payment page goes to the system browser (a
// stand-in that records the address and takes the focus, as a browser does); the guest is
// offered binding; the order list shows the order unpaid, then paid after a pull, and copies
// its number; when the window is active again the bought membership shows on the home page
// and in the drawer, without a restart. Then a tier chosen before a visit to the order list is
// still the one the grid and the purchase bar show, and two taps a moment apart make one
// order. Everything is done by clicks on what the screen shows.
#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWindow>

#include <unistd.h>

#include "tests/support/program_suite.h"

using Json = nlohmann::ordered_json;
using tavrel::test::kSettleLimitMs;

/// The system browser as the program reaches it through the desktop's URL handler: it records
/// each address and takes the focus from the program's window.
class FakeBrowser : public QObject {
    Q_OBJECT
public:
    QStringList opened;
    QWindow window;

public slots:
    void open(const QUrl& url)
    {
        opened << url.toString();
        window.resize(200, 200);
        window.show();
        window.requestActivate();
    }
};

class TestMembershipEndToEnd : public tavrel::test::ProgramSuite {
    Q_OBJECT

    FakeBrowser m_browser;

    /// The purchase button's label item, once shown.
    QQuickItem* purchaseLabel(const QString& label)
    {
        const auto items = m_program.itemsWithText(label);
        return items.isEmpty() ? nullptr : items.first();
    }

    /// Pulls the list named `name` down and lets go.
    void pull(const QString& name)
    {
        QQuickItem* list =
            tavrel::test::findItem(m_program.root(), [&](QQuickItem* i) { return i->objectName() == name; });
        QVERIFY(list);
        const QPoint top = list->mapToScene(QPointF(list->width() / 2, 30)).toPoint();
        QTest::mousePress(m_program.window(), Qt::LeftButton, {}, top);
        for (int dy = 10; dy <= 400; dy += 10) {
            QTest::mouseMove(m_program.window(), top + QPoint(0, dy), 10);
        }
        QTest::mouseRelease(m_program.window(), Qt::LeftButton, {}, top + QPoint(0, 400), 10);
    }

    /// Back from the order list to the membership page, once the list (whose rows name earlier
    /// orders' prices) has left the screen.
    bool backFromTheOrderList()
    {
        if (!m_program.clickNamed(QStringLiteral("orderListBack"))) return false;
        const bool back = QTest::qWaitFor(
            [&] {
                return !m_program.pagesMoving() && !m_program.itemsWithText(QStringLiteral("会员权益对比")).isEmpty()
                    && m_program.itemsWithText(QStringLiteral("订单号: "), true).isEmpty();
            },
            kSettleLimitMs);
        if (!back) qWarning() << "still on the order list:" << allTexts();
        return back;
    }

    /// The membership page's controller on screen.
    QObject* vipController() const
    {
        QObject* controller = nullptr;
        tavrel::test::findItems(m_program.root(), [&](QQuickItem* i) {
            for (QObject* o : i->findChildren<QObject*>(Qt::FindDirectChildrenOnly))
                if (o->inherits("tavrel::vip::VipPageController") && tavrel::test::ProgramWindow::shown(i))
                    controller = o;
            return false;
        });
        return controller;
    }

    /// The tier whose colours the first package card on screen is drawn in, read off the
    /// window's pixels: each pixel of the card that has one tier's accent or chosen-border colour
    /// counts for that tier. "<group>: <pixels>" for each tier, most first; empty when no card is
    /// on screen.
    QStringList cardColoursOnScreen() const
    {
        QObject* controller = vipController();
        if (!controller) return {};
        QQuickItem* first = nullptr;
        QRectF firstBox;
        const QRectF inside(QPointF(0, 0), m_program.window()->size());
        for (QQuickItem* card : tavrel::test::findItems(m_program.root(), [](QQuickItem* i) {
                 return i->objectName() == QStringLiteral("vipPackageCard") && tavrel::test::ProgramWindow::shown(i);
             })) {
            const QRectF box = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            if (!inside.contains(box)) continue;
            if (!first || box.top() < firstBox.top() - 1
                || (box.top() < firstBox.top() + 1 && box.left() < firstBox.left())) {
                first = card;
                firstBox = box;
            }
        }
        if (!first) return {};
        const QImage shot = m_program.window()->grabWindow();
        const qreal ratio = shot.devicePixelRatio();
        const QRect area(QRectF(firstBox.topLeft() * ratio, firstBox.size() * ratio).toAlignedRect());
        QList<QPair<qint64, QList<QColor>>> tiers;
        for (const QVariant& g : controller->property("groups").toList()) {
            const QVariantMap style = g.toMap()["style"].toMap();
            tiers.append({g.toMap()["groupId"].toLongLong(),
                          {style["readableAccent"].value<QColor>(), style["selectedBorder"].value<QColor>()}});
        }
        QMap<qint64, int> pixels;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor seen = shot.pixelColor(x, y);
                for (const auto& [group, colours] : tiers)
                    for (const QColor& c : colours)
                        if (std::abs(seen.red() - c.red()) + std::abs(seen.green() - c.green())
                                + std::abs(seen.blue() - c.blue())
                            <= 24)
                            ++pixels[group];
            }
        QStringList out;
        for (auto it = pixels.begin(); it != pixels.end(); ++it) out << QStringLiteral("%1: %2").arg(it.key()).arg(*it);
        std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
            return a.section(' ', 1).toInt() > b.section(' ', 1).toInt();
        });
        return out;
    }

    /// Waits until the first package card on screen is drawn in tier `group`'s colours, clearly
    /// more than in any other tier's.
    bool cardsDrawnInTier(qint64 group)
    {
        QStringList seen;
        const bool drawn = QTest::qWaitFor(
            [&] {
                seen = cardColoursOnScreen();
                if (seen.isEmpty() || !seen.first().startsWith(QString::number(group) + ':')) return false;
                const int mine = seen.first().section(' ', 1).toInt();
                const int next = seen.size() > 1 ? seen[1].section(' ', 1).toInt() : 0;
                return mine >= 40 && mine > 3 * next;
            },
            kSettleLimitMs);
        if (!drawn) qWarning() << "the first card's colours, by tier:" << seen << "expected" << group;
        return drawn;
    }

private slots:
    void initTestCase()
    {
        TAVREL_SKIP_WITHOUT_HELPER();
        QVERIFY(m_backend.start());
        // A guest (the stand-in does not know user 7) who holds a platinum membership.
        QVERIFY(m_backend.control("/control/membership/grant", Json{{"userId", 7}, {"group", 200}, {"days", 30}})["ok"]
                == Json(true));
        QVERIFY(!storeSession(m_backend.issueToken(7)).isEmpty());
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        endProgram();
    }

    void buyPayAndSeeTheMembership()
    {
        QVERIFY(m_program.open());
        QVERIFY2(waitForText(QStringLiteral("连接"), kSettleLimitMs), qPrintable(allTexts()));
        // The start-up offers the free gift first; take it so that nothing lies over the page.
        QVERIFY(m_backend.waitForCount("/api/free_member_claim_status", 1, kSettleLimitMs));
        // A member is offered no gift (the service says it cannot be claimed); anyone else takes it.
        const bool tookGift = waitForText(QStringLiteral("立即领取"), 10000);
        if (tookGift) {
            QVERIFY(click(QStringLiteral("立即领取")));
            QVERIFY(m_program.waitForNoText(QStringLiteral("立即领取"), kSettleLimitMs));
        }
        QVERIFY(QTest::qWaitFor([&] { return !m_program.toastShown(); }, kSettleLimitMs));
        QVERIFY(m_program.itemsWithText(QStringLiteral("青铜会员")).isEmpty());

        // 1. The platinum card opens the platinum tier with its first package and channel.
        QVERIFY2(waitForText(QStringLiteral("铂金会员")), qPrintable(allTexts()));
        QVERIFY(click(QStringLiteral("铂金会员")));
        QVERIFY2(waitForText(QStringLiteral("¥29.90 立即开通 铂金会员 月卡")), qPrintable(allTexts()));
        QVERIFY2(waitForText(QStringLiteral("支付宝")), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("会员权益对比")));
        // The cards on screen are the platinum tier's, as the tab and the button say; also
        // after a pull, which reloads the tiers.
        QVERIFY(cardsDrawnInTier(200));
        const int tierLoads = m_backend.count("/api/vip_types");
        // A synthetic drag on a loaded machine can fall short of the pull's threshold, as a
        // hurried hand's can: pull again, as a user would, up to three times.
        bool reloaded = false;
        for (int pulls = 0; pulls < 3 && !reloaded; ++pulls) {
            pull(QStringLiteral("vipTierPager"));
            reloaded = m_backend.waitForCount("/api/vip_types", tierLoads + 1, 10000);
        }
        QVERIFY(reloaded);
        QVERIFY2(waitForText(QStringLiteral("¥29.90 立即开通 铂金会员 月卡")), qPrintable(allTexts()));
        QVERIFY(cardsDrawnInTier(200));
        QVERIFY(click(QStringLiteral("青铜会员")));
        QVERIFY(cardsDrawnInTier(50));
        QVERIFY2(waitForText(QStringLiteral("¥9.90 立即开通 青铜会员 月卡")), qPrintable(allTexts()));
        QVERIFY(click(QStringLiteral("季卡")));
        QVERIFY2(waitForText(QStringLiteral("¥26 立即开通 青铜会员 季卡")), qPrintable(allTexts()));
        QVERIFY(click(QStringLiteral("黄金会员")));
        QVERIFY2(waitForText(QStringLiteral("¥19.90 立即开通 黄金会员 月卡")), qPrintable(allTexts()));
        QVERIFY(click(QStringLiteral("青铜会员")));
        QVERIFY2(waitForText(QStringLiteral("¥9.90 立即开通 青铜会员 月卡")), qPrintable(allTexts()));

        // 2. A burst of taps: one order, its page in the browser, the guest offered binding.
        const int userLoads = m_backend.count("/api/get_userinfo");
        // The service takes its time with the order, so that the taps fall while it is created.
        m_backend.failNext(Json{{"path", "/api/pay_client"}, {"status", 0}, {"delayMs", 1500}});
        QVERIFY(click(QStringLiteral("¥9.90 立即开通 青铜会员 月卡")));
        for (int i = 0; i < 3; ++i) {
            QQuickItem* label = purchaseLabel(QStringLiteral("¥9.90 立即开通 青铜会员 月卡"));
            if (!label) break;
            const QPointF at = label->mapToScene(QPointF(label->width() / 2, label->height() / 2));
            QTest::mouseClick(m_program.window(), Qt::LeftButton, {}, at.toPoint());
        }
        QVERIFY(QTest::qWaitFor([&] { return !m_browser.opened.isEmpty(); }, kSettleLimitMs));
        QTest::qWait(1000);
        QCOMPARE(m_backend.count("/api/pay_client"), 1);
        QCOMPARE(m_browser.opened.size(), 1);
        const QUrl payUrl(m_browser.opened.first());
        QVERIFY2(payUrl.toString().startsWith(m_backend.pages() + "/pages/pay"), qPrintable(payUrl.toString()));
        const QString orderNo = QUrlQuery(payUrl).queryItemValue(QStringLiteral("order_no"));
        QVERIFY(!orderNo.isEmpty());
        QVERIFY(m_backend.waitForCount("/api/get_userinfo", userLoads + 1));
        QVERIFY2(waitForText(QStringLiteral("稍后再说")), qPrintable(allTexts()));
        QVERIFY(m_program.clickTopmost(QStringLiteral("稍后再说")));
        QVERIFY(m_program.waitForNoText(QStringLiteral("稍后再说")));

        // 4. The order list: unpaid; paid in the "browser"; a pull shows it paid; copy its number.
        QVERIFY(click(QStringLiteral("我的订单")));
        QVERIFY2(waitForText(QStringLiteral("订单号: ") + orderNo), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("未支付")));
        QVERIFY(waitForText(QStringLiteral("青铜会员 月卡")));
        QVERIFY(m_backend.control("/control/order/pay", Json{{"orderNo", orderNo.toStdString()}})["paid"]
                == Json(true));
        const int beforePull = m_backend.count("/api/order_list");
        pull(QStringLiteral("orderList"));
        QVERIFY(m_backend.waitForCount("/api/order_list", beforePull + 1));
        QVERIFY2(waitForText(QStringLiteral("已支付"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(m_program.clickNamed(QStringLiteral("orderCopy-0")));
        QVERIFY(QTest::qWaitFor([&] { return m_program.toastTexts().contains(QStringLiteral("已复制订单号")); },
                                kSettleLimitMs));
        QCOMPARE(QGuiApplication::clipboard()->text(), orderNo);

        // 3. Back from the browser: the window is active again and the user loads once more.
        const int beforeReturn = m_backend.count("/api/get_userinfo");
        m_program.window()->requestActivate();
        QVERIFY(QTest::qWaitFor([&] { return m_program.window()->isActive(); }, kSettleLimitMs));
        QVERIFY(m_backend.waitForCount("/api/get_userinfo", beforeReturn + 1));
        QVERIFY(QTest::qWaitFor([&] { return !m_program.toastShown(); }, kSettleLimitMs));
        QVERIFY(backFromTheOrderList());
        QVERIFY(m_program.clickNamed(QStringLiteral("vipBack")));
        QVERIFY2(waitForText(QStringLiteral("连接")), qPrintable(allTexts()));
        // The home page's membership cards: the bought one joins them.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return tavrel::test::findItem(m_program.root(), [tookGift](QQuickItem* i) {
                    return i->property("memberships").isValid() && !i->property("compact").toBool()
                        && i->property("count").toInt() == (tookGift ? 3 : 2);
                });
            },
            kSettleLimitMs));
        QVERIFY(click(QStringLiteral("菜单")));
        QVERIFY2(waitForText(QStringLiteral("退出登录")), qPrintable(allTexts()));
        // The drawer lists the active memberships, the bought one among them.
        QVERIFY2(QTest::qWaitFor([&] { return !m_program.itemsWithText(QStringLiteral("青铜会员")).isEmpty(); },
                                 kSettleLimitMs),
                 qPrintable(allTexts()));
        QTest::keyClick(m_program.window(), Qt::Key_Escape);
        QVERIFY(m_program.waitForNoText(QStringLiteral("退出登录")));
        // Another activation without a new order loads nothing.
        const int settled = m_backend.count("/api/get_userinfo");
        m_browser.window.requestActivate();
        QVERIFY(QTest::qWaitFor([&] { return !m_program.window()->isActive(); }, kSettleLimitMs));
        m_program.window()->requestActivate();
        QVERIFY(QTest::qWaitFor([&] { return m_program.window()->isActive(); }, kSettleLimitMs));
        QTest::qWait(1000);
        QCOMPARE(m_backend.count("/api/get_userinfo"), settled);
    }

    // The tab, the grid's highlighted card and the purchase bar are one choice, also after a
    // visit to the order list; a double tap opens the payment page once; and two taps a moment
    // apart make one order, the second showing it (its payment page again) instead of creating
    // another.
    void oneChoiceOnScreenAndOneOrderPerPackage()
    {
        QVERIFY(m_program.window());
        QVERIFY2(waitForText(QStringLiteral("铂金会员")), qPrintable(allTexts()));
        QVERIFY(click(QStringLiteral("铂金会员")));
        QVERIFY2(waitForText(QStringLiteral("¥29.90 立即开通 铂金会员 月卡")), qPrintable(allTexts()));
        QVERIFY(click(QStringLiteral("黄金会员")));
        QVERIFY(click(QStringLiteral("年卡")));
        const QString label = QStringLiteral("¥168 立即开通 黄金会员 年卡");
        QVERIFY2(waitForText(label), qPrintable(allTexts()));

        // To the order list, slow to answer: a pull on its loading view starts no second load
        // and ends with the first. Then back: the gold page with its year card chosen, nothing else.
        const int listLoads = m_backend.count("/api/order_list");
        m_backend.failNext(Json{{"path", "/api/order_list"}, {"status", 0}, {"delayMs", 4000}});
        QVERIFY(click(QStringLiteral("我的订单")));
        QVERIFY(m_backend.waitForCount("/api/order_list", listLoads + 1));
        bool pulled = false;
        for (int pulls = 0; pulls < 3 && !pulled; ++pulls) {
            pull(QStringLiteral("orderList"));
            pulled = waitForText(QStringLiteral("正在刷新..."), 2000);
        }
        QVERIFY2(pulled, qPrintable(allTexts()));
        QVERIFY2(m_program.itemsWithText(QStringLiteral("订单号: "), true).isEmpty(), "the pull came after the load");
        QVERIFY2(waitForText(QStringLiteral("刷新完成"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(!m_program.itemsWithText(QStringLiteral("订单号: "), true).isEmpty());
        QCOMPARE(m_backend.count("/api/order_list"), listLoads + 1);
        QVERIFY(backFromTheOrderList());
        const auto chosenCards = [&] {
            return tavrel::test::findItems(m_program.root(), [](QQuickItem* i) {
                return i->objectName() == QStringLiteral("vipPackageCard") && tavrel::test::ProgramWindow::shown(i)
                    && i->property("chosen").toBool();
            });
        };
        const bool oneChoice = QTest::qWaitFor(
            [&] {
                const auto cards = chosenCards();
                return cards.size() == 1 && cards[0]->property("pkg").toMap()["priceText"] == QStringLiteral("¥168")
                    && !m_program.itemsWithText(label).isEmpty();
            },
            10000);
        QVERIFY2(oneChoice, qPrintable(allTexts()));
        QVERIFY2(m_program.itemsWithText(QStringLiteral("¥9.90")).isEmpty(), qPrintable(allTexts()));

        // Two taps 0.3 s apart, the order answered in between. The guest's binding offer (after
        // the reload of the user) is held back so that it does not cover the second tap.
        const int orders = m_backend.count("/api/pay_client");
        const qsizetype opened = m_browser.opened.size();
        m_backend.failNext(Json{{"path", "/api/get_userinfo"}, {"status", 0}, {"delayMs", 4000}});
        QQuickItem* button = purchaseLabel(label);
        QVERIFY(button);
        const QPoint at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QObject* controller = vipController();
        QVERIFY(controller);
        QElapsedTimer sinceTap;
        {
            // A double tap, its second tap landing once the payment page has opened: the
            // page opens once (a slow double click, so that the machine's delays stay
            // within one gesture).
            tavrel::test::DoubleClickInterval slowDoubleClick(60000);
            QVERIFY(click(label));
            QVERIFY(QTest::qWaitFor([&] { return m_browser.opened.size() == opened + 1; }, 10000));
            m_program.clickAt(at);
            sinceTap.start();
            QVERIFY2(!controller->property("creatingOrder").toBool(), "the second tap of a double tap bought again");
        }
        // A tap of its own, once the double tap is over.
        const int gesture = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QVERIFY(QTest::qWaitFor([&] { return sinceTap.elapsed() > gesture; }, kSettleLimitMs));
        QTest::mouseClick(m_program.window(), Qt::LeftButton, {}, at);
        QVERIFY(QTest::qWaitFor([&] { return m_browser.opened.size() == opened + 2; }, 10000));
        QCOMPARE(m_backend.count("/api/pay_client"), orders + 1);
        QCOMPARE(m_browser.opened.last(), m_browser.opened.at(opened));
        const QString order = QUrlQuery(QUrl(m_browser.opened.last())).queryItemValue(QStringLiteral("order_no"));
        QVERIFY(QTest::qWaitFor([&] { return m_program.toastTexts().join('\n').contains(order); }, 5000));
        // The order is the gold year card, the one on screen.
        bool gold = false;
        for (const auto& e : m_backend.log())
            if (e["path"] == "/api/pay_client") gold = e["query"] == Json("vip_id=23&pay_channel_target_id=alipay");
        QVERIFY(gold);

        QVERIFY2(waitForText(QStringLiteral("稍后再说"), 15000), qPrintable(allTexts()));
        QVERIFY(m_program.clickTopmost(QStringLiteral("稍后再说")));
        QVERIFY(m_program.waitForNoText(QStringLiteral("稍后再说")));
        QVERIFY(click(QStringLiteral("我的订单")));
        QVERIFY2(waitForText(QStringLiteral("订单号: ") + order), qPrintable(allTexts()));
        QCOMPARE(m_program.itemsWithText(QStringLiteral("黄金会员 年卡")).size(), 1);
    }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestMembershipEndToEnd>(argc, argv);
}
#include "tst_membership_e2e.moc"
