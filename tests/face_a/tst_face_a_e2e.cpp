// Face A, the real program end to end and offscreen, against the service stand-in and its tools
// host. Started with the face switch's environment override while the service is unreachable:
// the no-network overlay shows with "重试", the shell follows once the service is back. Then, by
// clicks: every hub card and back to the hub where it was scrolled, the DNS tool (records and
// errors), the HTTP tester (the POST template against the echo, credentials across redirects,
// the body cap) and the theme switch. A second start on the same folder
// (tst_face_a_e2e_restart) shows the chosen theme and the DNS history, and "清空" clears it.
// Real clock: about 30 s in all.
//
// Built into bin/ beside the program, so that it finds the data folder as the program does.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include "tests/support/program_suite.h"

using tavrel::test::findNamed;
using tavrel::test::kSettleLimitMs;

class TestFaceAEndToEnd : public tavrel::test::ProgramSuite {
    Q_OBJECT

    // The second start (tst_face_a_e2e_restart) runs in a process of its own on the first one's
    // folder: the program keeps one instance per folder for the life of a process.
    const bool m_restart = qEnvironmentVariableIsSet("TAVREL_FACE_A_E2E_RESTART");
    QString m_folder;

    void hosts(const char* state)
    {
        for (int i = 0; i < 3; ++i)
            m_backend.control(QStringLiteral("/control/host/%1/%2").arg(i).arg(QLatin1String(state)));
    }
    bool settle()
    {
        return QTest::qWaitFor([&] { return !m_program.pagesMoving(); }, kSettleLimitMs);
    }
    void type(const QString& field, const QString& text)
    {
        QVERIFY2(m_program.clickNamed(field), qPrintable(field));
        QQuickItem* item = findNamed(m_program.root(), field);
        QVERIFY(item);
        item->setProperty("text", QString());
        for (const QChar c : text) QTest::keyClick(m_program.window(), c.toLatin1());
        QTRY_COMPARE(item->property("text").toString(), text);
    }
    QString textOf(const QString& name) const
    {
        QQuickItem* item = findNamed(m_program.root(), name);
        return item ? item->property("text").toString() : QString();
    }
    QString preferences() const
    {
        QFile file(m_folder + QStringLiteral("/preferences.json"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QQuickItem* toolStack() const { return findNamed(m_program.root(), QStringLiteral("faceAToolStack")); }
    int depth() const { return toolStack() ? toolStack()->property("depth").toInt() : -1; }
    // The page above the shell, once it is in place.
    bool pushed(int expected)
    {
        return QTest::qWaitFor([&] { return depth() == expected && !m_program.pagesMoving(); }, kSettleLimitMs);
    }
    /// Sends the HTTP tester's GET to `url` with `header` added, as a user types them.
    void sendGet(const QString& url, const QString& headerName = {}, const QString& headerValue = {})
    {
        type(QStringLiteral("httpUrlField"), url);
        QVERIFY(m_program.clickNamed(QStringLiteral("httpMethod_GET")));
        if (!headerName.isEmpty()) {
            QVERIFY(m_program.clickNamed(QStringLiteral("httpAddHeader")));
            type(QStringLiteral("httpHeaderKey"), headerName);
            type(QStringLiteral("httpHeaderValue"), headerValue);
            QVERIFY(m_program.clickNamed(QStringLiteral("httpHeaderAdd")));
            QVERIFY(waitForText(headerName + QStringLiteral(": "), kSettleLimitMs, true));
        }
        QVERIFY(m_program.clickNamed(QStringLiteral("httpSendButton")));
    }
    /// Closes the HTTP tester's result sheet.
    void closeResult()
    {
        QTest::keyClick(m_program.window(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor(
            [&] {
                QQuickItem* title = findNamed(m_program.root(), QStringLiteral("httpResultTitle"));
                return !title || !tavrel::test::ProgramWindow::shown(title);
            },
            kSettleLimitMs));
    }

public:
    TestFaceAEndToEnd() : ProgramSuite("TAVREL_FACE_A_E2E_HOME") { }

private slots:
    void initTestCase()
    {
        QVERIFY(m_backend.start());
        if (!m_restart) {
            QDir(m_home).removeRecursively();
            QDir().mkpath(m_home);
        }
        // On the second start the folder keeps the first start's preference store.
        m_folder = storeSession(m_backend.issueToken(7), QStringLiteral("7"), m_backend.toolEndpoints());
        QVERIFY(!m_folder.isEmpty());
        qputenv("TAVREL_FACE", "A");
    }

    // Offline at start: the first frame is out with the overlay and its "重试"; once the service
    // answers again, "重试" leads on to the shell.
    void startsOfflineThenRecovers()
    {
        if (m_restart) QSKIP("a scenario of the first start");
        hosts("down");
        QVERIFY(m_program.open());
        QVERIFY2(waitForText(QStringLiteral("需要网络权限"), kSettleLimitMs), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("重试")));
        QVERIFY(!waitForText(QStringLiteral("核心功能"), 1000));
        hosts("up");
        QVERIFY(m_program.click(QStringLiteral("重试")));
        QVERIFY2(waitForText(QStringLiteral("核心功能"), kSettleLimitMs), qPrintable(allTexts()));
        for (const char* tab : {"首页", "HTTP", "DNS", "Ping"})
            QVERIFY(waitForText(QString::fromUtf8(tab), kSettleLimitMs));
    }

    // Every hub card pushes its page over the whole shell (a tool not built yet its placeholder);
    // back finds the hub scrolled where it was.
    void hubCardsPushAndComeBack()
    {
        if (m_restart) QSKIP("a scenario of the first start");
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_首页")));
        QQuickItem* scroll = findNamed(m_program.root(), QStringLiteral("toolsHubScroll"));
        QVERIFY(scroll);
        // Scrolled by the wheel, as far as the hub goes.
        const QPointF at = scroll->mapToScene(QPointF(scroll->width() / 2, scroll->height() / 2));
        for (int i = 0; i < 5; ++i) {
            QWheelEvent wheel(at, m_program.window()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(m_program.window(), &wheel);
        }
        QVERIFY(QTest::qWaitFor([&] { return !scroll->property("moving").toBool(); }, kSettleLimitMs));
        const double scrolled = scroll->property("contentY").toDouble();
        QVERIFY2(scrolled > 10, qPrintable(QString::number(scrolled)));

        const QStringList cards{QStringLiteral("HTTP 测试"), QStringLiteral("DNS 查询"), QStringLiteral("Ping 测试"),
                                QStringLiteral("端口扫描"),  QStringLiteral("Whois"),    QStringLiteral("网络信息"),
                                QStringLiteral("IP 查询")};
        for (const QString& card : cards) {
            QVERIFY2(m_program.clickNamed(QStringLiteral("toolCard_") + card), qPrintable(card));
            QVERIFY2(pushed(2), qPrintable(card + QStringLiteral(": ") + allTexts()));
            QQuickItem* page = qvariant_cast<QQuickItem*>(toolStack()->property("currentItem"));
            QVERIFY(page);
            // The page covers the shell, bottom bar included.
            QQuickItem* bar = findNamed(m_program.root(), QStringLiteral("faceABottomBar"));
            QVERIFY(bar && !tavrel::test::ProgramWindow::shown(bar));
            QVERIFY2(m_program.clickNamed(QStringLiteral("toolBackButton")), qPrintable(card));
            QVERIFY2(pushed(1), qPrintable(card));
            QCOMPARE(scroll->property("contentY").toDouble(), scrolled);
        }
        scroll->setProperty("contentY", 0);
    }

    // Face A's router has the speed test too (no face A screen links to it: the route is pushed).
    void speedTestRoute()
    {
        if (m_restart) QSKIP("a scenario of the first start");
        // Run in the scope of face A's root, where the application's singletons are in reach.
        QQuickItem* scope = tavrel::test::findItem(m_program.root(), [](QQuickItem* i) {
            return qmlContext(i) && QString::fromLatin1(i->metaObject()->className()).startsWith("AppA_QMLTYPE");
        });
        QVERIFY(scope);
        QQmlExpression push(qmlContext(scope), scope, QStringLiteral("Navigator.push('/speed-test')"));
        push.evaluate();
        QVERIFY2(!push.hasError(), qPrintable(push.error().toString()));
        QVERIFY2(waitForText(QStringLiteral("网速检测")), qPrintable(allTexts()));
        QVERIFY2(waitForText(QStringLiteral("开始测速")), qPrintable(allTexts()));
        QVERIFY(m_program.clickNamed(QStringLiteral("speed-test-back")));
        QVERIFY2(waitForText(QStringLiteral("核心功能")), qPrintable(allTexts()));
    }

    void dnsTool()
    {
        if (m_restart) QSKIP("a scenario of the first start");
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_DNS")));
        QVERIFY(waitForText(QStringLiteral("开始查询"), kSettleLimitMs, true));
        type(QStringLiteral("dnsDomainField"), QStringLiteral("  example.test "));
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsQueryButton")));
        QVERIFY2(waitForText(QStringLiteral("edge.example.test.")), qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("192.0.2.10")));
        QCOMPARE(textOf(QStringLiteral("dnsResultCount")), QStringLiteral("记录数量: 3"));

        // A failing name is an error, not "no records" as a success.
        for (const char* name : {"servfail.example.test", "nxdomain.example.test"}) {
            type(QStringLiteral("dnsDomainField"), QString::fromUtf8(name));
            QVERIFY(m_program.clickNamed(QStringLiteral("dnsQueryButton")));
            const QString title = QString::fromUtf8(name);
            QVERIFY2(QTest::qWaitFor([&] { return textOf(QStringLiteral("dnsResultTitle")) == title; }, kSettleLimitMs),
                     qPrintable(allTexts()));
            QVERIFY(textOf(QStringLiteral("dnsResultError")).contains(QStringLiteral("DNS 应答状态")));
            QVERIFY(!waitForText(QStringLiteral("未找到相关DNS记录"), 500));
        }
    }

    // The POST template against the echo: status, time and the re-indented JSON body.
    void httpPostTemplate()
    {
        if (m_restart) QSKIP("a scenario of the first start");
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_HTTP")));
        QVERIFY(waitForText(QStringLiteral("发送请求"), kSettleLimitMs, true));
        QVERIFY(m_program.clickNamed(QStringLiteral("httpTemplatesButton")));
        QVERIFY(m_program.click(QStringLiteral("HTTPBin POST"), true));
        QVERIFY(waitForText(QStringLiteral("Request Body")));
        QVERIFY(textOf(QStringLiteral("httpUrlField")).startsWith(m_backend.tools()));
        type(QStringLiteral("httpBodyField"), QStringLiteral("{\"key\":\"value\"}"));
        QVERIFY(m_program.clickNamed(QStringLiteral("httpAddHeader")));
        type(QStringLiteral("httpHeaderKey"), QStringLiteral("Content-Type"));
        type(QStringLiteral("httpHeaderValue"), QStringLiteral("application/json"));
        QVERIFY(m_program.clickNamed(QStringLiteral("httpHeaderAdd")));
        QVERIFY(waitForText(QStringLiteral("Content-Type: application/json")));
        QVERIFY(m_program.clickNamed(QStringLiteral("httpSendButton")));
        QVERIFY2(waitForText(QStringLiteral("HTTP 200")), qPrintable(allTexts()));
        QVERIFY(textOf(QStringLiteral("httpResultLine")).startsWith(QStringLiteral("响应时间: ")));
        const QString body = textOf(QStringLiteral("httpResultBody"));
        QVERIFY2(body.contains(QStringLiteral("\n  \"method\": \"POST\"")), qPrintable(body));
        QVERIFY(body.contains(QStringLiteral("\"key\": \"value\"")));
        QTest::keyClick(m_program.window(), Qt::Key_Escape);
    }

    // Credentials stay with their host: a same-host redirect keeps the Authorization header, a
    // cross-host one arrives without it. The huge reply stops at the cap with a clear message.
    void httpCredentialsAndCap()
    {
        if (m_restart) QSKIP("a scenario of the first start");
        const QString secret = QStringLiteral("Bearer e2e-secret-7");
        sendGet(m_backend.tools() + QStringLiteral("/httpbin/redirect/same"), QStringLiteral("Authorization"), secret);
        QVERIFY2(waitForText(QStringLiteral("HTTP 200")), qPrintable(allTexts()));
        QVERIFY2(textOf(QStringLiteral("httpResultBody")).contains(secret),
                 qPrintable(textOf(QStringLiteral("httpResultBody"))));
        closeResult();

        // The header stays in the form: only the address changes.
        type(QStringLiteral("httpUrlField"), m_backend.tools() + QStringLiteral("/httpbin/redirect/cross"));
        QVERIFY(m_program.clickNamed(QStringLiteral("httpSendButton")));
        QVERIFY2(waitForText(QStringLiteral("HTTP 200")), qPrintable(allTexts()));
        const QString crossed = textOf(QStringLiteral("httpResultBody"));
        QVERIFY2(crossed.contains(QStringLiteral("localhost:")), qPrintable(crossed));
        QVERIFY2(!crossed.contains(QStringLiteral("e2e-secret"), Qt::CaseInsensitive), qPrintable(crossed));
        QVERIFY2(!crossed.contains(QStringLiteral("authorization"), Qt::CaseInsensitive), qPrintable(crossed));
        closeResult();

        // 64 MiB, far past the tester's cap.
        type(QStringLiteral("httpUrlField"), m_backend.tools() + QStringLiteral("/bytes?n=67108864"));
        QVERIFY(m_program.clickNamed(QStringLiteral("httpSendButton")));
        QVERIFY2(waitForText(QStringLiteral("上限，已停止读取"), kSettleLimitMs, true), qPrintable(allTexts()));
        QVERIFY(!m_program.itemsWithText(QStringLiteral("HTTP 200")).size());
        closeResult();
    }

    // The DNS tab by clicks: a click on the chosen type leaves it chosen; garbage is refused
    // in the client's words; PTR of an address asks for its reverse name; a long name stays
    // inside the result card; a history entry shows its result again.
    void dnsToolDetails()
    {
        if (m_restart) QSKIP("a scenario of the first start");
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_DNS")));
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsType_MX")));
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsType_MX")));
        QVERIFY(findNamed(m_program.root(), QStringLiteral("dnsType_MX"))->property("checked").toBool());

        type(QStringLiteral("dnsDomainField"), QStringLiteral("http://exa mple!!"));
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsQueryButton")));
        QVERIFY2(waitForText(QStringLiteral("请只输入域名，不要带 http:// 或路径"), kSettleLimitMs),
                 qPrintable(allTexts()));

        QVERIFY(m_program.clickNamed(QStringLiteral("dnsType_PTR")));
        type(QStringLiteral("dnsDomainField"), QStringLiteral("192.0.2.10"));
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsQueryButton")));
        QVERIFY2(waitForText(QStringLiteral("edge.example.test.")), qPrintable(allTexts()));
        QCOMPARE(textOf(QStringLiteral("dnsResultTitle")), QStringLiteral("192.0.2.10"));

        // 253 characters, the longest name there is: it breaks inside the card.
        const QString longName =
            (QString(63, QLatin1Char('a')) + QLatin1Char('.')).repeated(3) + QString(61, QLatin1Char('b'));
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsType_A")));
        type(QStringLiteral("dnsDomainField"), longName);
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsQueryButton")));
        const QString title = longName;
        QVERIFY2(QTest::qWaitFor([&] { return textOf(QStringLiteral("dnsResultTitle")) == title; }, kSettleLimitMs),
                 qPrintable(allTexts()));
        QQuickItem* titleItem = findNamed(m_program.root(), QStringLiteral("dnsResultTitle"));
        QQuickItem* scroll = findNamed(m_program.root(), QStringLiteral("dnsScroll"));
        QVERIFY(QTest::qWaitFor([&] { return titleItem->property("lineCount").toInt() > 1; }, kSettleLimitMs));
        const QRectF card = titleItem->parentItem()->mapRectToScene(titleItem->parentItem()->boundingRect());
        QVERIFY2(titleItem->mapRectToScene(QRectF(0, 0, titleItem->property("contentWidth").toReal(), 1)).right()
                     <= card.right() + 0.5,
                 "the name runs past the card");
        QVERIFY(card.right() <= scroll->mapRectToScene(scroll->boundingRect()).right());

        // The PTR result again, from the history; nothing is sent.
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsHistoryButton")));
        QVERIFY(waitForText(QStringLiteral("192.0.2.10"), kSettleLimitMs));
        const auto entries = m_program.itemsWithText(QStringLiteral("192.0.2.10"));
        QVERIFY(!entries.isEmpty());
        QVERIFY(m_program.click(QStringLiteral("192.0.2.10")));
        QVERIFY2(
            QTest::qWaitFor([&] { return textOf(QStringLiteral("dnsResultTitle")) == u"192.0.2.10"; }, kSettleLimitMs),
            qPrintable(allTexts()));
        QVERIFY(waitForText(QStringLiteral("edge.example.test."), kSettleLimitMs));
    }

    // What was typed on the HTTP and DNS tabs, and their last result, outlive a tab change.
    void tabsKeepTheirState()
    {
        if (m_restart) QSKIP("a scenario of the first start");
        // What the DNS field holds now: the last name typed, or the one a history entry put there.
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_DNS")));
        const QString dnsTyped = textOf(QStringLiteral("dnsDomainField"));
        QVERIFY(!dnsTyped.isEmpty());
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_HTTP")));
        QVERIFY(waitForText(QStringLiteral("发送请求"), kSettleLimitMs, true));
        type(QStringLiteral("httpUrlField"), QStringLiteral("https://kept.example/path"));
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_DNS")));
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_首页")));
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_HTTP")));
        QCOMPARE(textOf(QStringLiteral("httpUrlField")), QStringLiteral("https://kept.example/path"));
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_DNS")));
        QVERIFY2(waitForText(QStringLiteral("edge.example.test."), kSettleLimitMs), qPrintable(allTexts()));
        QCOMPARE(textOf(QStringLiteral("dnsDomainField")), dnsTyped);
    }

    // A 5,000,000-byte JSON answer shows at once as its preview with its true size; the
    // templates stay inside the window; "已复制" shows above the sheet; the history tells the
    // size the sheet told, and asks before it is cleared.
    void httpLargeAnswerAndHistory()
    {
        if (m_restart) QSKIP("a scenario of the first start");
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_HTTP")));
        QVERIFY(m_program.clickNamed(QStringLiteral("httpTemplatesButton")));
        QQuickItem* menu = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                menu = findNamed(m_program.root(), QStringLiteral("httpTemplate_4"));
                return menu && tavrel::test::ProgramWindow::shown(menu) && !m_program.pagesMoving();
            },
            kSettleLimitMs));
        for (int i = 0; i < 5; ++i) {
            QQuickItem* item = findNamed(m_program.root(), QStringLiteral("httpTemplate_%1").arg(i));
            const QRectF r = item->mapRectToScene(item->boundingRect());
            QVERIFY2(r.left() >= 0 && r.right() <= m_program.window()->width(), qPrintable(QString::number(r.right())));
        }
        QTest::keyClick(m_program.window(), Qt::Key_Escape);

        sendGet(m_backend.tools() + QStringLiteral("/httpbin/large-json?bytes=5000000"));
        QVERIFY2(waitForText(QStringLiteral("HTTP 200"), 60000), qPrintable(allTexts()));
        const QString body = textOf(QStringLiteral("httpResultBody"));
        QVERIFY2(body.size() < 4 * 65536, qPrintable(QString::number(body.size())));
        QVERIFY(body.startsWith(QStringLiteral("[\n  {\n    \"id\": 0,")));
        QVERIFY(textOf(QStringLiteral("httpPreviewNote")).contains(QStringLiteral("5000000 字节")));
        const QString line = textOf(QStringLiteral("httpResultLine"));
        QVERIFY2(line.endsWith(QStringLiteral("大小: 4.8 MB")), qPrintable(line));

        QVERIFY(m_program.clickNamed(QStringLiteral("httpCopyBody")));
        QQuickItem* snack = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const auto found = m_program.itemsWithText(QStringLiteral("已复制响应内容"));
                snack = found.isEmpty() ? nullptr : found.front()->parentItem();
                return snack != nullptr;
            },
            kSettleLimitMs));
        // The snack bar lies in the window's overlay above the sheet.
        QQuickItem* sheetBody = findNamed(m_program.root(), QStringLiteral("httpResultBody"));
        QQuickItem* sheetRoot = sheetBody;
        while (sheetRoot->parentItem() && sheetRoot->parentItem() != snack->parentItem())
            sheetRoot = sheetRoot->parentItem();
        QVERIFY2(sheetRoot->parentItem() == snack->parentItem() && snack->z() > sheetRoot->z(),
                 "the snack bar is under the sheet");
        closeResult();

        QVERIFY(m_program.clickNamed(QStringLiteral("httpHistoryButton")));
        QVERIFY2(waitForText(QStringLiteral("用时 "), kSettleLimitMs, true), qPrintable(allTexts()));
        QVERIFY2(!m_program.itemsWithText(QStringLiteral("大小 4.8 MB"), true).isEmpty(), qPrintable(allTexts()));
        QVERIFY(m_program.clickNamed(QStringLiteral("httpClearHistory")));
        QVERIFY2(waitForText(QStringLiteral("确定清空全部历史记录吗？此操作不可恢复。")), qPrintable(allTexts()));
        QVERIFY(m_program.clickTopmost(QStringLiteral("清空")));
        QVERIFY2(waitForText(QStringLiteral("历史记录已清空")), qPrintable(allTexts()));
        QVERIFY(m_program.clickNamed(QStringLiteral("httpHistoryButton")));
        QVERIFY2(waitForText(QStringLiteral("0 条")), qPrintable(allTexts()));
        QTest::keyClick(m_program.window(), Qt::Key_Escape);
    }

    // Light once toggled, and stored for the next start.
    void themeToggles()
    {
        if (m_restart) QSKIP("a scenario of the first start");
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_首页")));
        const auto drawing = [&] {
            QQuickItem* button = tavrel::test::findNamed(m_program.root(), QStringLiteral("faceAThemeButton"));
            return button ? button->property("iconName").toString() : QString();
        };
        QCOMPARE(drawing(), QStringLiteral("light-mode"));
        QVERIFY(m_program.clickNamed(QStringLiteral("faceAThemeButton")));
        QCOMPARE(drawing(), QStringLiteral("dark-mode"));
        const QString prefs = m_folder + QStringLiteral("/preferences.json");
        static const QRegularExpression stored(QStringLiteral("\"face_a_theme_mode\"\\s*:\\s*\"light\""));
        QVERIFY(QTest::qWaitFor(
            [&] {
                QFile file(prefs);
                return file.open(QIODevice::ReadOnly) && stored.match(QString::fromUtf8(file.readAll())).hasMatch();
            },
            kSettleLimitMs));
    }

    // The second start: the shell is drawn in the light theme chosen before, and the DNS
    // history holds the first start's queries until "清空".
    void afterARestart()
    {
        if (!m_restart) QSKIP("runs as a start of its own: tst_face_a_e2e_restart");
        // The DNS history made longer than its sheet (each stored query five times over): the
        // mouse wheel scrolls it, with the window's toast layer lying over the sheet.
        {
            QFile file(m_folder + QStringLiteral("/preferences.json"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QJsonObject prefs = QJsonDocument::fromJson(file.readAll()).object();
            file.close();
            const QJsonArray queries =
                QJsonDocument::fromJson(prefs.value(QStringLiteral("dns_test_history")).toString().toUtf8()).array();
            QVERIFY2(!queries.isEmpty(), "no DNS history stored by the first start");
            QJsonArray longer;
            for (int copy = 0; copy < 5; ++copy)
                for (const QJsonValue& query : queries) longer.append(query);
            prefs.insert(QStringLiteral("dns_test_history"),
                         QString::fromUtf8(QJsonDocument(longer).toJson(QJsonDocument::Compact)));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QJsonDocument(prefs).toJson());
        }
        QVERIFY(m_program.open());
        QVERIFY2(waitForText(QStringLiteral("核心功能"), kSettleLimitMs), qPrintable(allTexts()));
        QCOMPARE(findNamed(m_program.root(), QStringLiteral("faceAThemeButton"))->property("iconName").toString(),
                 QStringLiteral("dark-mode"));
        QQuickItem* bar = findNamed(m_program.root(), QStringLiteral("faceABottomBar"));
        QVERIFY(bar);
        QCOMPARE(bar->property("color").value<QColor>(), QColor(Qt::white));

        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_DNS")));
        QVERIFY(waitForText(QStringLiteral("开始查询"), kSettleLimitMs, true));
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsHistoryButton")));
        for (const char* name : {"example.test", "servfail.example.test", "nxdomain.example.test"})
            QVERIFY2(waitForText(QString::fromUtf8(name), kSettleLimitMs), qPrintable(allTexts()));
        QQuickItem* list = findNamed(m_program.root(), QStringLiteral("dnsHistoryList"));
        QVERIFY(list);
        QVERIFY(QTest::qWaitFor([&] { return list->property("contentHeight").toReal() > 2 * list->height(); },
                                kSettleLimitMs));
        const QPointF at = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
        for (int i = 0; i < 5; ++i) {
            QWheelEvent wheel(at, m_program.window()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(m_program.window(), &wheel);
        }
        QVERIFY2(QTest::qWaitFor([&] { return list->property("contentY").toReal() > 100; }, kSettleLimitMs),
                 qPrintable(QString::number(list->property("contentY").toReal())));
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsClearHistory")));
        // Asked first.
        QVERIFY2(waitForText(QStringLiteral("确定清空全部历史记录吗？此操作不可恢复。")), qPrintable(allTexts()));
        QVERIFY(m_program.clickTopmost(QStringLiteral("清空")));
        QVERIFY2(waitForText(QStringLiteral("历史记录已清空"), kSettleLimitMs), qPrintable(allTexts()));
        // The sheet closes itself.
        QVERIFY(QTest::qWaitFor(
            [&] {
                QQuickItem* list = findNamed(m_program.root(), QStringLiteral("dnsHistoryList"));
                return !list || !tavrel::test::ProgramWindow::shown(list);
            },
            kSettleLimitMs));
        QVERIFY2(
            QTest::qWaitFor([&] { return !preferences().contains(QStringLiteral("example.test")); }, kSettleLimitMs),
            qPrintable(preferences()));
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsHistoryButton")));
        QVERIFY2(waitForText(QStringLiteral("暂无历史记录"), kSettleLimitMs), qPrintable(allTexts()));
    }

    void cleanupTestCase() { m_program.close(); }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestFaceAEndToEnd>(argc, argv);
}
#include "tst_face_a_e2e.moc"
