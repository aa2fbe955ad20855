// Face A's tool pages as a user meets them, the real program end to end and offscreen, against
// the stand-in's tools host, in its first (dark) theme. By clicks: the HTTP tester's templates
// menu, header dialog and history question readable in the dark theme; its result sheet opening
// on "Body" each time, the tab lit being the one shown; a message never over "发送请求" nor the
// tab bar; "保存全部" telling the whole path it wrote; the DNS and WHOIS pages dropping a result
// when the next input is refused; their empty states and the port scan's in the middle of their
// room; the WHOIS page titled after its card, its dates in one form, a refusal in the page's
// words, and its history sheet opening on the domains.
//
// Built into bin/ beside the program, so that it finds the data folder as the program does.
#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>

#include "tests/support/contrast.h"
#include "tests/support/program_suite.h"
#include "tests/support/drawn_sweep.h"

using tavrel::test::findNamed;
using tavrel::test::kSettleLimitMs;
using tavrel::test::ProgramWindow;

class TestToolPagesEndToEnd : public tavrel::test::ProgramSuite {
    Q_OBJECT

    QString m_downloads;

    static QRectF sceneRect(const QQuickItem* item) { return item->mapRectToScene(item->boundingRect()); }
    QQuickItem* overlay() const
    {
        for (QQuickItem* child : root()->childItems())
            if (child->inherits("QQuickOverlay")) return child;
        return nullptr;
    }
    /// The shown snack bar saying `text` (its text item), once it shows.
    QQuickItem* snackSaying(const QString& text, bool partial = false)
    {
        QQuickItem* found = nullptr;
        QTest::qWaitFor(
            [&] {
                const auto items = m_program.itemsWithText(text, partial);
                for (QQuickItem* i : items)
                    if (i->objectName() == u"snackText") found = i;
                return found != nullptr;
            },
            kSettleLimitMs);
        return found;
    }
    /// The shown tab button labelled `label` (or starting with it): lit or not.
    /// The segment of a shown tab row whose label starts with `label`.
    QQuickItem* tabButton(const QString& label) const
    {
        return tavrel::test::findItem(root(), [&](QQuickItem* i) {
            if (!i->parentItem() || !tavrel::test::isTabRow(i->parentItem()) || !ProgramWindow::shown(i)) return false;
            // Its label: its own text (a toolkit tab button) or the text it holds.
            if (i->property("text").toString().startsWith(label)) return true;
            const auto texts = i->childItems();
            return std::any_of(texts.begin(), texts.end(), [&](QQuickItem* t) {
                return t->inherits("QQuickText") && t->property("text").toString().startsWith(label);
            });
        });
    }
    /// Whether the tab labelled `label` is the one its row draws lit, on the window's pixels.
    bool lit(const QString& label) const
    {
        QQuickItem* button = tabButton(label);
        if (!button) return false;
        QQuickItem* row = button->parentItem();
        const QImage image = m_program.window()->grabWindow();
        int index = 0;
        for (QQuickItem* segment : row->childItems()) {
            if (segment == button) break;
            if (!segment->objectName().isEmpty() && segment->objectName() != QLatin1String("tabRowPill")) ++index;
        }
        return tavrel::test::drawnTabs(row, image).lit == index;
    }
    bool shownNamed(const QString& name) const { return named(name) != nullptr; }
    /// Clicks the middle of the tab button labelled `label`.
    void clickTab(const QString& label)
    {
        QQuickItem* button = tabButton(label);
        QVERIFY2(button, qPrintable(label));
        QTest::mouseClick(m_program.window(), Qt::LeftButton, {},
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    }
    void openHubCard(const QString& title)
    {
        QVERIFY2(m_program.openHubCard(title), qPrintable(title));
        QVERIFY(QTest::qWaitFor([&] { return !m_program.pagesMoving(); }, kSettleLimitMs));
    }
    void back()
    {
        QVERIFY(m_program.clickNamed(QStringLiteral("toolBackButton")));
        QVERIFY(waitForText(QStringLiteral("核心功能")));
        QVERIFY(QTest::qWaitFor([&] { return !m_program.pagesMoving(); }, kSettleLimitMs));
    }
    /// The middle of an empty state (its title and line, under its drawing) lies in the middle
    /// of the room between `above` (the bottom of what comes first) and `below`.
    void centredBetween(const QString& title, const QString& line, qreal above, qreal below)
    {
        QQuickItem* t = nullptr;
        QQuickItem* l = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto texts = [&](const QString& text) {
                    const auto found = m_program.itemsWithText(text);
                    const auto it = std::find_if(found.begin(), found.end(),
                                                 [](QQuickItem* i) { return i->inherits("QQuickText"); });
                    return it == found.end() ? nullptr : *it;
                };
                t = texts(title);
                l = texts(line);
                return t && l && !m_program.pagesMoving();
            },
            kSettleLimitMs));
        const qreal middle = (sceneRect(t).top() + sceneRect(l).bottom()) / 2;
        const qreal room = (above + below) / 2;
        QVERIFY2(std::abs(middle - room) < 48,
                 qPrintable(QStringLiteral("the empty state's middle at %1, the room's at %2 (%3 to %4)")
                                .arg(middle)
                                .arg(room)
                                .arg(above)
                                .arg(below)));
    }
    /// The figures of the snack bar item and another item do not overlap.
    void notOver(QQuickItem* snack, const QString& name)
    {
        QQuickItem* other = named(name);
        QVERIFY2(other, qPrintable(name));
        const QRectF bar = sceneRect(snack->parentItem());
        QVERIFY2(!bar.intersects(sceneRect(other)),
                 qPrintable(QStringLiteral("the message (%1, %2 to %3) lies over %4 (%5 to %6)")
                                .arg(snack->property("text").toString())
                                .arg(bar.top())
                                .arg(bar.bottom())
                                .arg(name)
                                .arg(sceneRect(other).top())
                                .arg(sceneRect(other).bottom())));
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        QVERIFY(m_backend.start());
        QVERIFY(!storeSession(m_backend.issueToken(7), QStringLiteral("7"), m_backend.toolEndpoints()).isEmpty());
        // The stand-in's WHOIS key.
        QFile file(qEnvironmentVariable("TAVREL_SETTINGS"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        auto settings = nlohmann::ordered_json::parse(file.readAll().toStdString());
        file.close();
        settings["whoisApiKey"] = m_backend.whoisApiKey().toStdString();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(settings.dump()));
        file.close();
        // The user's download folder, somewhere of this test's own with a long name.
        m_downloads = m_home + QStringLiteral("/a-download-folder-with-a-rather-long-name/for-the-answers-saved");
        QVERIFY(QDir().mkpath(m_downloads) && QDir().mkpath(m_home + QStringLiteral("/config")));
        QFile dirs(m_home + QStringLiteral("/config/user-dirs.dirs"));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write(QStringLiteral("XDG_DOWNLOAD_DIR=\"%1\"\n").arg(m_downloads).toUtf8());
        dirs.close();
        qputenv("XDG_CONFIG_HOME", (m_home + QStringLiteral("/config")).toUtf8());
        qputenv("TAVREL_FACE", "A");
        QVERIFY(m_program.open());
        QVERIFY2(waitForText(QStringLiteral("核心功能"), kSettleLimitMs), qPrintable(allTexts()));
    }

    // The result sheet opens on "Body" each time, and the tab lit is the one shown; a message
    // lies above "发送请求", not over it.
    void httpResultSheetTabs()
    {
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_HTTP")));
        QVERIFY(waitForText(QStringLiteral("发送请求"), kSettleLimitMs, true));
        // Nothing to send: the message stays clear of the button (and of the tab bar).
        type(QStringLiteral("httpUrlField"), QStringLiteral("https://"));
        QVERIFY(m_program.clickNamed(QStringLiteral("httpSendButton")));
        QQuickItem* snack = snackSaying(QStringLiteral("请输入有效的 URL"));
        QVERIFY2(snack, qPrintable(allTexts()));
        notOver(snack, QStringLiteral("httpSendButton"));
        notOver(snack, QStringLiteral("faceABottomBar"));

        type(QStringLiteral("httpUrlField"), m_backend.tools() + QStringLiteral("/httpbin/get"));
        for (int round = 0; round < 2; ++round) {
            QVERIFY(m_program.clickNamed(QStringLiteral("httpSendButton")));
            QVERIFY2(waitForText(QStringLiteral("HTTP 200")), qPrintable(allTexts()));
            QVERIFY(QTest::qWaitFor([&] { return tabButton(QStringLiteral("Headers")) != nullptr; }, kSettleLimitMs));
            QVERIFY2(QTest::qWaitFor([&] { return lit(QStringLiteral("Body")) && !lit(QStringLiteral("Headers")); },
                                     kSettleLimitMs),
                     qPrintable(QString::number(round)));
            QVERIFY(shownNamed(QStringLiteral("httpResultBody")));
            clickTab(QStringLiteral("Headers"));
            QVERIFY(QTest::qWaitFor([&] { return !shownNamed(QStringLiteral("httpResultBody")); }, kSettleLimitMs));
            QVERIFY2(QTest::qWaitFor([&] { return lit(QStringLiteral("Headers")) && !lit(QStringLiteral("Body")); },
                                     kSettleLimitMs),
                     qPrintable(QString::number(round)));
            QTest::keyClick(m_program.window(), Qt::Key_Escape);
            QVERIFY(QTest::qWaitFor([&] { return !tabButton(QStringLiteral("Headers")); }, kSettleLimitMs));
        }
    }

    // In the dark theme the templates menu, the header dialog's hints and the history's
    // question are drawn in the face's dark colours, every text readable.
    void darkThemeReadable()
    {
        const QColor base = m_program.window()->color();
        QVERIFY(m_program.clickNamed(QStringLiteral("httpTemplatesButton")));
        QVERIFY(QTest::qWaitFor(
            [&] { return shownNamed(QStringLiteral("httpTemplate_4")) && !m_program.pagesMoving(); }, kSettleLimitMs));
        QTest::qWait(300); // the menu's opening
        QStringList unreadable = tavrel::test::unreadableTexts(overlay(), base, 4.5);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral("; "))));
        QTest::keyClick(m_program.window(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !shownNamed(QStringLiteral("httpTemplate_4")); }, kSettleLimitMs));

        QVERIFY(m_program.clickNamed(QStringLiteral("httpAddHeader")));
        QVERIFY(waitForText(QStringLiteral("Content-Type")));
        QTest::qWait(300);
        unreadable = tavrel::test::unreadableTexts(overlay(), base, 4.5);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral("; "))));
        QVERIFY(m_program.click(QStringLiteral("取消")));
        QVERIFY(QTest::qWaitFor([&] { return !shownNamed(QStringLiteral("httpHeaderKey")); }, kSettleLimitMs));

        // The history holds the two exchanges above: clearing it asks, on a dark card.
        QVERIFY(m_program.clickNamed(QStringLiteral("httpHistoryButton")));
        QVERIFY(m_program.clickNamed(QStringLiteral("httpClearHistory")));
        const QString question = QStringLiteral("确定清空全部历史记录吗？此操作不可恢复。");
        QVERIFY2(waitForText(question), qPrintable(allTexts()));
        QTest::qWait(300);
        QQuickItem* message = m_program.itemsWithText(question).last();
        const QColor card = tavrel::test::colourUnder(message, base);
        QVERIFY2(tavrel::test::relativeLuminance(card) < 0.2, qPrintable(card.name()));
        unreadable = tavrel::test::unreadableTexts(overlay(), base, 4.5);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral("; "))));
        QVERIFY(m_program.clickTopmost(QStringLiteral("取消")));
        QVERIFY(m_program.waitForNoText(question));
        QTest::keyClick(m_program.window(), Qt::Key_Escape);
    }

    // "保存全部" writes the answer and tells the whole path, uncut.
    void httpSaveTellsTheWholePath()
    {
        type(QStringLiteral("httpUrlField"), m_backend.tools() + QStringLiteral("/httpbin/large-json?bytes=200000"));
        QVERIFY(m_program.clickNamed(QStringLiteral("httpSendButton")));
        QVERIFY2(waitForText(QStringLiteral("HTTP 200")), qPrintable(allTexts()));
        QVERIFY(m_program.clickNamed(QStringLiteral("httpSaveWhole")));
        QQuickItem* snack = snackSaying(QStringLiteral("已保存到 "), true);
        QVERIFY2(snack, qPrintable(allTexts()));
        const QString said = snack->property("text").toString();
        const QString path = said.mid(QStringLiteral("已保存到 ").size());
        QVERIFY2(path.startsWith(m_downloads + QLatin1Char('/')), qPrintable(said));
        QVERIFY2(QFile(path).size() == 200000, qPrintable(path));
        QVERIFY2(!snack->property("truncated").toBool(), qPrintable(said));
        const QRectF bar = sceneRect(snack->parentItem());
        QVERIFY(bar.left() >= 0 && bar.right() <= m_program.window()->width());
        QTest::keyClick(m_program.window(), Qt::Key_Escape);
    }

    // DNS: the empty state in the middle of its room; a refused name takes the last result
    // away, and its message lies above the tab bar.
    void dnsRefusalAndEmptyState()
    {
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_DNS")));
        QVERIFY(waitForText(QStringLiteral("开始查询"), kSettleLimitMs, true));
        centredBetween(QStringLiteral("DNS 查询工具"), QStringLiteral("输入域名并选择记录类型开始查询"),
                       sceneRect(named(QStringLiteral("dnsQueryButton"))).bottom() + 16,
                       sceneRect(named(QStringLiteral("faceABottomBar"))).top());
        type(QStringLiteral("dnsDomainField"), QStringLiteral("example.test"));
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsQueryButton")));
        QVERIFY2(waitForText(QStringLiteral("192.0.2.10")), qPrintable(allTexts()));
        type(QStringLiteral("dnsDomainField"), QStringLiteral("bad name!"));
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsQueryButton")));
        QQuickItem* snack = snackSaying(QStringLiteral("域名"), true);
        QVERIFY2(snack, qPrintable(allTexts()));
        notOver(snack, QStringLiteral("faceABottomBar"));
        QVERIFY2(m_program.waitForNoText(QStringLiteral("192.0.2.10")), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("DNS 查询工具")));
    }

    // The WHOIS page: "IP 查询" titled so; a refusal in the page's words, with the service's
    // own; one date form; the history sheet lit and shown on the same tab, the domains each
    // time it opens.
    void whoisPage()
    {
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_首页")));
        QVERIFY(waitForText(QStringLiteral("核心功能")));
        openHubCard(QStringLiteral("IP 查询"));
        QVERIFY2(waitForText(QStringLiteral("输入IP地址开始查询")), qPrintable(allTexts()));
        QVERIFY2(shows(QStringLiteral("IP 查询")) && !shows(QStringLiteral("Whois 查询")), qPrintable(allTexts()));
        centredBetween(QStringLiteral("Whois IP查询"), QStringLiteral("输入IP地址开始查询"),
                       sceneRect(named(QStringLiteral("whoisQueryButton"))).bottom() + 16,
                       m_program.window()->height());

        type(QStringLiteral("whoisInputField"), QStringLiteral("10.0.0.1"));
        QVERIFY(m_program.clickNamed(QStringLiteral("whoisQueryButton")));
        QVERIFY2(QTest::qWaitFor([&] { return !textOf(QStringLiteral("whoisResultError")).isEmpty(); }, kSettleLimitMs),
                 qPrintable(allTexts()));
        const QString ipError = textOf(QStringLiteral("whoisResultError"));
        QVERIFY2(ipError.contains(QStringLiteral("内网")) && ipError.contains(QStringLiteral("private range"))
                     && !ipError.contains(QStringLiteral("Query failed")),
                 qPrintable(ipError));
        // The time stays on the card.
        QQuickItem* time = named(QStringLiteral("whoisResultTime"));
        QQuickItem* scroll = named(QStringLiteral("whoisScroll"));
        QVERIFY(time && scroll);
        QString chain;
        for (QQuickItem* i = time; i && i != scroll; i = i->parentItem())
            chain += QStringLiteral(" %1[%2..%3 iw %4]")
                         .arg(QString::fromLatin1(i->metaObject()->className()).left(24))
                         .arg(sceneRect(i).left())
                         .arg(sceneRect(i).right())
                         .arg(i->implicitWidth());
        QVERIFY2(sceneRect(time).right() <= sceneRect(scroll).right() - 16,
                 qPrintable(QStringLiteral("%1 past %2:%3")
                                .arg(sceneRect(time).right())
                                .arg(sceneRect(scroll).right() - 16)
                                .arg(chain)));
        back();

        openHubCard(QStringLiteral("Whois"));
        QVERIFY2(waitForText(QStringLiteral("Whois 查询")), qPrintable(allTexts()));
        type(QStringLiteral("whoisInputField"), QStringLiteral("example.test"));
        QVERIFY(m_program.clickNamed(QStringLiteral("whoisQueryButton")));
        QVERIFY2(waitForText(QStringLiteral("Example Registrar, Inc.")), qPrintable(allTexts()));
        for (const char* date : {"1995-08-14", "2026-08-07", "2024-08-15"})
            QVERIFY2(waitForText(QString::fromUtf8(date), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(!shows(QStringLiteral("2026-08-07T00:00:00.000")));

        type(QStringLiteral("whoisInputField"), QStringLiteral("missing.test"));
        QVERIFY(m_program.clickNamed(QStringLiteral("whoisQueryButton")));
        QVERIFY2(QTest::qWaitFor([&] { return !textOf(QStringLiteral("whoisResultError")).isEmpty(); }, kSettleLimitMs),
                 qPrintable(allTexts()));
        const QString domainError = textOf(QStringLiteral("whoisResultError"));
        QVERIFY2(domainError.contains(QStringLiteral("没有查到"))
                     && domainError.contains(QStringLiteral("domain not found")),
                 qPrintable(domainError));

        // A refused input takes the shown result away with its message.
        type(QStringLiteral("whoisInputField"), QStringLiteral("bad name!"));
        QVERIFY(m_program.clickNamed(QStringLiteral("whoisQueryButton")));
        QVERIFY2(snackSaying(QStringLiteral("域名"), true), qPrintable(allTexts()));
        QVERIFY2(waitForText(QStringLiteral("输入域名地址开始查询")), qPrintable(allTexts()));

        // The history sheet: the tab lit is the list shown, the domains each time it opens.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(m_program.clickNamed(QStringLiteral("whoisHistoryButton")));
            QVERIFY(QTest::qWaitFor([&] { return tabButton(QStringLiteral("IP (")) != nullptr; }, kSettleLimitMs));
            QTest::qWait(300);
            QVERIFY2(QTest::qWaitFor([&] { return lit(QStringLiteral("域名 (")) && !lit(QStringLiteral("IP (")); },
                                     kSettleLimitMs),
                     qPrintable(QString::number(round)));
            // From the first opening on, the lit tab is drawn across its half of the sheet, not
            // squeezed into its corner.
            {
                QQuickItem* row = tabButton(QStringLiteral("域名 ("))->parentItem();
                const int litWidth = tavrel::test::drawnTabs(row, m_program.window()->grabWindow()).litWidth;
                const int share = m_program.window()->grabWindow().width() / 2;
                QVERIFY2(litWidth >= share * 0.7, qPrintable(QStringLiteral("%1 of %2 px").arg(litWidth).arg(share)));
            }
            QVERIFY(shownNamed(QStringLiteral("whoisDomainHistoryList")));
            QVERIFY(!shownNamed(QStringLiteral("whoisIpHistoryList")));
            // Each entry's time stays on its card.
            QQuickItem* list = named(QStringLiteral("whoisDomainHistoryList"));
            const auto times = tavrel::test::findItems(list, [](QQuickItem* i) {
                return i->inherits("QQuickText") && i->property("text").toString().endsWith(u"ms")
                    && ProgramWindow::shown(i);
            });
            QVERIFY(!times.isEmpty());
            for (QQuickItem* t : times)
                QVERIFY2(sceneRect(t).right() <= sceneRect(list).right(),
                         qPrintable(QStringLiteral("%1 ends at %2, the list at %3")
                                        .arg(t->property("text").toString())
                                        .arg(sceneRect(t).right())
                                        .arg(sceneRect(list).right())));
            clickTab(QStringLiteral("IP ("));
            QVERIFY(QTest::qWaitFor([&] { return shownNamed(QStringLiteral("whoisIpHistoryList")); }, kSettleLimitMs));
            QVERIFY(!shownNamed(QStringLiteral("whoisDomainHistoryList")));
            QVERIFY2(QTest::qWaitFor([&] { return lit(QStringLiteral("IP (")) && !lit(QStringLiteral("域名 (")); },
                                     kSettleLimitMs),
                     qPrintable(QString::number(round)));
            QTest::keyClick(m_program.window(), Qt::Key_Escape);
            QVERIFY(QTest::qWaitFor([&] { return !tabButton(QStringLiteral("IP (")); }, kSettleLimitMs));
        }
        back();
    }

    // The port scan's empty state lies in the middle of the room under its card.
    void portScanEmptyState()
    {
        openHubCard(QStringLiteral("端口扫描"));
        QVERIFY(waitForText(QStringLiteral("端口扫描工具")));
        centredBetween(QStringLiteral("端口扫描工具"), QStringLiteral("输入目标主机开始扫描端口"),
                       sceneRect(named(QStringLiteral("portScanButton"))).bottom() + 16, m_program.window()->height());
        back();
    }

    void cleanupTestCase() { m_program.close(); }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestToolPagesEndToEnd>(argc, argv);
}
#include "tst_tool_pages_e2e.moc"
