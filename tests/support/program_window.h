#pragma once

// The real program's window, driven as a user drives it: found by what it shows, clicked where
// it lies once it has come to rest with nothing over it. For the end-to-end suites that open
// the program in their own process (the host window with the application library of bin/data).

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/platform/data_protection.h"
#include "host/host_platform.h"
#include "host/vespral_window.h"
#include "tests/support/busy_machine.h"
#include "tests/support/gestures.h"
#include "tests/support/qml_items.h"
#include "vespral.h"

namespace tavrel::test {

/// The application object as the program sets it up: its names, version and build number, and
/// a run that goes on when its last window closes (the window hides to the tray).
inline void setUpProgramApplication(QCoreApplication& app)
{
    QCoreApplication::setApplicationName(QStringLiteral("Tavrel"));
    QCoreApplication::setOrganizationName(QStringLiteral("com.kestro.dovrem"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.2"));
    app.setProperty("buildNumber", "2");
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

/// The engine library's threads stay with the process: a suite ends at once after its run, as
/// the program itself does, rather than in static destruction.
[[noreturn]] inline void endProgramTest(int rc)
{
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(rc);
}

/// `main` of an end-to-end suite that runs `Suite` in one process against the real window.
template <class Suite>
int runProgramSuite(int argc, char** argv)
{
    QApplication app(argc, argv);
    setUpProgramApplication(app);
    int rc = 0;
    {
        Suite test;
        rc = execReportingExceptions(&test, argc, argv);
    }
    endProgramTest(rc);
}

/// Points the program at the service stand-in (`settings.json` named by TAVREL_SETTINGS; the
/// tools at `toolEndpoints`, the fixture's when given) and, unless an earlier run left a
/// preference store there, stores the session a signed-in user left under `home`
/// (XDG_DATA_HOME). Returns the program's data folder, where `preferences.json` lies; empty
/// when a file could not be written.
inline QString prepareSignedInHome(const QString& home, const QStringList& apiBaseUrls, const QString& caFile,
                                   const QString& token, const QString& userId = QStringLiteral("7"),
                                   const nlohmann::ordered_json& toolEndpoints = nlohmann::ordered_json::object())
{
    const QString settings = QDir(home).filePath(QStringLiteral("settings.json"));
    nlohmann::ordered_json urls = nlohmann::ordered_json::array();
    for (const QString& url : apiBaseUrls) urls.push_back(url.toStdString());
    QFile file(settings);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(nlohmann::ordered_json{
        {"apiBaseUrls", urls}, {"extraCaFile", caFile.toStdString()}, {"toolEndpoints", toolEndpoints}}
                   .dump()
                   .c_str());
    file.close();
    qputenv("TAVREL_SETTINGS", settings.toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home).filePath(QStringLiteral("data")).toUtf8());

    const QString folder = QDir(home).filePath(QStringLiteral("data/com.kestro.dovrem/Tavrel"));
    if (!QDir().mkpath(folder)) return {};
    QFile prefs(folder + QStringLiteral("/preferences.json"));
    if (prefs.exists()) return folder;
    if (!prefs.open(QIODevice::WriteOnly)) return {};
    // The token is stored sealed, as the program stores it: a text that does not unseal is no token.
    const QString keyFile = folder + QStringLiteral("/") + QLatin1String(platform::KeyFileDataProtection::kKeyFileName);
    platform::KeyFileDataProtection protection([keyFile] { return keyFile; });
    const QByteArray sealed = protection.seal(token.toUtf8()).toBase64();
    const nlohmann::ordered_json stored{
        {"auth_token", sealed.toStdString()}, {"user_id", userId.toStdString()}, {"invite_member_guide_hidden", true}};
    prefs.write(stored.dump().c_str());
    return folder;
}

/// The fixed loopback ports the program's helper and engine proxy listen on.
inline constexpr quint16 kHelperPort = 18020;
inline constexpr quint16 kEngineProxyPort = 13334;

/// Whether something accepts connections on the loopback `port`.
inline bool portOpen(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(300);
}

/// The answer line of the helper the program started to `command`, asked with the token read
/// from the program's folder under `home`; empty when it did not answer within `timeoutMs`.
inline QByteArray askHelper(const QString& home, const char* command, int timeoutMs = 10000)
{
    QDirIterator it(home, {QStringLiteral("tunnel-auth-token")}, QDir::Files, QDirIterator::Subdirectories);
    QFile file(it.hasNext() ? it.next() : QString());
    const QByteArray token = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, kHelperPort);
    if (!socket.waitForConnected(timeoutMs)) return {};
    socket.write("{\"token\":\"" + token + "\",\"command\":\"" + command + "\"}\n");
    socket.waitForBytesWritten(timeoutMs);
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(timeoutMs)) answer += socket.readAll();
    return answer.left(answer.indexOf('\n'));
}

/// Whether the helper the program started holds a tunnel for the program's token, by its
/// status; nothing when it does not answer.
inline std::optional<bool> helperHoldsTunnel(const QString& home, int timeoutMs = 3000)
{
    const auto status =
        nlohmann::ordered_json::parse(askHelper(home, "status", timeoutMs).toStdString(), nullptr, false);
    if (!status.is_object() || !status.contains("tun")) return std::nullopt;
    return !status["tun"].is_null();
}

/// Ends the helper the program started (it outlives the program, as a persistent service does)
/// with an authenticated shutdown, the token read from the program's folder under `home`.
inline void shutDownHelper(const QString& home)
{
    if (!portOpen(kHelperPort)) return;
    askHelper(home, "shutdown");
    if (!QTest::qWaitFor([&] { return !portOpen(kHelperPort); }, 30000))
        qWarning() << "the helper still listens on" << kHelperPort;
}

/// The platform's double-click interval set to `ms` while it lives: a user who double clicks
/// slowly, so that a busy machine's delays between the clicks a test makes stay within one
/// gesture.
class DoubleClickInterval {
public:
    explicit DoubleClickInterval(int ms) : m_was(QGuiApplication::styleHints()->mouseDoubleClickInterval())
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(ms);
    }
    ~DoubleClickInterval() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(m_was); }
    DoubleClickInterval(const DoubleClickInterval&) = delete;
    DoubleClickInterval& operator=(const DoubleClickInterval&) = delete;

private:
    int m_was;
};

class ProgramWindow {
public:
    /// Opens the program from the data folder beside this executable; true once its window is
    /// exposed. What it shows first is the caller's to wait for.
    bool open()
    {
        if (m_host) return true;
        using namespace tavrel::host;
        vespral::Project project(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data")));
        m_host = std::make_unique<VespralWindow>(HostPlatform::current(), project);
        if (!m_host->CreateTopLevel("Tavrel", QPoint(10, 10), QPoint(400, 740))) return false;
        if (!QTest::qWaitFor([&] { return window() != nullptr; }, kSettleLimitMs)) return false;
        // Held from now on: windows the program opens later (hosted pages) are not this one.
        m_window = window();
        return QTest::qWaitForWindowExposed(window(), kSettleLimitMs);
    }
    void close()
    {
        m_host.reset();
        m_window.clear();
        m_onHome = false;
    }

    /// Opens the program, once, on the signed-in home page, with the start-up's gift offer
    /// (made once `offerChecked` holds) taken out of the way. True when it got there.
    bool openOnHome(const std::function<bool()>& offerChecked)
    {
        if (m_onHome) return true;
        if (!open()) return false;
        if (!waitForText(QStringLiteral("连接"))) {
            qWarning() << "no home page:" << allTexts();
            return false;
        }
        if (!QTest::qWaitFor(offerChecked, kSettleLimitMs) || !takeGiftIfOffered()) return false;
        m_onHome = true;
        return true;
    }

    QQuickWindow* window() const
    {
        if (m_window) return m_window;
        const auto windows = QGuiApplication::topLevelWindows();
        for (QWindow* w : windows)
            if (auto* q = qobject_cast<QQuickWindow*>(w)) return q;
        return nullptr;
    }
    QQuickItem* root() const { return window() ? window()->contentItem() : nullptr; }

    /// Whether the item and all its parents are shown.
    static bool shown(const QQuickItem* item)
    {
        for (const QQuickItem* i = item; i; i = i->parentItem())
            if (!i->isVisible() || i->opacity() <= 0.01) return false;
        return true;
    }

    /// Whether the item has finished fading in (pages ignore input while their transition runs).
    static bool opaque(const QQuickItem* item)
    {
        for (const QQuickItem* i = item; i; i = i->parentItem())
            if (i->opacity() < 0.99) return false;
        return true;
    }

    /// The shown items whose text (or label, title, tooltip) is `text`, or contains it when `partial`.
    QList<QQuickItem*> itemsWithText(const QString& text, bool partial = false) const
    {
        return findItems(root(), [&](QQuickItem* item) {
            for (const char* name : {"text", "label", "title", "tooltip"}) {
                const QVariant v = item->property(name);
                if (v.typeId() != QMetaType::QString) continue;
                const QString s = v.toString();
                if (partial ? s.contains(text) : s == text) return shown(item);
            }
            return false;
        });
    }

    /// Every shown text, for failure messages.
    QString allTexts() const
    {
        QStringList out;
        const auto texts = findItems(root(), [](QQuickItem* i) {
            const QVariant v = i->property("text");
            return v.typeId() == QMetaType::QString && !v.toString().isEmpty() && shown(i);
        });
        for (QQuickItem* i : texts) out << i->property("text").toString();
        return out.join(" | ");
    }

    bool waitForText(const QString& text, int timeoutMs = kSettleLimitMs, bool partial = false) const
    {
        return QTest::qWaitFor([&] { return !itemsWithText(text, partial).isEmpty(); }, timeoutMs);
    }
    bool waitForNoText(const QString& text, int timeoutMs = kSettleLimitMs) const
    {
        return QTest::qWaitFor([&] { return itemsWithText(text).isEmpty(); }, timeoutMs);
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

    /// The shown toast cards' texts, fading in or out included.
    QStringList toastTexts() const
    {
        QStringList out;
        const QQuickItem* layer = findItem(root(), [](QQuickItem* i) {
            return QString::fromLatin1(i->metaObject()->className()).startsWith("ToastOverlay");
        });
        if (!layer) return out;
        for (QQuickItem* card : layer->childItems()) {
            if (card->inherits("QQuickRepeater") || !card->isVisible()) continue;
            const auto texts = findItems(card, [](QQuickItem* i) {
                return i->inherits("QQuickText") && !i->property("text").toString().isEmpty();
            });
            for (QQuickItem* t : texts) out << t->property("text").toString();
        }
        return out;
    }

    /// Whether a toast is on screen, fading in or out included (it hides what lies beneath it
    /// from the eye, though not from a click).
    bool toastShown() const
    {
        return findItem(root(),
                        [](QQuickItem* i) {
                            if (!QString::fromLatin1(i->metaObject()->className()).startsWith("ToastOverlay"))
                                return false;
                            const auto cards = i->childItems();
                            return std::any_of(cards.begin(), cards.end(), [](QQuickItem* card) {
                                return !card->inherits("QQuickRepeater") && card->isVisible();
                            });
                        })
            != nullptr;
    }

    /// The start-up offers a new user the free-membership gift: when the offer shows within
    /// `waitMs` (the limit of an answer that may not come: a busy machine may need most of it),
    /// takes it and waits until the offer and the toast that follows have gone, so that nothing
    /// lies over the page. False when a step of that failed.
    bool takeGiftIfOffered(int waitMs = 20000)
    {
        if (!waitForText(QStringLiteral("立即领取"), waitMs)) return true;
        return click(QStringLiteral("立即领取")) && waitForNoText(QStringLiteral("立即领取"))
            && QTest::qWaitFor([&] { return !toastShown(); }, kSettleLimitMs);
    }

    /// Whether a page transition runs (the page stack ignores input meanwhile).
    bool pagesMoving() const
    {
        return findItem(root(),
                        [](QQuickItem* i) { return i->inherits("QQuickStackView") && i->property("busy").toBool(); })
            != nullptr;
    }

    /// Face A: opens the tools hub's card `title` as a user does. Scrolls the hub until the card
    /// lies wholly in its view (the last cards sit below the fold, where the bottom bar would take
    /// the click), then clicks it. False when there is no such card or the click cannot be made.
    bool openHubCard(const QString& title)
    {
        if (!QTest::qWaitFor([&] { return !pagesMoving(); }, kSettleLimitMs)) return false;
        const QString name = QStringLiteral("toolCard_") + title;
        QQuickItem* card = findNamed(root(), name);
        QQuickItem* hub = findNamed(root(), QStringLiteral("toolsHubScroll"));
        if (!card || !hub) return false;
        const qreal cardBottom =
            card->mapToItem(hub->property("contentItem").value<QQuickItem*>(), QPointF(0, card->height())).y();
        const qreal maxY = std::max(0.0, hub->property("contentHeight").toReal() - hub->height());
        const qreal wanted = std::clamp(cardBottom + 16 - hub->height(), 0.0, maxY);
        if (hub->property("contentY").toReal() < wanted) hub->setProperty("contentY", wanted);
        return clickNamed(name);
    }

    /// Clicks the centre of the first shown item with `text` (of several, the first one nothing
    /// covers), once it has come to rest inside the window with nothing over it.
    bool click(const QString& text, bool partial = false)
    {
        return clickFirst([&] { return itemsWithText(text, partial); }, text);
    }

    /// Clicks the shown item with `text` as click() does, twice in quick succession, as an impatient
    /// user's double click: the second click lands where the first one did, whatever the first
    /// one started.
    bool doubleClick(const QString& text)
    {
        return clickFirst([&] { return itemsWithText(text); }, text, {}, 2);
    }

    /// Clicks the shown item named `objectName` as clickNamed() does, twice in quick succession,
    /// as doubleClick() does.
    bool doubleClickNamed(const QString& objectName)
    {
        return clickFirst(
            [&] { return findItems(root(), [&](QQuickItem* i) { return i->objectName() == objectName && shown(i); }); },
            objectName, {}, 2);
    }

    /// Clicks the window at `at` (window coordinates), as the clicks above do: a press, 50 ms,
    /// the release. For the later clicks of a gesture that lands where the first one did.
    void clickAt(QPoint at)
    {
        sendStampedMouse(window(), at, true);
        QTest::qWait(50);
        sendStampedMouse(window(), at, false);
    }

    /// The middle of `item`, in window coordinates.
    static QPoint middleOf(const QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    /// Clicks the last shown item with `text`: the one drawn on top, such as a dialog's button
    /// that repeats a label of the page under it.
    bool clickTopmost(const QString& text)
    {
        return clickFirst(
            [&] {
                auto items = itemsWithText(text);
                std::reverse(items.begin(), items.end());
                return items;
            },
            text);
    }

    /// Clicks the shown item named `objectName` (buttons that show an icon only). `pressing`, when
    /// given, runs just before the press (what the click starts may run inside the release).
    bool clickNamed(const QString& objectName, const std::function<void()>& pressing = {})
    {
        return clickFirst(
            [&] { return findItems(root(), [&](QQuickItem* i) { return i->objectName() == objectName && shown(i); }); },
            objectName, pressing);
    }

    /// Clicks the shown field named `field` and types `text` (plain ASCII) into it.
    bool typeInto(const QString& field, const char* text)
    {
        if (!clickNamed(field)) return false;
        for (const char* c = text; *c; ++c) QTest::keyClick(window(), *c);
        return true;
    }

    /// Scrolls the page that holds the shown item named `objectName` until the item lies wholly
    /// inside the page's view, as a user's wheel would (how far a page reaches depends on the
    /// machine: one with many network interfaces lists them all above what follows).
    bool scrollIntoView(const QString& objectName)
    {
        // The page may still be laying out (its height grows as its lists fill) or building its
        // rows anew: find the item and scroll again after each pass of the event loop until its
        // middle is inside the view and the window.
        return waitFor([&] {
            const auto found =
                findItems(root(), [&](QQuickItem* i) { return i->objectName() == objectName && shown(i); });
            return !found.isEmpty() && nudgeIntoView(found.first());
        });
    }

    /// Scrolls the Flickable that holds `item` (if any) once, so the item lies inside its view
    /// with a margin, as a user's wheel would; whether its middle is now inside the view and
    /// the window.
    static bool nudgeIntoView(QQuickItem* item)
    {
        const QPointF centre(item->width() / 2, item->height() / 2);
        const auto middleInWindow = [&] {
            const QPointF inWindow = item->mapToScene(centre);
            return item->window() && inWindow.y() >= 0 && inWindow.y() <= item->window()->height();
        };
        QQuickItem* view = item->parentItem();
        while (view && !view->inherits("QQuickFlickable")) view = view->parentItem();
        if (!view) return middleInWindow();
        auto* content = view->property("contentItem").value<QQuickItem*>();
        if (!content) return false;
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal bottom = top + item->height();
        const qreal y = view->property("contentY").toReal();
        const qreal maxY = std::max(0.0, view->property("contentHeight").toReal() - view->height());
        qreal wanted = y;
        if (bottom + 16 > y + view->height()) wanted = bottom + 16 - view->height();
        if (top - 16 < wanted) wanted = top - 16;
        view->setProperty("contentY", std::clamp(wanted, 0.0, maxY));
        const QPointF middle = item->mapToItem(view, centre);
        return middle.y() >= 0 && middle.y() <= view->height() && middleInWindow();
    }

    /// Runs `script` in the program's QML, in the scope of the running face's root (so the
    /// application's singletons, `Navigator` among them, are in reach): routes that no screen
    /// links to are opened so.
    bool runScript(const QString& script) { return evaluate(script).has_value(); }

    /// Runs `script` as runScript does and gives its value; nothing when it failed.
    std::optional<QVariant> evaluate(const QString& script)
    {
        QQuickItem* scope = findItem(root(), [](QQuickItem* i) {
            const QString type = QString::fromLatin1(i->metaObject()->className());
            return qmlContext(i) && (type.startsWith("App_QMLTYPE") || type.startsWith("AppA_QMLTYPE"));
        });
        if (!scope) return std::nullopt;
        QQmlExpression expression(qmlContext(scope), scope, script);
        const QVariant value = expression.evaluate();
        if (expression.hasError()) {
            qWarning() << expression.error();
            return std::nullopt;
        }
        return value;
    }

    /// The file `name` anywhere under `folder` (the program's data folder is found, not assumed).
    static QString findFile(const QString& folder, const QString& name)
    {
        QDirIterator it(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }

    /// From the main screen, by the user's road: the drawer, its header (my account), the gear
    /// (settings), then the settings row `row` ("修改密码", "账号安全", ...).
    bool openSettingsRow(const QString& row)
    {
        const auto step = [&](bool done, const char* what) {
            if (!done) qWarning() << "on the way to" << row << what << "failed; the window shows:" << allTexts();
            return done;
        };
        return step(click(QStringLiteral("菜单")) && waitForText(QStringLiteral("退出登录")), "the drawer")
            && step(clickNamed(QStringLiteral("drawer-header-logo")) && waitForText(QStringLiteral("我的账户")),
                    "my account")
            && step(clickNamed(QStringLiteral("my-account-settings")) && waitForText(row), "the settings")
            && step(click(row), "the row");
    }

private:
    bool clickFirst(const std::function<QList<QQuickItem*>()>& find, const QString& what,
                    const std::function<void()>& pressing = {}, int clicks = 1)
    {
        QPointer<QQuickItem> item;
        QPointF centre, last(-1e9, -1e9);
        QElapsedTimer restingFor;
        QString waitingFor;
        // What kept the item from resting, for the failure message.
        int checks = 0, moves = 0, transitionChecks = 0, itemSwaps = 0;
        const bool ready = waitFor(
            [&] {
                ++checks;
                // The first one laid out and enabled: a found item may still have no size (its
                // layout has not run yet) or be disabled while its page loads.
                const auto items = find();
                const auto laidOut = [](QQuickItem* i) { return i->width() > 0 && i->height() > 0 && i->isEnabled(); };
                // Of several with the text, the one a user sees on top: a drawer row is chosen
                // over the page's button of the same name that the drawer's dimming covers.
                auto usable = std::find_if(items.begin(), items.end(),
                                           [&](QQuickItem* i) { return laidOut(i) && opaque(i) && reachable(i); });
                if (usable == items.end()) usable = std::find_if(items.begin(), items.end(), laidOut);
                if (usable == items.end()) {
                    item = items.isEmpty() ? nullptr : items.first();
                    waitingFor = items.isEmpty() ? QStringLiteral("shown") : QStringLiteral("laid out and enabled");
                    restingFor.invalidate();
                    return false;
                }
                if (item && item != *usable) ++itemSwaps;
                item = *usable;
                centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
                if (centre != last) ++moves;
                const bool moving = pagesMoving();
                if (moving) ++transitionChecks;
                if (centre != last || moving) restingFor.start();
                last = centre;
                const bool still = restingFor.isValid() && restingFor.elapsed() >= 250;
                const bool inside = QRectF(QPointF(0, 0), window()->size()).contains(centre);
                // Come to rest outside the window (the page grew above it after it was
                // scrolled to): scroll to it again, as a user would, and wait for rest anew.
                if (still && !inside && nudgeIntoView(item)) restingFor.start();
                waitingFor = !still    ? QStringLiteral("at rest")
                    : !inside          ? QStringLiteral("inside the window")
                    : !opaque(item)    ? QStringLiteral("faded in")
                    : toastShown()     ? QStringLiteral("no toast over the page")
                    : !reachable(item) ? QStringLiteral("nothing over it")
                    : joinsLastPress(centre.toPoint())
                    ? QStringLiteral("a gesture of its own (the last click lay there a moment ago)")
                    : QString();
                return waitingFor.isEmpty();
            },
            kSettleLimitMs);
        if (!ready || !item) {
            qWarning() << "not clickable:" << what << "(not" << waitingFor << "in time)" << item << centre << "in"
                       << checks << "checks: moved" << moves << "times, a page transition ran in" << transitionChecks
                       << ", another item of the name was taken" << itemSwaps << "times";
            return false;
        }
        const QPoint at = centre.toPoint();
        QTest::mouseMove(window(), at);
        if (pressing) pressing();
        for (int i = 0; i < clicks; ++i) {
            if (i > 0) QTest::qWait(80);
            sendStampedMouse(window(), at, true);
            QTest::qWait(50);
            sendStampedMouse(window(), at, false);
        }
        return true;
    }

    std::unique_ptr<tavrel::host::VespralWindow> m_host;
    QPointer<QQuickWindow> m_window;
    bool m_onHome = false;
};

} // namespace tavrel::test
