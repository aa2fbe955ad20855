// One gesture, one effect, on every modal surface of the real program: every dialog, sheet,
// pop-up and drawer it can show, listed from the code, opened in the real window over the page
// that holds it. Each of its buttons and its barrier gets a double and a triple click; whatever
// the first click does (closes the surface, opens a page, sends a request), the rest of the
// gesture reaches nothing beneath the surface, opens no second page and sends no second request.
// The barrier of each lies over the whole window, the bars of a face's shell included. Once
// for each surface, after each way out (each of its controls, and Esc), the user's next click
// reaches the page beneath, and Esc leaves that page as it was. A click on a surface's own areas
// that take no input (its texts, fills and icons, found from its items) keeps it up and reaches
// nothing beneath.
//
// What lies beneath is stood for by a probe over the whole page that counts the presses reaching
// it: while the surface is up the window's overlay covers it, so any press it counts is one that
// went through to the page. The surfaces are listed twice over: from the sources (every QML file
// that declares one of the modal primitive's forms, or a component made of one) and from the
// window (every popup alive on each route's page); a file the sources list that no route showed
// fails the test, so a new surface is covered without editing it. Then the controls that send a
// request get a triple click each while the stand-in fails it at once.
//
// The same executable sweeps each face of the program in a run of its own (the program keeps
// one face for the life of a process): face B over its routes, and, with TAVREL_FACE=A, face A
// over the routes its router lists, the shell's tabs and the pages its hub's cards push. Each run
// writes the surface files it showed to the file TAVREL_SWEEP_SEEN names; a face B run given
// that file counts the face A run's among its own. ctest runs face A first, as a fixture.
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <map>
#include <optional>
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

// The names of the QML files under `folder`.
std::set<QString> qmlNamesUnder(const QString& folder)
{
    std::set<QString> names;
    QDirIterator it(folder, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) names.insert(QFileInfo(it.next()).completeBaseName());
    return names;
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

// Surfaces the sources list that only a state of the program builds, each with the test that
// drives it.
const std::map<QString, const char*> kShownElsewhere = {
    {QStringLiteral("NoNetworkOverlay"), "a start without a usable network (tst_connectivity_gate)"},
    {QStringLiteral("BindAccountSheetPanel"), "built when the bind sheet opens (tst_account_binding)"},
    {QStringLiteral("ConnectionDetailPage"), "the sample screens' connection (tst_sample_server_list)"},
    {QStringLiteral("SpeedTestHistoryScreen"), "the speed test's records (tst_speed_test_e2e)"},
    {QStringLiteral("WindowsDnsSettingsPage"), "the Windows DNS page (tst_desktop_dns_page)"},
};

// Face B's surfaces that must be answered, by a file that declares them: Esc leaves them up on
// purpose. Any other that Esc leaves up fails the sweep.
const std::map<QString, const char*> kAnsweredOnly = {
    // A wait ends with the work it waits for, never by a key; the keys go nowhere meanwhile.
    {QStringLiteral("LoadingHUDLayer"), "the waiting card lasts as long as its work"},
    // The barrier lasts as long as the session's ending, which no key calls off.
    {QStringLiteral("SessionEndBarrierLayer"), "the session end's barrier lasts as long as the ending"},
};
// Face B's surfaces the sweep still opens by force, with why: Esc on them tells nothing.
const std::map<QString, const char*> kOpenedByForce = {
    // It follows the connection's errors; a failed connection is driven by the fault suites.
    {QStringLiteral("DesktopConnectionErrorNotice"), "shown on a connection that fails (tst_fault_injection_e2e)"},
    // Its dialogs follow their controllers' word: a version check that finds one, an order's
    // offer to a guest.
    {QStringLiteral("WindowDialogHost"), "shown on a new version or a guest's order"},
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
    // Runs `text` in the program's QML, as a page of its own module would: the window's root
    // component where it has one (face B), else any item of the module (face A's shell).
    std::optional<QVariant> script(const QString& text)
    {
        QQuickItem* scope = tavrel::test::findItem(root(), [](QQuickItem* i) {
            return qmlContext(i) && QString::fromLatin1(i->metaObject()->className()).startsWith("App_QMLTYPE");
        });
        if (!scope)
            scope = tavrel::test::findItem(root(), [](QQuickItem* i) {
                const QQmlContext* context = qmlContext(i);
                return context && context->baseUrl().toString().contains(u"/Tavrel/App/");
            });
        if (!scope) return std::nullopt;
        QQmlExpression expression(qmlContext(scope), scope, text);
        const QVariant value = expression.evaluate();
        if (expression.hasError()) {
            qWarning() << expression.error();
            return std::nullopt;
        }
        return value;
    }
    // Runs `text` in the QML context `surface` was declared in, where the ids of its host resolve.
    static bool askIn(QObject* surface, const QString& text)
    {
        QQmlContext* context = qmlContext(surface);
        if (!context) return false;
        QQmlExpression expression(context, surface, text);
        expression.evaluate();
        if (!expression.hasError()) return true;
        qWarning() << expression.error();
        return false;
    }
    // The controller that decides whether `surface` shows: its own, else its page's.
    static QObject* controllerOf(QObject* surface)
    {
        if (auto* controller = surface->property("controller").value<QObject*>()) return controller;
        const QQmlContext* context = qmlContext(surface);
        return context ? context->objectForName(QStringLiteral("controller")) : nullptr;
    }
    static bool writable(QObject* o, const char* property)
    {
        const int index = o ? o->metaObject()->indexOfProperty(property) : -1;
        return index >= 0 && o->metaObject()->property(index).isWritable();
    }

    // Opens `surface` the way its host's page does when the user asks for it, through the state
    // or the call the page uses: a surface forced open with nothing asked has buttons, a barrier
    // and an Esc that change nothing, so nothing of its ways out would be tested. Only a layer
    // the program itself opens with open() is opened so.
    void openSurface(QObject* surface)
    {
        if (m_faceA) return openFaceASurface(surface);
        // A sheet, or a dialog item, that holds whether its layer shows: the layer's own owner,
        // never an outer sheet the layer happens to lie in.
        if (QObject* owner = surface->property("owner").value<QObject*>(); writable(owner, "opened")) {
            owner->setProperty("opened", true);
            m_askedOwners << owner;
            return;
        }
        // A layer that shows the page a sheet opened: the sheet's "查看详情" names the page.
        for (QObject* o = surface->parent(); o; o = o->parent())
            if (o->metaObject()->indexOfProperty("pageOpen") >= 0 && writable(o, "detailsUrl")) {
                o->setProperty("detailsTitle", QStringLiteral("公告详情"));
                o->setProperty("detailsUrl", m_backend.apiBaseUrls().value(0) + QStringLiteral("/notice"));
                m_askedOwners << o;
                return;
            }
        // A host that builds its dialog while `showing` is told so (its dialog is built with it).
        for (QObject* o = surface->parent(); o; o = o->parent())
            if (writable(o, "showing")) {
                o->setProperty("showing", true);
                m_shownHosts << o;
                return;
            }
        if (QObject* controller = controllerOf(surface)) {
            // A tool page's question shows while its controller asks: it asks its one question,
            // whether to clear the tool's history.
            if (controller->metaObject()->indexOfMethod("clearHistory()") >= 0) {
                QMetaObject::invokeMethod(controller, "clearHistory");
                return;
            }
            // A page whose controller shows its dialogs on one layer: its app bar's "更多".
            if (controller->metaObject()->indexOfMethod("headerAction(QString)") >= 0) {
                QMetaObject::invokeMethod(controller, "headerAction", Q_ARG(QString, QStringLiteral("menu")));
                return;
            }
        }
        if (filesOf(surface).contains(QStringLiteral("BrandDialogHost"))) {
            script(QStringLiteral("BrandDialogs.confirm('核对', '一次手势一个效果', '确定', '取消', function() {})"));
            return;
        }
        // The window's waiting card, as a page that loads shows it.
        if (filesOf(surface).contains(QStringLiteral("LoadingHUDLayer"))) {
            askIn(surface, QStringLiteral("LoadingHUD.show('正在加载数据...')"));
            return;
        }
        QMetaObject::invokeMethod(surface, "open");
    }
    // Face A's surfaces: its tool pages' questions are asked by their controllers, the brand
    // dialogs' host is asked a question, any other surface opens.
    void openFaceASurface(QObject* surface)
    {
        if (auto* controller = surface->property("controller").value<QObject*>();
            controller && controller->metaObject()->indexOfMethod("clearHistory()") >= 0) {
            QMetaObject::invokeMethod(controller, "clearHistory");
            return;
        }
        if (filesOf(surface).contains(QStringLiteral("BrandDialogHost"))) {
            script(QStringLiteral("BrandDialogs.confirm('核对', '一次手势一个效果', '确定', '取消', function() {})"));
            return;
        }
        if (surface->objectName() == u"httpResultSheet" && showHttpResult()) return;
        QMetaObject::invokeMethod(surface, "open");
    }
    // The HTTP tester's result sheet shows a result, as the user sees it: the last exchange the
    // page filed, from its history, or (none filed yet) the answer to a request sent now.
    bool showHttpResult()
    {
        QObject* http = nullptr;
        for (QObject* o : allObjects())
            if (o->inherits("tavrel::tools::HttpTestController")) http = o;
        if (!http) return false;
        QMetaObject::invokeMethod(http, "openHistory");
        const QVariantList history = http->property("history").toList();
        for (int i = 0; i < history.size(); ++i)
            if (history[i].toMap().value(QStringLiteral("hasResult")).toBool()) {
                QMetaObject::invokeMethod(http, "showHistoryEntry", Q_ARG(int, i));
                return true;
            }
        http->setProperty("url", m_backend.tools() + QStringLiteral("/httpbin/get"));
        QMetaObject::invokeMethod(http, "send");
        return true;
    }
    QList<QPointer<QObject>> m_shownHosts;
    QList<QPointer<QObject>> m_askedOwners;

    void closeAll()
    {
        for (const QPointer<QObject>& host : std::as_const(m_shownHosts))
            if (host) host->setProperty("showing", false);
        m_shownHosts.clear();
        for (const QPointer<QObject>& owner : std::as_const(m_askedOwners)) {
            if (!owner) continue;
            if (writable(owner, "opened")) owner->setProperty("opened", false);
            if (writable(owner, "detailsUrl")) owner->setProperty("detailsUrl", QString());
        }
        m_askedOwners.clear();
        for (QObject* p : popups()) {
            QObject* controller = m_faceA ? p->property("controller").value<QObject*>() : controllerOf(p);
            // A question left unanswered goes as a no (it would keep its dialog shown).
            if (controller && !controller->property("question").toMap().isEmpty())
                QMetaObject::invokeMethod(controller, "answerQuestion", Q_ARG(bool, false));
            if (!p->property("visible").toBool()) continue;
            if (m_faceA) {
                QMetaObject::invokeMethod(p, "close");
                continue;
            }
            // What a controller or the waiting card shows goes as they let it go.
            if (controller && controller->metaObject()->indexOfMethod("closeDialog()") >= 0)
                QMetaObject::invokeMethod(controller, "closeDialog");
            if (filesOf(p).contains(QStringLiteral("LoadingHUDLayer"))) askIn(p, QStringLiteral("LoadingHUD.hide()"));
            if (p->property("visible").toBool()) QMetaObject::invokeMethod(p, "close");
        }
        script(QStringLiteral("BrandDialogs.current.id !== undefined && BrandDialogs.answer("
                              "BrandDialogs.current.id, undefined)"));
    }
    QString location() { return script(QStringLiteral("Navigator.location")).value_or(QVariant()).toString(); }
    int pages() { return script(QStringLiteral("Navigator.router.pages().length")).value_or(0).toInt(); }
    bool settled() const { return !m_program.pagesMoving(); }

    // Back on `path`'s page alone, nothing over it.
    bool onRoute(const QString& path)
    {
        closeAll();
        if (location() != path || pages() != 1) script(QStringLiteral("Navigator.go('%1')").arg(path));
        if (QTest::qWaitFor([&] { return location() == path && pages() == 1 && settled() && !anyOpen(); },
                            kSettleLimitMs))
            return true;
        qWarning() << "not back on" << path << "but on" << location() << pages()
                   << "pages, a surface open:" << anyOpen();
        return false;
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
        // server pages' probes post) are not the gesture's. The tools' requests count whatever
        // their method: no page sends one unasked.
        static const std::set<std::string> reads = {"/api/node_list"};
        for (const auto& entry : m_backend.log()) {
            const std::string server = entry.value("server", "");
            if (server.starts_with("tools")) ++counts[server + " " + entry.value("path", "")];
            else if (server == "api" && entry.value("method", "") != "GET" && !reads.contains(entry.value("path", "")))
                ++counts[entry.value("path", "")];
        }
        return counts;
    }

    // A page to sweep: its name, and how to bring it back alone with nothing over it.
    struct Page {
        QString name;
        std::function<bool()> reach;
    };

    // Every surface each of `pages` holds, opened over it, each of its controls double and triple
    // clicked. With `onceEach`, a surface (by its declaring files) met again on a later page is
    // not swept again. Adds the files of the surfaces shown to `seen`.
    void sweep(const QList<Page>& toSweep, bool onceEach, std::set<QString>& seen, QStringList& failures)
    {
        // Up only for a gesture: the clicks that bring a page back (a tab, a hub card) must reach it.
        auto* probe = new PressProbe(root());
        probe->setVisible(false);
        std::set<QString> swept;
        std::set<QString> checkedWays;
        int gestures = 0;
        for (const Page& page : toSweep) {
            if (!page.reach()) {
                failures << page.name + ": not reached";
                continue;
            }
            // Each surface of the page by its declaring files, found again after each reload.
            QStringList keys;
            for (QObject* p : popups()) keys << filesOf(p).join(u'/');
            keys.removeDuplicates();
            for (const QString& key : std::as_const(keys)) {
                for (const QString& f : key.split(u'/')) seen.insert(f);
                if (onceEach && !swept.insert(key).second) continue;
                const auto find = [&]() -> QObject* {
                    for (QObject* p : popups())
                        if (filesOf(p).join(u'/') == key) return p;
                    return nullptr;
                };
                // The keys and the ways out beyond the clicks, once for each surface: a surface of
                // the window's own shows over every page alike.
                const bool firstTime = checkedWays.insert(key).second;
                if (firstTime && page.reach()) keysWorkTheDialog(find(), page.name + " › " + key, failures);
                for (int clicks : {2, 3}) {
                    for (int index = 0;; ++index) {
                        if (!page.reach()) {
                            failures << page.name + ": the page did not come back";
                            break;
                        }
                        QPointer<QObject> surface = find();
                        if (!surface) break;
                        openSurface(surface);
                        if (!QTest::qWaitFor([&] { return surface->property("opened").toBool(); }, kSettleLimitMs)) {
                            failures << key + ": did not open";
                            break;
                        }
                        const QList<QQuickItem*> controls = controlsOf(surface);
                        // The barrier lies over the whole window, a face's bars included.
                        if (index == 0 && clicks == 2 && !controls.isEmpty()
                            && controls.last()->objectName() == u"modalBarrier") {
                            QQuickItem* barrier = controls.last();
                            const QRectF covers = barrier->mapRectToScene(barrier->boundingRect());
                            if (!covers.contains(QRectF(QPointF(), QSizeF(window()->size()))))
                                failures << page.name + " › " + key + ": the barrier covers "
                                        + QStringLiteral("%1,%2 %3×%4")
                                              .arg(covers.x())
                                              .arg(covers.y())
                                              .arg(covers.width())
                                              .arg(covers.height())
                                        + " of the window";
                        }
                        if (index >= controls.size()) break;
                        QQuickItem* control = controls[index];
                        // A button's catcher shows no text itself: its button's texts name it.
                        const QString label = textsOf(control).isEmpty() && control->parentItem()
                            ? textsOf(control->parentItem())
                            : textsOf(control);
                        if (std::any_of(kHostedPages.begin(), kHostedPages.end(),
                                        [&](const QString& t) { return label.contains(t); }))
                            continue;
                        const QString name = page.name + " › " + key + " › "
                            + (control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                                               : control->objectName())
                            + " " + label + " ×" + QString::number(clicks);
                        const QPoint at = pointOf(control);
                        // What it chooses may rebuild it: asked before the click.
                        const bool menuItem = control->inherits("QQuickMenuItem");
                        const int pagesBefore = pages();
                        const int toolPagesBefore = toolDepth();
                        const auto requestsBefore = requestCounts();
                        probe->setSize(root()->size());
                        probe->presses = 0;
                        probe->setVisible(true);
                        tavrel::test::clickGesture(window(), at, clicks);
                        ++gestures;
                        QTest::qWaitFor([&] { return settled(); }, kSettleLimitMs);
                        probe->setVisible(false);
                        if (probe->presses > 0)
                            failures << name + ": " + QString::number(probe->presses) + " press(es) reached the page";
                        if (pages() > pagesBefore + 1)
                            failures << name + ": opened " + QString::number(pages() - pagesBefore) + " pages";
                        if (toolDepth() > toolPagesBefore + 1)
                            failures << name + ": pushed " + QString::number(toolDepth() - toolPagesBefore)
                                    + " tool pages";
                        for (const auto& [path, n] : requestCounts()) {
                            const auto before = requestsBefore.find(path);
                            const int sent = n - (before == requestsBefore.end() ? 0 : before->second);
                            if (sent > 1)
                                failures << name + ": " + QString::fromStdString(path) + " sent "
                                        + QString::number(sent) + " times";
                        }
                        // Choosing an item is the menu's end, whatever the choice rebuilds.
                        if (menuItem && surface && surface->property("visible").toBool())
                            failures << name + ": the menu stayed up after the item was chosen";
                        if (clicks == 2 && firstTime) clickBeneathAfterClose(surface, at, probe, name, failures);
                    }
                }
                if (firstTime) closeByEscape(page, find, key, probe, failures);
                if (firstTime) clicksOnTheSurfacesKeepThem(page, key, probe, failures);
                if (firstTime) doubleTapTheBarrier(page, find, key, probe, failures);
            }
        }
        delete probe;
        qInfo() << gestures << "gestures on" << seen.size() << "files;" << m_doubleTaps << "double taps;"
                << m_nextClicks << "next clicks after a close," << m_escapeClosed << "surfaces closed by Esc,"
                << m_escapeKept.size() << "kept up by Esc:" << m_escapeKept << ";" << m_quietClicks << "clicks on"
                << m_quietSurfaces << "surfaces' own areas";
    }

    // What a key or a click does at once takes no longer than this, however busy the machine.
    static constexpr int kQuickMs = 5000;

    // The shown buttons of a dialog's action row (the shared dialog card's), left to right.
    static QList<QQuickItem*> dialogButtonsOf(QObject* popup)
    {
        auto* content = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
        if (!content) return {};
        QList<QQuickItem*> buttons = tavrel::test::findItems(content, [](QQuickItem* i) {
            return QString::fromLatin1(i->metaObject()->className()).startsWith("BrandDialogButton_QMLTYPE")
                && ProgramWindow::shown(i) && i->property("hasCallback").toBool();
        });
        std::sort(buttons.begin(), buttons.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene(QPointF()).x() < b->mapToScene(QPointF()).x();
        });
        return buttons;
    }
    // Whether the window's pixels show the keyboard focus on `button`: its ring, just outside its
    // left edge, differs from what lies there without the focus.
    static QRgb ringPixel(const QImage& image, QQuickItem* button)
    {
        const QPointF at = button->mapToScene(QPointF(-2, button->height() / 2));
        const qreal dpr = image.devicePixelRatio();
        return image.pixel(QPoint(int(at.x() * dpr), int(at.y() * dpr)));
    }

    // The keys of a dialog with buttons, as `surface` opens: the focus starts on its safe button
    // (not the primary one where there is another) and shows on the pixels; Tab moves it to the
    // next button and Shift+Tab back; then Space or Enter (in turns from one dialog to the next)
    // press the focused button, which answers the dialog.
    void keysWorkTheDialog(QPointer<QObject> surface, const QString& name, QStringList& failures)
    {
        // Space and Enter take turns from one dialog to the next.
        static int dialogs = 0;
        {
            const Qt::Key pressKey = dialogs % 2 == 0 ? Qt::Key_Space : Qt::Key_Return;
            if (!surface) return;
            openSurface(surface);
            if (!QTest::qWaitFor([&] { return surface && surface->property("opened").toBool() && settled(); },
                                 kSettleLimitMs))
                return;
            const QList<QQuickItem*> buttons = dialogButtonsOf(surface);
            if (buttons.isEmpty()) {
                closeAll();
                return;
            }
            const auto focused = [&]() -> QQuickItem* {
                QQuickItem* item = window()->activeFocusItem();
                return buttons.contains(item) ? item : nullptr;
            };
            const bool otherThanPrimary = std::any_of(buttons.begin(), buttons.end(),
                                                      [](QQuickItem* b) { return !b->property("isPrimary").toBool(); });
            if (!QTest::qWaitFor([&] { return focused() != nullptr; }, kQuickMs)) {
                failures << name + ": no button of the dialog has the keyboard focus";
                qWarning() << failures.last() << window()->activeFocusItem() << QGuiApplication::focusWindow();
                closeAll();
                return;
            }
            ++dialogs;
            QQuickItem* safe = focused();
            if (otherThanPrimary && safe->property("isPrimary").toBool())
                failures << name + ": the focus starts on " + textsOf(safe) + ", not the safe button";
            const QImage withFocus = window()->grabWindow();
            if (buttons.size() > 1) {
                QTest::keyClick(window(), Qt::Key_Tab);
                if (!QTest::qWaitFor([&] { return focused() && focused() != safe; }, kQuickMs))
                    failures << name + ": Tab did not move the focus to the next button";
                const QImage without = window()->grabWindow();
                if (ringPixel(withFocus, safe) == ringPixel(without, safe))
                    failures << name + ": the focus on " + textsOf(safe) + " shows nothing";
                QTest::keyClick(window(), Qt::Key_Tab, Qt::ShiftModifier);
                if (!QTest::qWaitFor([&] { return focused() == safe; }, kQuickMs))
                    failures << name + ": Shift+Tab did not bring the focus back";
            }
            // The button is pressed (a surface the sweep opened by force may stay up all the same).
            QSignalSpy pressed(safe, SIGNAL(pressed()));
            const QString safeLabel = textsOf(safe); // the press may take the button away
            QTest::keyClick(window(), pressKey);
            if (!QTest::qWaitFor([&] { return pressed.count() > 0; }, kQuickMs) || pressed.count() != 1)
                failures << name + (pressKey == Qt::Key_Space ? ": Space" : ": Enter") + " pressed " + safeLabel + " "
                        + QString::number(pressed.count()) + " times";
            closeAll();
            QTest::qWaitFor([&] { return settled() && !anyOpen(); }, kQuickMs);
        }
    }

    // The gesture that closed a surface ends with it: the user's next click, made 600 ms after
    // it by the window system's stamps at the same spot, reaches the page beneath, however soon
    // the program takes it. Nothing to check where the surface stayed up or another came.
    void clickBeneathAfterClose(const QPointer<QObject>& surface, QPoint at, PressProbe* probe, const QString& name,
                                QStringList& failures)
    {
        if ((surface && surface->property("visible").toBool()) || anyOpen()) return;
        ++m_nextClicks;
        probe->setSize(root()->size());
        probe->presses = 0;
        probe->setVisible(true);
        tavrel::test::clickStampedAfterGesture(window(), at, 600);
        QTest::qWaitFor([&] { return settled(); }, kSettleLimitMs);
        probe->setVisible(false);
        if (probe->presses != 1)
            failures << name + ": the next click, 600 ms after the close, reached the page "
                    + QString::number(probe->presses) + " times";
    }

    // Esc closes what it closes (a surface that must be answered ignores it) and nothing more:
    // the page beneath stays (face A's tool page and tab too); the next click, where the last
    // gesture was made, then reaches it.
    void closeByEscape(const Page& page, const std::function<QObject*()>& find, const QString& key, PressProbe* probe,
                       QStringList& failures)
    {
        if (!page.reach()) return;
        QPointer<QObject> surface = find();
        if (!surface) return;
        openSurface(surface);
        if (!QTest::qWaitFor([&] { return surface && surface->property("opened").toBool() && settled(); },
                             kSettleLimitMs))
            return;
        const QPoint at(window()->width() / 2, window()->height() / 2);
        const QString path = location();
        const int toolPages = toolDepth();
        QObject* const toolPage = toolStack() ? toolStack()->property("currentItem").value<QObject*>() : nullptr;
        const QString tab = selectedTab();
        QTest::keyClick(window(), Qt::Key_Escape);
        // The key is taken as it is sent: a surface it closes is no longer open (its exit has
        // begun), one still open kept itself up and has nothing more to wait for.
        const QString name = page.name + " › " + key + " › Esc";
        if (surface && surface->property("opened").toBool()) {
            m_escapeKept << name;
            const QStringList files = key.split(u'/');
            if (!m_faceA && std::none_of(files.begin(), files.end(), [](const QString& f) {
                    return kAnsweredOnly.contains(f) || kOpenedByForce.contains(f);
                }))
                failures << name + ": Esc left it up";
        } else {
            ++m_escapeClosed;
            QTest::qWaitFor([&] { return settled() && (!surface || !surface->property("visible").toBool()); },
                            kSettleLimitMs);
        }
        if (location() != path) failures << name + ": left the page for " + location();
        if (toolDepth() != toolPages
            || (toolStack() && toolStack()->property("currentItem").value<QObject*>() != toolPage))
            failures << name + ": left the tool page (" + QString::number(toolPages) + " tool pages, now "
                    + QString::number(toolDepth()) + ")";
        if (selectedTab() != tab) failures << name + ": changed the tab from " + tab + " to " + selectedTab();
        clickBeneathAfterClose(surface, at, probe, name, failures);
        closeAll();
    }
    // What takes a press of its own: a control, a catcher, a text that can be edited or has
    // links, anything a pointer handler listens on. A view that only scrolls is none.
    static bool takesInput(QQuickItem* item)
    {
        // A text hears the presses only to find its links: one at its middle takes the click.
        if (item->inherits("QQuickText")) {
            QString link;
            QMetaObject::invokeMethod(item, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, item->width() / 2),
                                      Q_ARG(qreal, item->height() / 2));
            if (!link.isEmpty()) return true;
        } else if (item->acceptedMouseButtons() != Qt::NoButton && !item->inherits("QQuickFlickable")) {
            return true;
        }
        const auto objects = item->children();
        return std::any_of(objects.begin(), objects.end(),
                           [](const QObject* o) { return o->inherits("QQuickPointerHandler"); });
    }
    // The deepest shown item under `item` at the scene point `at`, as the window draws them.
    static QQuickItem* drawnAt(QQuickItem* item, QPointF at)
    {
        if (!item->isVisible() || item->opacity() <= 0.0) return nullptr;
        const bool within = item->contains(item->mapFromScene(at));
        if (item->clip() && !within) return nullptr;
        QList<QQuickItem*> children = item->childItems();
        std::stable_sort(children.begin(), children.end(),
                         [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
        for (auto child = children.crbegin(); child != children.crend(); ++child)
            if (QQuickItem* hit = drawnAt(*child, at)) return hit;
        return within ? item : nullptr;
    }
    // The topmost item under `item` that would take a press at the scene point `at`.
    static QQuickItem* takerAt(QQuickItem* item, QPointF at)
    {
        if (!item->isVisible() || item->opacity() <= 0.0 || !item->isEnabled()) return nullptr;
        const bool within = item->contains(item->mapFromScene(at));
        if (item->clip() && !within) return nullptr;
        QList<QQuickItem*> children = item->childItems();
        std::stable_sort(children.begin(), children.end(),
                         [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
        for (auto child = children.crbegin(); child != children.crend(); ++child)
            if (QQuickItem* hit = takerAt(*child, at)) return hit;
        return within && takesInput(item) ? item : nullptr;
    }
    // A surface's own areas that take no input, from its items: the shown leaves (its texts,
    // fills, icons, dividers) that neither take a press nor lie in anything that does, each at
    // its middle where it lies on top. A few of them, spread over the surface: its first, one
    // midway and its last.
    static QList<QPoint> quietPointsOf(QObject* popup, QSize window)
    {
        auto* content = popup->property("contentItem").value<QQuickItem*>();
        if (!content) return {};
        QList<QPoint> points;
        tavrel::test::findItems(content, [&](QQuickItem* i) {
            const auto children = i->childItems();
            if (i == content || std::any_of(children.begin(), children.end(), [](const QQuickItem* c) {
                    return ProgramWindow::shown(c);
                }))
                return false;
            if (!ProgramWindow::shown(i) || i->width() < 4 || i->height() < 4) return false;
            for (QQuickItem* p = i; p && p != content; p = p->parentItem())
                if (takesInput(p)) return false;
            const QPoint at = ProgramWindow::middleOf(i);
            if (!QRect(QPoint(), window).contains(at) || drawnAt(content, at) != i) return false;
            // Nor does a control beneath it take the click (a menu's row under its scroll mark).
            if (QQuickItem* taker = takerAt(content, at); taker && taker->objectName() != u"modalBarrier") return false;
            if (!points.contains(at)) points << at;
            return false;
        });
        if (points.size() <= 3) return points;
        return {points.first(), points[points.size() / 2], points.last()};
    }

    // A click on a surface's own areas that take no input (its cards' fills, their texts, the
    // lines between its controls) keeps it: only its barrier, Esc and its own controls close
    // it. The surface stays up, and nothing beneath it acts: no press reaches the page, no page
    // opens, nothing is sent.
    // Each of the surfaces declared in the files `key` names (a page's result sheet, its history
    // sheet and its menu alike), in turn.
    void clicksOnTheSurfacesKeepThem(const Page& page, const QString& key, PressProbe* probe, QStringList& failures)
    {
        for (int index = 0;; ++index) {
            if (!page.reach()) return;
            QList<QObject*> declared;
            for (QObject* p : popups())
                if (filesOf(p).join(u'/') == key) declared << p;
            if (index >= declared.size()) return;
            clicksOnTheSurfaceKeepIt(page, declared[index], key, probe, failures);
        }
    }
    void clicksOnTheSurfaceKeepIt(const Page& page, QPointer<QObject> surface, const QString& key, PressProbe* probe,
                                  QStringList& failures)
    {
        openSurface(surface);
        // Up and at rest, and done with the gesture that came before it.
        const auto ready = [&] {
            if (!surface || !surface->property("opened").toBool() || !settled()) return false;
            const auto shields = surface->findChildren<QObject*>();
            return std::none_of(shields.begin(), shields.end(), [](const QObject* o) {
                return o->inherits("tavrel::widgets::DialogClickShield") && o->property("holding").toBool();
            });
        };
        if (!QTest::qWaitFor(ready, kSettleLimitMs)) return;
        const QList<QPoint> points = quietPointsOf(surface, window()->size());
        ++m_quietSurfaces;
        for (const QPoint& at : points) {
            const QString name = page.name + " › " + key + " " + surface->objectName()
                + QStringLiteral(" › a click at %1,%2").arg(at.x()).arg(at.y());
            const int pagesBefore = pages();
            const int toolPagesBefore = toolDepth();
            const auto requestsBefore = requestCounts();
            probe->setSize(root()->size());
            probe->presses = 0;
            probe->setVisible(true);
            tavrel::test::clickGesture(window(), at, 1);
            ++m_quietClicks;
            QTest::qWaitFor([&] { return settled(); }, kSettleLimitMs);
            probe->setVisible(false);
            if (!surface || !surface->property("opened").toBool()) {
                failures << name + ": closed the surface";
                break;
            }
            if (probe->presses > 0) failures << name + ": reached the page";
            if (pages() != pagesBefore || toolDepth() != toolPagesBefore) failures << name + ": changed the page";
            if (requestCounts() != requestsBefore) failures << name + ": sent a request";
        }
        closeAll();
        QTest::qWaitFor([&] { return settled() && !anyOpen(); }, kQuickMs);
    }
    int m_quietSurfaces = 0;
    int m_quietClicks = 0;

    // A touch is a press too: a double tap on the surface's barrier reaches nothing beneath it,
    // whether the first tap closed it or it stayed; once it has closed, a tap after the gesture
    // reaches the page once. Taps made by QTest's touch support on a touch screen of its own;
    // their stamps are the times they were made, so the double-click interval is made long for
    // the double tap (a slow close between its taps does not split it) and short for the tap
    // after it, which is then a gesture of its own however soon it follows.
    void doubleTapTheBarrier(const Page& page, const std::function<QObject*()>& find, const QString& key,
                             PressProbe* probe, QStringList& failures)
    {
        if (!page.reach()) return;
        QPointer<QObject> surface = find();
        if (!surface) return;
        openSurface(surface);
        if (!QTest::qWaitFor([&] { return surface && surface->property("opened").toBool() && settled(); },
                             kSettleLimitMs))
            return;
        const QList<QQuickItem*> controls = controlsOf(surface);
        if (controls.isEmpty() || controls.last()->objectName() != u"modalBarrier") {
            closeAll();
            return;
        }
        static QPointingDevice* const screen = QTest::createTouchDevice();
        QStyleHints* hints = QGuiApplication::styleHints();
        const int interval = hints->mouseDoubleClickInterval();
        const auto restore = qScopeGuard([&] { hints->setMouseDoubleClickInterval(interval); });
        const QPoint at = pointOf(controls.last());
        const auto tap = [&] {
            QTest::touchEvent(window(), screen).press(0, at, window());
            QTest::touchEvent(window(), screen).release(0, at, window());
        };
        const QString name = page.name + " › " + key + " › barrier, tapped";
        probe->setSize(root()->size());
        probe->presses = 0;
        probe->setVisible(true);
        hints->setMouseDoubleClickInterval(60'000);
        tap();
        tap();
        ++m_doubleTaps;
        QTest::qWaitFor([&] { return settled(); }, kSettleLimitMs);
        if (probe->presses > 0)
            failures << name + " twice: " + QString::number(probe->presses) + " press(es) reached the page";
        if (!(surface && surface->property("visible").toBool()) && !anyOpen()) {
            hints->setMouseDoubleClickInterval(1);
            probe->presses = 0;
            tap();
            QTest::qWaitFor([&] { return settled(); }, kSettleLimitMs);
            if (probe->presses != 1)
                failures << name + ": the next tap, after the gesture, reached the page "
                        + QString::number(probe->presses) + " times";
        }
        closeAll();
        // The touches' stamps count from another start than QTest's clicks: a click on the probe,
        // away from the barrier, is the last press again, so that the next click is judged
        // against a click.
        QTest::qWaitFor([&] { return settled() && !anyOpen(); }, kSettleLimitMs);
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(window()->width() / 2, window()->height() - 12));
        probe->setVisible(false);
    }
    int m_doubleTaps = 0;

    // What the ways out beyond the clicks checked, for the run's summary.
    int m_nextClicks = 0;
    int m_escapeClosed = 0;
    QStringList m_escapeKept;

    // Face A: the stack its hub's cards push tool pages on, above the shell.
    QQuickItem* toolStack() const { return tavrel::test::findNamed(root(), QStringLiteral("faceAToolStack")); }
    int toolDepth() const { return toolStack() ? toolStack()->property("depth").toInt() : 0; }
    bool tabSelected(const QString& tab) const
    {
        QQuickItem* item = tavrel::test::findNamed(root(), QStringLiteral("faceATab_") + tab);
        return item && item->property("selected").toBool();
    }
    // The tool page a hub card pushed last, and that card's title: another card's page is no
    // page of this one, however alike the stack looks.
    QPointer<QObject> m_cardPage;
    QString m_cardTitle;
    // Face A: the tab of the shell's bar that is lit; none on face B.
    QString selectedTab() const
    {
        QQuickItem* lit = tavrel::test::findItem(root(), [](QQuickItem* i) {
            return i->objectName().startsWith(u"faceATab_") && i->property("selected").toBool();
        });
        return lit ? lit->objectName().mid(int(qstrlen("faceATab_"))) : QString();
    }

    // Face A's shell on `tab`, with the page of the hub card titled `card` pushed over it when
    // one is named; alone, nothing over it.
    bool onFaceAPage(const QString& tab, const QString& card)
    {
        const int depth = card.isEmpty() ? 1 : 2;
        const auto there = [&] {
            return location() == u"/" && pages() == 1 && toolDepth() == depth && tabSelected(tab)
                && (card.isEmpty()
                    || (m_cardTitle == card && toolStack()->property("currentItem").value<QObject*>() == m_cardPage));
        };
        // What the sweep left open over the right page goes; the page stays as it is.
        if (there() && anyOpen()) {
            closeAll();
            QTest::qWaitFor([&] { return settled() && !anyOpen(); }, kSettleLimitMs);
        }
        if (there() && settled() && !anyOpen()) return true;
        if (!onRoute(QStringLiteral("/")) || !toolStack()) return false;
        if (toolDepth() > 1) {
            QQmlExpression pop(qmlContext(toolStack()), toolStack(), QStringLiteral("pop(null, StackView.Immediate)"));
            pop.evaluate();
        }
        if (!QTest::qWaitFor([&] { return toolDepth() == 1 && settled(); }, kSettleLimitMs)) return false;
        if (!tabSelected(tab) && !m_program.clickNamed(QStringLiteral("faceATab_") + tab)) return false;
        if (!QTest::qWaitFor([&] { return tabSelected(tab) && settled(); }, kSettleLimitMs)) return false;
        if (!card.isEmpty()) {
            if (!m_program.openHubCard(card)) return false;
            if (!QTest::qWaitFor([&] { return toolDepth() == 2 && settled(); }, kSettleLimitMs)) return false;
            m_cardPage = toolStack()->property("currentItem").value<QObject*>();
            m_cardTitle = card;
        }
        if (QTest::qWaitFor([&] { return there() && settled() && !anyOpen(); }, kSettleLimitMs)) return true;
        qWarning() << "not on" << tab << card << "but on" << location() << pages() << "pages, tool depth" << toolDepth()
                   << "tab selected:" << tabSelected(tab) << "card page current:"
                   << (card.isEmpty() || toolStack()->property("currentItem").value<QObject*>() == m_cardPage)
                   << "settled:" << settled() << "a surface open:" << anyOpen();
        return false;
    }

    // Face A's pages: the routes its router lists (a route that leads elsewhere at once aside),
    // and on the shell's route each tab and the page each of the hub's cards pushes.
    QList<Page> faceAPages()
    {
        QList<Page> out;
        const QStringList paths = script(QStringLiteral("Navigator.router.paths().join('\\n')"))
                                      .value_or(QVariant())
                                      .toString()
                                      .split(u'\n', Qt::SkipEmptyParts);
        for (const QString& path : paths) {
            closeAll();
            script(QStringLiteral("Navigator.go('%1')").arg(path));
            QTest::qWaitFor([&] { return settled(); }, kSettleLimitMs);
            if (location() != path) {
                qInfo() << path << "leads to" << location();
                continue;
            }
            if (path != u"/") {
                out << Page{path, [this, path] { return onRoute(path); }};
                continue;
            }
            const auto namesAfter = [&](const QString& prefix) {
                QStringList names;
                for (QQuickItem* i :
                     tavrel::test::findItems(root(), [&](QQuickItem* i) { return i->objectName().startsWith(prefix); }))
                    names << i->objectName().mid(prefix.size());
                names.removeDuplicates();
                return names;
            };
            QString hub;
            for (const QString& tab : namesAfter(QStringLiteral("faceATab_"))) {
                out << Page{path + " › " + tab, [this, tab] { return onFaceAPage(tab, {}); }};
                if (hub.isEmpty() && onFaceAPage(tab, {}) && !namesAfter(QStringLiteral("toolCard_")).isEmpty())
                    hub = tab;
            }
            if (hub.isEmpty() || !onFaceAPage(hub, {})) continue;
            for (const QString& card : namesAfter(QStringLiteral("toolCard_")))
                out << Page{path + " › " + card, [this, hub, card] { return onFaceAPage(hub, card); }};
        }
        return out;
    }

    // The middle of the shown item named `name` once it has come to rest (a form that slides in
    // is clicked where it stops).
    std::optional<QPoint> restingMiddle(const QString& name)
    {
        QPoint last(-1, -1);
        QElapsedTimer resting;
        const bool still = QTest::qWaitFor(
            [&] {
                QQuickItem* item = named(name);
                const QPoint at = item ? ProgramWindow::middleOf(item) : QPoint(-1, -1);
                if (at != last || !item || !settled()) resting.start();
                last = at;
                return item && resting.elapsed() >= 250 && QRect(QPoint(), window()->size()).contains(at);
            },
            kSettleLimitMs);
        return still ? std::optional(last) : std::nullopt;
    }

    // The surface files a run showed, for the run of the other face (TAVREL_SWEEP_SEEN).
    static QString seenFile() { return qEnvironmentVariable("TAVREL_SWEEP_SEEN"); }

    const bool m_faceA = qEnvironmentVariable("TAVREL_FACE") == u"A";

private slots:
    void initTestCase()
    {
        if (m_faceA) {
            // Face A asks for no helper: its tools go to the stand-in's tools host.
            QVERIFY(startService());
            QVERIFY(!storeSession(m_backend.issueToken(7), QStringLiteral("7"), m_backend.toolEndpoints()).isEmpty());
            // What a tool page saves goes to a download folder of the run's own.
            QVERIFY(QDir().mkpath(m_home + QStringLiteral("/downloads"))
                    && QDir().mkpath(m_home + QStringLiteral("/config")));
            QFile dirs(m_home + QStringLiteral("/config/user-dirs.dirs"));
            QVERIFY(dirs.open(QIODevice::WriteOnly));
            dirs.write(QStringLiteral("XDG_DOWNLOAD_DIR=\"%1/downloads\"\n").arg(m_home).toUtf8());
            dirs.close();
            qputenv("XDG_CONFIG_HOME", (m_home + QStringLiteral("/config")).toUtf8());
            QVERIFY(m_program.open());
            QVERIFY2(waitForText(QStringLiteral("核心功能")), qPrintable(allTexts()));
            if (!seenFile().isEmpty()) QFile::remove(seenFile());
            return;
        }
        TAVREL_SKIP_WITHOUT_HELPER();
        QVERIFY(!startSignedIn().isEmpty());
        QVERIFY(openProgram());
    }

    void cleanupTestCase() { endProgram(); }

    void everySurfaceKeepsItsGestureToItself()
    {
        const std::set<QString> fromCode = surfaceFilesFromCode(QStringLiteral(TAVREL_SOURCE_DIR "/app"));
        QVERIFY(!fromCode.empty());
        std::set<QString> seen;
        QStringList failures;
        if (m_faceA) {
            QElapsedTimer took;
            took.start();
            const QList<Page> pages = faceAPages();
            QVERIFY(!pages.isEmpty());
            sweep(pages, true, seen, failures);
            qInfo() << "face A:" << pages.size() << "pages in" << took.elapsed() << "ms";
            QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
            // Face A's own surfaces are its run's to show, whether or not a face B run follows:
            // a page that the sweep took for another (a card's tool page for the one pushed
            // before it) shows up here as the surfaces it never reached.
            std::set<QString> faceAFiles = qmlNamesUnder(QStringLiteral(TAVREL_SOURCE_DIR "/app/feature/face_a"));
            faceAFiles.merge(qmlNamesUnder(QStringLiteral(TAVREL_SOURCE_DIR "/app/feature/network_tools")));
            QStringList unseen;
            for (const QString& file : fromCode)
                if (faceAFiles.contains(file) && !seen.contains(file) && !kShownElsewhere.contains(file))
                    unseen << file;
            QVERIFY2(unseen.isEmpty(), qPrintable("face A surfaces no page showed: " + unseen.join(", ")));
            if (!seenFile().isEmpty()) {
                QFile file(seenFile());
                QVERIFY(file.open(QIODevice::WriteOnly));
                for (const QString& f : seen) file.write(f.toUtf8() + '\n');
            }
            return;
        }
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
        QList<Page> pages;
        for (const QString& route : routes) pages << Page{route, [this, route] { return onRoute(route); }};
        sweep(pages, false, seen, failures);
        // What the face A run showed.
        QFile faceA(seenFile());
        if (!seenFile().isEmpty() && faceA.open(QIODevice::ReadOnly))
            for (const QByteArray& line : faceA.readAll().split('\n'))
                if (!line.isEmpty()) seen.insert(QString::fromUtf8(line));
        QStringList unseen;
        for (const QString& file : fromCode)
            if (!seen.contains(file) && !kShownElsewhere.contains(file)) unseen << file;
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        QVERIFY2(unseen.isEmpty(), qPrintable("surfaces no route showed: " + unseen.join(", ")));
    }

    // The pages opened by their path alone, with nothing beneath them: each has its ←, and Esc,
    // Backspace, Alt+Left, the keyboard's back key and the mouse's back button leave it as the ←
    // does, for the start page.
    void pathPagesHaveAWayBack()
    {
        if (m_faceA) QSKIP("a face B scenario");
        const QList<std::pair<QString, QString>> pages = {{"/analytics", "analyticsBack"},
                                                          {"/ai-optimization", "aiOptimizationBack"},
                                                          {"/server-list", "serverListBack"}};
        const QList<std::pair<QString, std::function<void()>>> ways = {
            {"Esc", [this] { QTest::keyClick(window(), Qt::Key_Escape); }},
            {"Backspace", [this] { QTest::keyClick(window(), Qt::Key_Backspace); }},
            {"Alt+Left", [this] { QTest::keyClick(window(), Qt::Key_Left, Qt::AltModifier); }},
            {"the back key", [this] { QTest::keyClick(window(), Qt::Key_Back); }},
            {"the mouse's back button",
             [this] {
                 QTest::mouseClick(window(), Qt::BackButton, {}, QPoint(window()->width() / 2, window()->height() / 2));
             }},
        };
        QStringList failures;
        const auto leftFor = [&](const QString& path, const QString& how) {
            if (QTest::qWaitFor([&] { return location() == u"/" && settled(); }, kSettleLimitMs)) return;
            failures << path + ": " + how + " left it for nothing (on " + location() + ")";
        };
        for (const auto& [path, back] : pages) {
            QVERIFY(onRoute(path));
            if (!m_program.clickNamed(back)) failures << path + ": no ←";
            else leftFor(path, QStringLiteral("the ←"));
            for (const auto& [how, act] : ways) {
                QVERIFY(onRoute(path));
                act();
                leftFor(path, how);
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    }

    // A range chosen from /analytics' menu with one click (the choice rebuilds the menu's rows):
    // the menu goes, and the next click, on 📅, opens it again.
    void aChosenRangeClosesItsMenu()
    {
        if (m_faceA) QSKIP("a face B scenario");
        QVERIFY(onRoute(QStringLiteral("/analytics")));
        const auto menuUp = [&] {
            for (QObject* p : popups())
                if (filesOf(p).contains(QStringLiteral("AnalyticsDashboardScreen")) && p->property("visible").toBool())
                    return true;
            return false;
        };
        for (const char* range : {"analyticsRange_month", "analyticsRange_today"}) {
            QVERIFY(m_program.clickNamed(QStringLiteral("analyticsRangeButton")));
            QVERIFY(QTest::qWaitFor(menuUp, kQuickMs));
            QVERIFY(m_program.clickNamed(QString::fromLatin1(range)));
            QVERIFY2(QTest::qWaitFor([&] { return !menuUp() && settled(); }, kQuickMs), range);
        }
        QVERIFY(m_program.clickNamed(QStringLiteral("analyticsRangeButton")));
        QVERIFY2(QTest::qWaitFor(menuUp, kQuickMs), "the click after the choice opened no menu");
        closeAll();
    }

    // Face A's HTTP tester asked something the tools host answers slowly; the user has gone to
    // the DNS tab by the time the answer comes. The answer is kept with the HTTP page: no sheet
    // opens over the DNS page, and the next click there reaches the DNS page.
    void toolAnswerStaysWithItsPage()
    {
        if (!m_faceA) QSKIP("a face A scenario");
        QVERIFY(onFaceAPage(QStringLiteral("HTTP"), {}));
        QObject* http = nullptr;
        for (QObject* o : allObjects())
            if (o->inherits("tavrel::tools::HttpTestController")) http = o;
        QVERIFY(http);
        // The page's list of past exchanges is read afresh each time its history is asked for.
        const auto filed = [&] {
            QMetaObject::invokeMethod(http, "openHistory");
            return http->property("history").toList().size();
        };
        const int stored = filed();
        http->setProperty("url", m_backend.tools() + QStringLiteral("/httpbin/delay?s=3"));
        const auto asked = [&] {
            for (const auto& entry : m_backend.log())
                if (entry.value("server", "").starts_with("tools") && entry.value("path", "") == "/httpbin/delay")
                    return true;
            return false;
        };
        QVERIFY(m_program.clickNamed(QStringLiteral("httpSendButton")));
        QVERIFY(QTest::qWaitFor(asked, kSettleLimitMs));
        QVERIFY(m_program.clickNamed(QStringLiteral("faceATab_DNS")));
        QVERIFY(QTest::qWaitFor([&] { return tabSelected(QStringLiteral("DNS")) && settled(); }, kSettleLimitMs));
        // The answer is in: the HTTP page has filed it.
        QVERIFY(QTest::qWaitFor([&] { return !http->property("busy").toBool() && filed() > stored; }, kSettleLimitMs));
        QVERIFY(settled());
        QVERIFY2(!anyOpen(), "a sheet opened over the DNS page");
        QObject* dns = nullptr;
        for (QObject* o : allObjects())
            if (o->inherits("tavrel::tools::DnsTestController")) dns = o;
        QVERIFY(dns);
        const QStringList types = dns->property("typeLabels").toStringList();
        QVERIFY(types.size() > 1);
        const int chosen = dns->property("selectedType").toInt();
        const int other = chosen == 0 ? 1 : 0;
        QVERIFY(m_program.clickNamed(QStringLiteral("dnsType_") + types[other]));
        QVERIFY(QTest::qWaitFor([&] { return dns->property("selectedType").toInt() == other; }, kSettleLimitMs));
    }

    // The controls that send a request, each triple clicked while the stand-in fails the request
    // at once: one request per gesture, however soon the failure came back. The whole gesture is
    // stretched over a minute, so the failure is in before the next click on any machine.
    void requestButtonsSendOncePerGesture()
    {
        if (m_faceA) QSKIP("a face B scenario");
        struct Form {
            const char* route;
            // The page's controller, and what the user has entered by the time of the click.
            const char* controller;
            QVariantMap fields;
            const char* button;
            const char* path;
            // The controller's flag while the request runs (none: the failure's toast tells).
            const char* busy;
            // What brings the control on screen: a segment clicked, or a function of the page.
            const char* before = nullptr;
            const char* call = nullptr;
            // The page's own field, and its text, where the controller keeps none.
            const char* field = nullptr;
            const char* text = nullptr;
        };
        // clang-format off
        const QList<Form> signedIn = {
            {"/change-password", "tavrel::auth::ChangePasswordPageController",
             {{"currentPassword", "123456ab"}, {"newPassword", "abcdef12"}, {"confirmation", "abcdef12"}},
             "changeSubmitButton", "/api/reset_pwd", "busy"},
            {"/feedback", "tavrel::feedback::FeedbackPageController", {},
             "feedbackSubmit", "/api/feedback_commit", "submitting", nullptr, nullptr, "feedbackDescription", "连接后打不开网页"},
            {"/account-security", "tavrel::account::BindAccountSheetController",
             {{"account", "13800138777"}, {"password", "abcdef12"}, {"code", "2468"}},
             "bindConfirmButton", "/api/yk_bind", "submitting", nullptr, "showBindAccountSheet('phone')"},
            {"/account-security", "tavrel::account::BindAccountSheetController", {{"account", "13800138777"}},
             "bindSendCodeButton", "/api/send_code", nullptr, nullptr, "showBindAccountSheet('phone')"},
            {"/vip", "tavrel::vip::VipPageController", {},
             "vipPurchaseButton", "/api/pay_client", "creatingOrder"},
        };
        const QList<Form> signedOut = {
            {"/auth", "tavrel::auth::AuthPageController", {{"account", "13800138000"}, {"password", "123456"}},
             "loginButton", "/api/login_pwd", "signingIn"},
            {"/auth", "tavrel::auth::AuthPageController", {{"account", "13800138000"}},
             "sendCodeButton", "/api/send_code", nullptr, "authModeTab_1"},
            {"/register", "tavrel::auth::RegisterPageController",
             {{"account", "13800138123"}, {"code", "2468"}, {"password", "abcdef12"}, {"confirmation", "abcdef12"}},
             "registerButton", "/api/register_code", "registering"},
            {"/register", "tavrel::auth::RegisterPageController", {{"account", "13800138123"}},
             "registerSendCodeButton", "/api/send_code", nullptr},
            {"/forgot-password", "tavrel::auth::ForgotPasswordPageController", {{"account", "13800138123"}},
             "forgotSendCodeButton", "/api/send_code", "sending"},
        };
        // clang-format on
        tavrel::test::DoubleClickInterval oneGesture(60000);
        int row = 0;
        const auto tripleClick = [&](const Form& form) {
            const QString what = QString::fromLatin1(form.route) + " " + QString::fromLatin1(form.button);
            QVERIFY2(onRoute(QString::fromLatin1(form.route)), qPrintable(what));
            if (form.call) {
                QQuickItem* page = tavrel::test::findItem(root(), [&](QQuickItem* i) {
                    const QString function = QString::fromLatin1(form.call).section(u'(', 0, 0);
                    return i->metaObject()->indexOfMethod(
                               (function + QStringLiteral("(QVariant)")).toLatin1().constData())
                        >= 0;
                });
                QVERIFY2(page, qPrintable(what));
                QQmlExpression call(qmlContext(page), page, QString::fromLatin1(form.call));
                call.evaluate();
                QVERIFY2(!call.hasError(), qPrintable(call.error().toString()));
            }
            if (form.before) QVERIFY2(m_program.clickNamed(QString::fromLatin1(form.before)), form.before);
            QObject* controller = nullptr;
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             for (QObject* o : allObjects())
                                 if (o->inherits(form.controller)) controller = o;
                             return controller && named(QString::fromLatin1(form.button));
                         },
                         kSettleLimitMs),
                     qPrintable(what));
            for (auto it = form.fields.begin(); it != form.fields.end(); ++it)
                controller->setProperty(it.key().toLatin1(), it.value());
            if (form.field) {
                QQuickItem* field = named(QString::fromLatin1(form.field));
                QVERIFY2(field, form.field);
                field->setProperty("text", QString::fromUtf8(form.text));
            }
            // A reason of the row's own: its toast tells this failure from an earlier one's.
            const QString reason = QStringLiteral("稍后再试%1").arg(++row);
            m_backend.failNext({{"path", form.path},
                                {"status", 200},
                                {"times", 3},
                                {"body", {{"errCode", 1001}, {"msg", reason.toStdString()}}}});
            const int before = m_backend.count(form.path);
            const auto at = restingMiddle(QString::fromLatin1(form.button));
            QVERIFY2(at, qPrintable(what));
            for (int i = 0; i < 3; ++i) {
                m_program.clickAt(*at);
                // The failure is back before the next click of the gesture.
                QVERIFY2(QTest::qWaitFor(
                             [&] {
                                 return m_backend.count(form.path) > before
                                     && (form.busy ? !controller->property(form.busy).toBool()
                                                   : m_program.toastTexts().join('\n').contains(reason));
                             },
                             kSettleLimitMs),
                         qPrintable(what));
            }
            QVERIFY2(m_backend.count(form.path) == before + 1,
                     qPrintable(what + ": sent " + QString::number(m_backend.count(form.path) - before) + " times"));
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
