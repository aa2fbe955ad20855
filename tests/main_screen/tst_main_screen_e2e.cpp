// The real program, end to end and offscreen: the host window with the UI engine and the
// application library from bin/data, against the service stand-in, the engine library stand-in
// and the real TavrelCli helper. A new user takes the offered free membership and sees it on the
// home page and in the drawer. From that signed-in session the user opens the region list from
// the drawer, picks a line (the page closes itself), taps connect, sees the live figures, taps
// again and is disconnected. Everything is done by clicks on what the screen shows.
//
// The executable is built into bin/ beside the program, so that it finds the helper and the
// data folder exactly as the program does.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <cstdio>
#include <unistd.h>

#include "host/host_platform.h"
#include "host/vespral_window.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/support/qml_items.h"
#include "vespral.h"

namespace {

constexpr quint16 kHelperPort = 18020;
constexpr quint16 kEngineProxyPort = 13334;

bool portOpen(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(300);
}

/// Whether the item and all its parents are shown.
bool shown(const QQuickItem* item)
{
    for (const QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0.01) return false;
    return true;
}

/// Whether the item has finished fading in (pages ignore input while their transition runs).
bool opaque(const QQuickItem* item)
{
    for (const QQuickItem* i = item; i; i = i->parentItem())
        if (i->opacity() < 0.99) return false;
    return true;
}

/// The shown items whose text (or label, title, tooltip) is `text`, or contains it when `partial`.
QList<QQuickItem*> itemsWithText(QQuickItem* root, const QString& text, bool partial = false)
{
    return tavrel::test::findItems(root, [&](QQuickItem* item) {
        for (const char* name : {"text", "label", "title", "tooltip"}) {
            const QVariant v = item->property(name);
            if (v.typeId() != QMetaType::QString) continue;
            const QString s = v.toString();
            if (partial ? s.contains(text) : s == text) return shown(item);
        }
        return false;
    });
}

QString allTexts(QQuickItem* root)
{
    QStringList out;
    const auto texts = tavrel::test::findItems(root, [](QQuickItem* i) {
        const QVariant v = i->property("text");
        return v.typeId() == QMetaType::QString && !v.toString().isEmpty() && shown(i);
    });
    for (QQuickItem* i : texts) out << i->property("text").toString();
    return out.join(" | ");
}

} // namespace

class TestMainScreenEndToEnd : public QObject {
    Q_OBJECT

    tavrel::test::BackendFixture m_backend;
    QTemporaryDir m_home;
    // One run of the program serves every scenario, in order.
    std::unique_ptr<tavrel::host::VespralWindow> m_host;
    bool m_giftTaken = false;

    /// Opens the program once and waits for the signed-in home page with its connect button.
    bool openProgram()
    {
        if (m_host) return true;
        using namespace tavrel::host;
        vespral::Project project(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")));
        m_host = std::make_unique<VespralWindow>(HostPlatform::current(), project);
        if (!m_host->CreateTopLevel("Tavrel", QPoint(10, 10), QPoint(400, 740))) return false;
        if (!QTest::qWaitFor([&] { return window() != nullptr; }, 10000)) return false;
        if (!QTest::qWaitForWindowExposed(window())) return false;
        const bool home = waitForText(QStringLiteral("连接"), 30000);
        if (!home) qWarning() << "no home page:" << allTexts(root());
        return home;
    }

    QQuickWindow* window() const
    {
        const auto windows = QGuiApplication::topLevelWindows();
        for (QWindow* w : windows)
            if (auto* q = qobject_cast<QQuickWindow*>(w)) return q;
        return nullptr;
    }

    QQuickItem* root() const { return window() ? window()->contentItem() : nullptr; }

    bool waitForText(const QString& text, int timeoutMs = 15000, bool partial = false)
    {
        return QTest::qWaitFor([&] { return !itemsWithText(root(), text, partial).isEmpty(); }, timeoutMs);
    }

    /// Whether presses reach `item`: an item on the page is covered while a dim layer (of a
    /// closing drawer or dialog) lies over the whole window.
    bool reachable(QQuickItem* item) const
    {
        QQuickItem* overlay = nullptr;
        for (QQuickItem* child : root()->childItems())
            if (child->inherits("QQuickOverlay")) overlay = child;
        if (!overlay) return true;
        for (QQuickItem* i = item; i; i = i->parentItem())
            if (i == overlay) return true;
        // The toasts' layer lies there too, over the popups, and takes no press itself.
        for (QQuickItem* child : overlay->childItems())
            if (child->isVisible() && child->opacity() > 0 && child->width() >= window()->width()
                && child->height() >= window()->height()
                && !QString::fromLatin1(child->metaObject()->className()).startsWith("ToastOverlay"))
                return false;
        return true;
    }

    /// Whether a toast is on screen, fading in or out included (its card takes the taps where
    /// it lies).
    bool toastShown() const
    {
        return tavrel::test::findItem(
                   root(),
                   [](QQuickItem* i) {
                       if (!QString::fromLatin1(i->metaObject()->className()).startsWith("ToastOverlay")) return false;
                       const auto cards = i->childItems();
                       return std::any_of(cards.begin(), cards.end(), [](QQuickItem* card) {
                           return !card->inherits("QQuickRepeater") && card->isVisible();
                       });
                   })
            != nullptr;
    }

    /// Whether a page transition runs (the page stack ignores input meanwhile).
    bool pagesMoving() const
    {
        return tavrel::test::findItem(
                   root(), [](QQuickItem* i) { return i->inherits("QQuickStackView") && i->property("busy").toBool(); })
            != nullptr;
    }

    /// Clicks the centre of the first shown item with `text`, once it has come to rest inside
    /// the window with nothing over it.
    bool click(const QString& text, bool partial = false)
    {
        QPointer<QQuickItem> item;
        QPointF centre, last(-1e9, -1e9);
        QElapsedTimer restingFor;
        const bool ready = QTest::qWaitFor(
            [&] {
                const auto items = itemsWithText(root(), text, partial);
                if (items.isEmpty()) return false;
                item = items.first();
                centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
                if (centre != last || pagesMoving()) restingFor.start();
                last = centre;
                const bool still = restingFor.isValid() && restingFor.elapsed() >= 250;
                const bool inside = QRectF(QPointF(0, 0), window()->size()).contains(centre);
                return still && inside && opaque(item) && !toastShown() && reachable(item);
            },
            10000);
        if (!ready || !item) {
            qWarning() << "not clickable:" << text << item << centre;
            return false;
        }
        const QPoint at = centre.toPoint();
        QTest::mouseMove(window(), at);
        QTest::mousePress(window(), Qt::LeftButton, {}, at);
        QTest::qWait(50);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, at);
        return true;
    }

    /// The start-up checks offer a new user the free-membership gift; taking it clears the page.
    void takeTheGift()
    {
        if (m_giftTaken) return;
        m_giftTaken = true;
        QVERIFY(m_backend.waitForCount("/api/free_member_claim_status", 1, 30000));
        QVERIFY2(waitForText(QStringLiteral("立即领取"), 10000), qPrintable(allTexts(root())));
        QVERIFY(click(QStringLiteral("立即领取")));
        QVERIFY(QTest::qWaitFor([&] { return itemsWithText(root(), QStringLiteral("立即领取")).isEmpty(); }, 10000));
        // Its success toast follows; the next clicks wait until it has gone.
        QVERIFY(QTest::qWaitFor([&] { return toastShown(); }, 5000));
    }

    QString helperToken() const
    {
        QDirIterator it(m_home.path(), {QStringLiteral("tunnel-auth-token")}, QDir::Files,
                        QDirIterator::Subdirectories);
        if (!it.hasNext()) return {};
        QFile file(it.next());
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll().trimmed());
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0) QSKIP("the helper starts directly only as root");
        if (portOpen(kHelperPort) || portOpen(kEngineProxyPort)) QSKIP("the helper or engine ports are taken");
        QVERIFY(m_backend.start());

        // The program's settings and stored session, as a signed-in user left them.
        const QString settings = m_home.filePath(QStringLiteral("settings.json"));
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        nlohmann::ordered_json urls = nlohmann::ordered_json::array();
        for (const QString& url : m_backend.apiBaseUrls()) urls.push_back(url.toStdString());
        file.write(nlohmann::ordered_json{{"apiBaseUrls", urls}, {"extraCaFile", m_backend.caFile().toStdString()}}
                       .dump()
                       .c_str());
        file.close();
        qputenv("TAVREL_SETTINGS", settings.toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());

        const QString folder = m_home.filePath(QStringLiteral("data/com.kestro.dovrem/Tavrel"));
        QVERIFY(QDir().mkpath(folder));
        QFile prefs(folder + QStringLiteral("/preferences.json"));
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        const nlohmann::ordered_json stored{{"auth_token", m_backend.issueToken(7).toStdString()},
                                            {"user_id", "7"},
                                            {"invite_member_guide_hidden", true}};
        prefs.write(stored.dump().c_str());
    }

    void cleanupTestCase()
    {
        m_host.reset();
        if (!portOpen(kHelperPort)) return;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, kHelperPort);
        if (socket.waitForConnected(1000)) {
            socket.write("{\"token\":\"" + helperToken().toUtf8() + "\",\"command\":\"shutdown\"}\n");
            socket.waitForBytesWritten(1000);
            socket.waitForReadyRead(1000);
        }
        QTest::qWaitFor([&] { return !portOpen(kHelperPort); }, 3000);
    }

    // The new user takes the offered gift: the membership shows at once on the home page, in
    // place of the offer to buy one, and in the drawer.
    void theClaimedGiftShowsAsMembership()
    {
        QVERIFY(openProgram());
        QVERIFY2(waitForText(QStringLiteral("开通会员")), qPrintable(allTexts(root())));
        QVERIFY(itemsWithText(root(), QStringLiteral("黄金会员")).isEmpty());
        takeTheGift();
        QVERIFY2(waitForText(QStringLiteral("黄金会员")), qPrintable(allTexts(root())));
        QVERIFY(!itemsWithText(root(), QStringLiteral("生效中")).isEmpty());
        QVERIFY(itemsWithText(root(), QStringLiteral("开通会员")).isEmpty());

        QVERIFY(click(QStringLiteral("菜单")));
        QVERIFY2(waitForText(QStringLiteral("退出登录")), qPrintable(allTexts(root())));
        QVERIFY2(QTest::qWaitFor([&] { return itemsWithText(root(), QStringLiteral("黄金会员")).size() == 2; }, 5000),
                 qPrintable(allTexts(root())));
        QTest::keyClick(window(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return itemsWithText(root(), QStringLiteral("退出登录")).isEmpty(); }, 5000));
    }

    void picksALineConnectsAndDisconnects()
    {
        // Signed in: the home page with its connect button.
        QVERIFY(openProgram());
        QVERIFY2(waitForText(QStringLiteral("连接"), 30000), qPrintable(allTexts(root())));
        takeTheGift();
        QVERIFY2(waitForText(QStringLiteral("地区："), 5000, true), qPrintable(allTexts(root())));

        // The drawer, then the region list.
        QVERIFY(click(QStringLiteral("菜单")));
        QVERIFY2(waitForText(QStringLiteral("地区列表")), qPrintable(allTexts(root())));
        QVERIFY(click(QStringLiteral("地区列表")));
        QVERIFY2(waitForText(QStringLiteral("智能选择")), qPrintable(allTexts(root())));
        QVERIFY2(waitForText(QStringLiteral("日本")), qPrintable(allTexts(root())));
        // The first section (free lines): a one-line region; its header picks the line and the
        // page closes itself.
        QVERIFY(click(QStringLiteral("日本")));
        QVERIFY2(waitForText(QStringLiteral("日本 · 免费线路"), 10000, true), qPrintable(allTexts(root())));
        QVERIFY(QTest::qWaitFor([&] { return itemsWithText(root(), QStringLiteral("智能选择")).isEmpty(); }, 5000));

        // Connect: the button passes through its busy label to the connected badge and figures.
        QVERIFY(click(QStringLiteral("连接")));
        QVERIFY2(waitForText(QStringLiteral("已连接"), 45000), qPrintable(allTexts(root())));
        QVERIFY2(waitForText(QStringLiteral("B/s"), 10000, true), qPrintable(allTexts(root())));
        QVERIFY(portOpen(kEngineProxyPort));
        QVERIFY(m_backend.waitForCount("/api/start_connect", 1));

        // Tap again: disconnected, the stop report sent, the figures gone.
        QVERIFY(click(QStringLiteral("已连接")));
        QVERIFY2(waitForText(QStringLiteral("连接"), 20000), qPrintable(allTexts(root())));
        QVERIFY(m_backend.waitForCount("/api/stop_connect", 1));
        QVERIFY(itemsWithText(root(), QStringLiteral("B/s"), true).isEmpty());
        QVERIFY(QTest::qWaitFor([] { return !portOpen(kEngineProxyPort); }, 5000));
    }
};

// The engine library's threads stay with the process: end it at once after the run, as the
// program itself does, rather than in static destruction.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrel"));
    QApplication::setOrganizationName(QStringLiteral("com.kestro.dovrem"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.2"));
    app.setProperty("buildNumber", "2");
    QApplication::setQuitOnLastWindowClosed(false);
    int rc = 0;
    {
        TestMainScreenEndToEnd test;
        rc = QTest::qExec(&test, argc, argv);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(rc);
}
#include "tst_main_screen_e2e.moc"
