// One gesture, one effect, on every modal surface of the real program: every dialog, sheet,
// pop-up and drawer it can show, listed from the code, opened in the real window over the page
// that holds it. Each of its buttons and its barrier gets a double and a triple click; whatever
// the first click does (closes the surface, opens a page, sends a request), the rest of the
// gesture reaches nothing beneath the surface, opens no second page and sends no second request.
//
// What lies beneath is stood for by a probe over the whole page that counts the presses reaching
// it: while the surface is up the window's overlay covers it, so any press it counts is one that
// went through to the page. The surfaces are listed twice over: from the sources (every QML file
// that declares one of the modal primitive's forms, or a component made of one) and from the
// window (every popup alive on each route's page); a file the sources list that no route showed
// fails the test, so a new surface is covered without editing it. Then the forms that send a
// request get a triple click each while the stand-in fails it at once.
#include <QDirIterator>
#include <QMouseEvent>
#include <QQmlContext>
#include <QRegularExpression>
#include <QTest>

#include <map>
#include <set>

#include "tests/support/program_suite.h"

using tavrel::test::kSettleLimitMs;
using tavrel::test::ProgramWindow;

namespace {

// Counts the presses that reach the page beneath every popup.
class PressProbe : public QQuickItem {
public:
    explicit PressProbe(QQuickItem* over) : QQuickItem(over)
    {
        setAcceptedMouseButtons(Qt::AllButtons);
        setZ(1e6);
        setSize(over->size());
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

// The modal primitive's forms, and every component whose root is one of them (transitively):
// the file names that declare a surface, from the sources.
std::set<QString> surfaceFilesFromCode(const QString& appFolder)
{
    std::map<QString, QString> rootType; // component -> its root object's type
    std::map<QString, QString> text;
    QDirIterator it(appFolder, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    static const QRegularExpression root(QStringLiteral(R"(^([A-Z][\w.]*)\s*\{)"), QRegularExpression::MultilineOption);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString name = QFileInfo(path).completeBaseName();
        text[name] = QString::fromUtf8(file.readAll());
        const auto m = root.match(text[name]);
        if (m.hasMatch()) rootType[name] = m.captured(1);
    }
    std::set<QString> modal = {QStringLiteral("WindowLayer"), QStringLiteral("ModalDrawer"),
                               QStringLiteral("ModalMenu")};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, type] : rootType)
            if (modal.contains(type) && modal.insert(name).second) grew = true;
    }
    // A file that declares a surface inside it, or is one that is not only a building block.
    std::set<QString> files;
    for (const auto& [name, body] : text) {
        if (name == u"WindowLayer" || name == u"ModalDrawer" || name == u"ModalMenu") continue;
        for (const QString& type : modal) {
            const QRegularExpression declared(QStringLiteral(R"((^|\n)\s+%1\s*\{)").arg(type));
            if (body.contains(declared)) files.insert(name);
        }
    }
    return files;
}

// The declaring files of a popup: its own component's, then those it is declared in, outwards.
QStringList filesOf(QObject* popup)
{
    QStringList files;
    for (QObject* o = popup; o; o = o->parent()) {
        const QQmlContext* context = qmlContext(o);
        if (!context) continue;
        const QString file = context->baseUrl().fileName().section(u'.', 0, 0);
        if (!file.isEmpty() && !files.contains(file)) files << file;
    }
    return files;
}

// Surfaces the sources list that this sweep of face B's pages cannot show, each with the test
// that drives it: face A's tool pages, and what only a state of the program builds.
const std::map<QString, const char*> kShownElsewhere = {
    {QStringLiteral("ToolPageFrame"), "face A (tst_tool_pages_e2e)"},
    {QStringLiteral("HttpTestScreen"), "face A (tst_tool_pages_e2e)"},
    {QStringLiteral("DnsTestScreen"), "face A (tst_tool_pages_e2e)"},
    {QStringLiteral("PingTestScreen"), "face A (tst_tool_pages_e2e)"},
    {QStringLiteral("PortScanScreen"), "face A (tst_tool_pages_e2e)"},
    {QStringLiteral("WhoisScreen"), "face A (tst_tool_pages_e2e)"},
    {QStringLiteral("NoNetworkOverlay"), "a start without a usable network (tst_connectivity_gate)"},
    {QStringLiteral("BindAccountSheetPanel"), "built when the bind sheet opens (tst_account_binding)"},
    {QStringLiteral("ConnectionDetailPage"), "the sample screens' connection (tst_sample_server_list)"},
    {QStringLiteral("SpeedTestHistoryScreen"), "the speed test's records (tst_speed_test_e2e)"},
    {QStringLiteral("WindowsDnsSettingsPage"), "the Windows DNS page (tst_desktop_dns_page)"},
};

// Controls whose one effect opens a hosted web page (Chromium, far too slow for a sweep under
// the sanitizers); the hosted-page suites click them.
const QStringList kHostedPages = {QStringLiteral("在线客服"), QStringLiteral("邀请绑定"), QStringLiteral("立即邀请"),
                                  QStringLiteral("查看详情")};

QString textsOf(QQuickItem* item)
{
    QStringList texts;
    tavrel::test::findItems(item, [&](QQuickItem* i) {
        const QVariant t = i->property("text");
        if (t.typeId() == QMetaType::QString && !t.toString().isEmpty()) texts << t.toString();
        return false;
    });
    return texts.join(u' ');
}

} // namespace

class TestModalSweep : public tavrel::test::ProgramSuite {
    Q_OBJECT

    // Every object of the window: the items of its scene and what each holds (the QML objects
    // are no children of the window's own).
    QList<QObject*> allObjects() const
    {
        QSet<QObject*> seen;
        QList<QObject*> out;
        tavrel::test::findItems(root(), [&](QQuickItem* i) {
            if (!seen.contains(i)) {
                seen.insert(i);
                out << i;
            }
            for (QObject* o : i->findChildren<QObject*>())
                if (!seen.contains(o)) {
                    seen.insert(o);
                    out << o;
                }
            return false;
        });
        return out;
    }

    QList<QObject*> popups() const
    {
        QList<QObject*> out;
        // The primitive's popups: each holds the shield (tooltips and a combo box's list do not).
        for (QObject* o : allObjects())
            if (o->inherits("QQuickPopup"))
                for (QObject* c : o->findChildren<QObject*>())
                    if (c->inherits("tavrel::widgets::DialogClickShield")) {
                        out << o;
                        break;
                    }
        return out;
    }
    bool anyOpen() const
    {
        for (QObject* p : popups())
            if (p->property("visible").toBool()) return true;
        return false;
    }
    // Opens `surface` as the program would: a host that builds its dialog while `showing` is
    // told so (its dialog is built with it), the brand dialogs' host is asked a question, any
    // other surface opens.
    void openSurface(QObject* surface)
    {
        for (QObject* o = surface->parent(); o; o = o->parent()) {
            const int index = o->metaObject()->indexOfProperty("showing");
            if (index >= 0 && o->metaObject()->property(index).isWritable()) {
                o->setProperty("showing", true);
                m_shownHosts << o;
                return;
            }
        }
        if (filesOf(surface).contains(QStringLiteral("BrandDialogHost"))) {
            m_program.runScript(
                QStringLiteral("BrandDialogs.confirm('核对', '一次手势一个效果', '确定', '取消', function() {})"));
            return;
        }
        QMetaObject::invokeMethod(surface, "open");
    }
    QList<QPointer<QObject>> m_shownHosts;

    void closeAll()
    {
        for (const QPointer<QObject>& host : std::as_const(m_shownHosts))
            if (host) host->setProperty("showing", false);
        m_shownHosts.clear();
        for (QObject* p : popups())
            if (p->property("visible").toBool()) QMetaObject::invokeMethod(p, "close");
        m_program.runScript(QStringLiteral("BrandDialogs.current.id !== undefined && BrandDialogs.answer("
                                           "BrandDialogs.current.id, undefined)"));
    }
    QString location()
    {
        return m_program.evaluate(QStringLiteral("Navigator.location")).value_or(QVariant()).toString();
    }
    int pages() { return m_program.evaluate(QStringLiteral("Navigator.router.pages().length")).value_or(0).toInt(); }
    bool settled() const { return !m_program.pagesMoving(); }

    // Back on `path`'s page alone, nothing over it.
    bool onRoute(const QString& path)
    {
        closeAll();
        if (location() != path || pages() != 1) m_program.runScript(QStringLiteral("Navigator.go('%1')").arg(path));
        return QTest::qWaitFor([&] { return location() == path && pages() == 1 && settled() && !anyOpen(); },
                               kSettleLimitMs);
    }

    // The controls of an open surface: its buttons and whatever takes a tap, then its barrier.
    static QList<QQuickItem*> controlsOf(QObject* popup)
    {
        QList<QQuickItem*> out;
        auto* content = popup->property("contentItem").value<QQuickItem*>();
        const auto tappable = [](QQuickItem* i) {
            if (!ProgramWindow::shown(i) || !i->isEnabled() || i->width() < 2 || i->height() < 2) return false;
            if (i->inherits("QQuickAbstractButton")) return true;
            // A card's own catcher too: a click on it must stay on the card.
            if (i->inherits("QQuickMouseArea") && i->objectName() != u"modalBarrier") return true;
            for (QObject* c : i->children())
                if (c->inherits("QQuickTapHandler")) return true;
            return false;
        };
        if (content)
            tavrel::test::findItems(content, [&](QQuickItem* i) {
                // A button's own parts are the button.
                for (QQuickItem* p = i->parentItem(); p && p != content; p = p->parentItem())
                    if (out.contains(p)) return false;
                if (tappable(i)) out << i;
                return false;
            });
        // The barrier, under whatever the surface shows.
        if (content) {
            auto* barrier =
                tavrel::test::findItem(content, [](QQuickItem* i) { return i->objectName() == u"modalBarrier"; });
            if (barrier) out << barrier;
        }
        return out;
    }

    // A point of `control` that nothing of its surface covers: its middle, or for the barrier a
    // corner of the window.
    static QPoint pointOf(QQuickItem* control)
    {
        if (control->objectName() == u"modalBarrier") return QPoint(6, 6);
        return ProgramWindow::middleOf(control);
    }

    std::map<std::string, int> requestCounts()
    {
        std::map<std::string, int> counts;
        // What an action sends; the loads a page repeats on its own (GET, and the line reads the
        // server pages' probes post) are not the gesture's.
        static const std::set<std::string> reads = {"/api/node_list"};
        for (const auto& entry : m_backend.log())
            if (entry.value("server", "") == "api" && entry.value("method", "") != "GET"
                && !reads.contains(entry.value("path", "")))
                ++counts[entry.value("path", "")];
        return counts;
    }

private slots:
    void initTestCase()
    {
        TAVREL_SKIP_WITHOUT_HELPER();
        QVERIFY(!startSignedIn().isEmpty());
        QVERIFY(openProgram());
    }

    void cleanupTestCase() { endProgram(); }

    void everySurfaceKeepsItsGestureToItself()
    {
        const std::set<QString> fromCode = surfaceFilesFromCode(QStringLiteral(TAVREL_SOURCE_DIR "/app"));
        QVERIFY(!fromCode.empty());
        // The routes of face B a signed-in user reaches; the hosted page of a campaign and the
        // sign-in pages (which a signed-in user never sees) aside.
        const QStringList routes = {"/",
                                    "/settings",
                                    "/my-account",
                                    "/account-security",
                                    "/smart-notifications",
                                    "/analytics",
                                    "/speed-test",
                                    "/server-list",
                                    "/vip",
                                    "/feedback",
                                    "/change-password",
                                    "/order-list",
                                    "/trial",
                                    "/security",
                                    "/ai-optimization"};
        auto* probe = new PressProbe(root());
        std::set<QString> seen;
        QStringList failures;
        int gestures = 0;
        for (const QString& route : routes) {
            QVERIFY2(onRoute(route), qPrintable(route));
            // Each surface of the page by its declaring files, found again after each reload.
            QStringList keys;
            for (QObject* p : popups()) keys << filesOf(p).join(u'/');
            keys.removeDuplicates();
            for (const QString& key : std::as_const(keys)) {
                for (const QString& f : key.split(u'/')) seen.insert(f);
                const auto find = [&]() -> QObject* {
                    for (QObject* p : popups())
                        if (filesOf(p).join(u'/') == key) return p;
                    return nullptr;
                };
                for (int clicks : {2, 3}) {
                    for (int index = 0;; ++index) {
                        if (!onRoute(route)) {
                            failures << route + ": the page did not come back";
                            break;
                        }
                        QObject* surface = find();
                        if (!surface) break;
                        openSurface(surface);
                        if (!QTest::qWaitFor([&] { return surface->property("opened").toBool(); }, kSettleLimitMs)) {
                            failures << key + ": did not open";
                            break;
                        }
                        const QList<QQuickItem*> controls = controlsOf(surface);
                        if (index >= controls.size()) break;
                        QQuickItem* control = controls[index];
                        // A button's catcher shows no text itself: its button's texts name it.
                        const QString label = textsOf(control).isEmpty() && control->parentItem()
                            ? textsOf(control->parentItem())
                            : textsOf(control);
                        if (std::any_of(kHostedPages.begin(), kHostedPages.end(),
                                        [&](const QString& t) { return label.contains(t); }))
                            continue;
                        const QString name = key + " › "
                            + (control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                                               : control->objectName())
                            + " " + label + " ×" + QString::number(clicks);
                        const QPoint at = pointOf(control);
                        const int pagesBefore = pages();
                        const auto requestsBefore = requestCounts();
                        probe->setSize(root()->size());
                        probe->presses = 0;
                        for (int i = 0; i < clicks; ++i) {
                            QTest::mousePress(window(), Qt::LeftButton, {}, at);
                            QTest::mouseRelease(window(), Qt::LeftButton, {}, at);
                        }
                        ++gestures;
                        QTest::qWaitFor([&] { return settled(); }, kSettleLimitMs);
                        if (probe->presses > 0)
                            failures << name + ": " + QString::number(probe->presses) + " press(es) reached the page";
                        if (pages() > pagesBefore + 1)
                            failures << name + ": opened " + QString::number(pages() - pagesBefore) + " pages";
                        for (const auto& [path, n] : requestCounts()) {
                            const auto before = requestsBefore.find(path);
                            const int sent = n - (before == requestsBefore.end() ? 0 : before->second);
                            if (sent > 1)
                                failures << name + ": " + QString::fromStdString(path) + " sent "
                                        + QString::number(sent) + " times";
                        }
                    }
                }
            }
        }
        delete probe;
        qInfo() << gestures << "gestures on" << seen.size() << "files";
        QStringList unseen;
        for (const QString& file : fromCode)
            if (!seen.contains(file) && !kShownElsewhere.contains(file)) unseen << file;
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        QVERIFY2(unseen.isEmpty(), qPrintable("surfaces no route showed: " + unseen.join(", ")));
    }

    // The forms that send a request, each triple clicked while the stand-in fails the request at
    // once: one request per gesture, however soon the failure came back. The whole gesture is
    // stretched over a minute, so the failure is in before the next click on any machine.
    void requestButtonsSendOncePerGesture()
    {
        struct Form {
            const char* route;
            const char* controller;
            QVariantMap fields;
            const char* button;
            const char* path;
            const char* busy;
        };
        const QList<Form> signedIn = {
            {"/change-password",
             "tavrel::auth::ChangePasswordPageController",
             {{"currentPassword", "123456ab"}, {"newPassword", "abcdef12"}, {"confirmation", "abcdef12"}},
             "changeSubmitButton",
             "/api/reset_pwd",
             "busy"},
        };
        const QList<Form> signedOut = {
            {"/auth",
             "tavrel::auth::AuthPageController",
             {{"account", "13800138000"}, {"password", "123456"}},
             "loginButton",
             "/api/login_pwd",
             "signingIn"},
            {"/register",
             "tavrel::auth::RegisterPageController",
             {{"account", "13800138123"}, {"code", "2468"}, {"password", "abcdef12"}, {"confirmation", "abcdef12"}},
             "registerButton",
             "/api/register_code",
             "registering"},
        };
        tavrel::test::DoubleClickInterval oneGesture(60000);
        const auto tripleClick = [&](const Form& form) {
            QVERIFY2(onRoute(QString::fromLatin1(form.route)), form.route);
            QObject* controller = nullptr;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    for (QObject* o : allObjects())
                        if (o->inherits(form.controller)) controller = o;
                    return controller && named(QString::fromLatin1(form.button));
                },
                kSettleLimitMs));
            for (auto it = form.fields.begin(); it != form.fields.end(); ++it)
                controller->setProperty(it.key().toLatin1(), it.value());
            m_backend.failNext({{"path", form.path},
                                {"status", 200},
                                {"times", 3},
                                {"body", {{"errCode", 1001}, {"msg", "稍后再试"}}}});
            const int before = m_backend.count(form.path);
            const QPoint at = ProgramWindow::middleOf(named(QString::fromLatin1(form.button)));
            for (int i = 0; i < 3; ++i) {
                m_program.clickAt(at);
                // The failure is back before the next click of the gesture.
                QVERIFY(QTest::qWaitFor(
                    [&] { return m_backend.count(form.path) > before && !controller->property(form.busy).toBool(); },
                    kSettleLimitMs));
            }
            QCOMPARE(m_backend.count(form.path), before + 1);
            m_backend.control(QStringLiteral("/control/reset"));
        };
        for (const Form& form : signedIn) tripleClick(form);
        // Signed out by the user's road: the drawer's 退出登录, confirmed.
        QVERIFY(onRoute(QStringLiteral("/")));
        QVERIFY(click(QStringLiteral("菜单")));
        QVERIFY(waitForText(QStringLiteral("退出登录")));
        QVERIFY(click(QStringLiteral("退出登录")));
        QVERIFY(waitForText(QStringLiteral("确认退出")));
        QVERIFY(m_program.clickTopmost(QStringLiteral("确认退出")));
        QVERIFY(QTest::qWaitFor([&] { return location() == u"/auth"; }, kSettleLimitMs));
        for (const Form& form : signedOut) tripleClick(form);
    }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestModalSweep>(argc, argv);
}
#include "tst_modal_sweep_e2e.moc"
