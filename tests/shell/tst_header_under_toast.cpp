// A toast takes no click: the click is for what lies beneath it. Every page of both faces' route
// tables, and every other page of the module (those opened by name, face A's system information
// among them), is drawn offscreen from the program's own QML under the window's layers, in the
// window's size; each control that lies under the message toast at the top of the window (the
// ← and the icons of a page's header) is clicked where the toast covers it, once on the page
// with no toast and once on a fresh copy of it with a failed load's toast shown, and whatever
// acted on the first click (its handler's press, click or tap) acts on the second. The pages
// and their controls come from the route tables and the pages' own items, so a new page or
// header control is covered without a change here.
#include <QDir>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <set>

#include "app/core/preferences/locale_preferences.h"
#include "app/core/preferences/theme_preferences.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router_a.h"
#include "app/core/session/auth_service.h"
#include "app/core/toast/toast.h"
#include "app/feature/splash/data/splash_services.h"
#include "tests/shell/qml_fixture.h"

using namespace tavrel;

namespace {

struct OpenGate final : splash::SplashGate {
    QCoro::Task<> ensure() override { co_return; }
    splash::GateState state() const override { return splash::GateState::ok; }
    QCoro::Task<> retry() override { co_return; }
};
struct NoFrame final : splash::FirstFrame {
    void release() override { }
};

/// Counts the signals of a page's controls that say a click reached them.
class Hits : public QObject {
    Q_OBJECT
public:
    std::set<QString> hit;
    QString current;
public slots:
    void reached() { hit.insert(sender()->property("tavrelHitKey").toString()); }
};

/// A page's control and the signals that tell that a click acted on it.
struct Control {
    QObject* object; // the item or its TapHandler
    QQuickItem* item; // where it takes presses
    QString key; // its place in the page, alike on every copy of the page
};

/// The place of `item` in `page`: the child indices down to it, with the types on the way.
QString keyOf(QQuickItem* page, QQuickItem* item)
{
    QStringList steps;
    for (QQuickItem* i = item; i && i != page; i = i->parentItem()) {
        const QQuickItem* parent = i->parentItem();
        steps.prepend(QString::fromLatin1(i->metaObject()->className()).section(u'_', 0, 0) + u'#'
                      + QString::number(parent ? parent->childItems().indexOf(i) : 0));
    }
    return steps.join(u'/');
}

bool shown(QQuickItem* item)
{
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0.01) return false;
    return item->isEnabled() && item->width() >= 2 && item->height() >= 2;
}

/// Every control of `page` that takes a left click: mouse areas, buttons, tap handlers.
std::vector<Control> controlsOf(QQuickItem* page)
{
    std::vector<Control> out;
    test::findItems(page, [&](QQuickItem* i) {
        if (!shown(i)) return false;
        const QString key = keyOf(page, i);
        if ((i->inherits("QQuickMouseArea") && (i->acceptedMouseButtons() & Qt::LeftButton))
            || i->inherits("QQuickAbstractButton"))
            out.push_back({i, i, key});
        int handler = 0;
        for (QObject* c : i->children())
            if (c->inherits("QQuickTapHandler") && c->property("enabled").toBool())
                out.push_back({c, i, key + QStringLiteral("/tap#") + QString::number(handler++)});
        return false;
    });
    return out;
}

/// Connects the signals of `control` that a click reaching it emits to `hits`.
void watch(const Control& control, Hits& hits)
{
    control.object->setProperty("tavrelHitKey", control.key);
    const QMetaObject* meta = control.object->metaObject();
    const int slot = hits.metaObject()->indexOfSlot("reached()");
    for (int m = 0; m < meta->methodCount(); ++m) {
        const QMetaMethod method = meta->method(m);
        if (method.methodType() != QMetaMethod::Signal) continue;
        const QByteArray name = method.name();
        if (name == "pressed" || name == "clicked" || name == "tapped" || name == "pressedChanged")
            QMetaObject::connect(control.object, m, &hits, slot);
    }
}

/// Where a click on `control` lands under the toast card `card` (both in the window's
/// coordinates): the middle of what the card covers of it; nothing where it covers none of it.
std::optional<QPoint> pointUnder(const Control& control, const QRectF& card)
{
    const QRectF rect = control.item->mapRectToScene(QRectF(0, 0, control.item->width(), control.item->height()));
    const QRectF both = rect & card;
    if (both.width() < 2 || both.height() < 2) return std::nullopt;
    return both.center().toPoint();
}

} // namespace

class TestHeaderUnderToast : public QObject {
    Q_OBJECT

    std::unique_ptr<di::Container> m_container;
    std::unique_ptr<test::QmlFixture> m_qml;
    std::unique_ptr<QQuickItem> m_layers;

    /// The message toast's card that is shown at rest (entered, not leaving), if one is.
    QQuickItem* restingCard() const
    {
        QQuickItem* found = nullptr;
        QQuickItem* layer = test::findItem(m_qml->window().contentItem(), [](QQuickItem* i) {
            return QString::fromLatin1(i->metaObject()->className()).startsWith("ToastOverlay");
        });
        if (!layer) return nullptr;
        for (QQuickItem* slot : layer->childItems()) {
            if (slot->inherits("QQuickRepeater") || slot->property("loading").toBool()) continue;
            if (!slot->property("shown").toBool() || slot->opacity() < 0.999) continue;
            // At rest: the entry's slide has ended.
            if (qFuzzyCompare(slot->y(), layer->property("marginTop").toReal() + 12)) found = slot;
        }
        return found;
    }

    QRectF cardRect(QQuickItem* card) const
    {
        return card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    }

    /// A failed load's toast at rest over the top of the window, shown anew when it is not.
    bool toastAtRest(const QRectF& where)
    {
        if (QQuickItem* card = restingCard(); card && cardRect(card) == where) return true;
        Toast::error(QStringLiteral("网络连接失败，请检查网络设置"), Millis(600'000));
        return QTest::qWaitFor([&] {
            QQuickItem* card = restingCard();
            return card && cardRect(card) == where;
        });
    }

    bool noToast()
    {
        Toast::hide();
        return QTest::qWaitFor([&] {
            QQuickItem* layer = test::findItem(m_qml->window().contentItem(), [](QQuickItem* i) {
                return QString::fromLatin1(i->metaObject()->className()).startsWith("ToastOverlay");
            });
            if (!layer) return true;
            const auto cards = layer->childItems();
            return std::none_of(cards.begin(), cards.end(),
                                [](QQuickItem* s) { return !s->inherits("QQuickRepeater") && s->isVisible(); });
        });
    }

    /// A fresh copy of `url` in the window, drawn.
    QQuickItem* freshPage(const QString& url, const QVariantMap& properties)
    {
        m_qml->clear();
        QQuickItem* page = m_qml->load(url, properties);
        if (!page) return nullptr;
        QSignalSpy frame(&m_qml->window(), &QQuickWindow::frameSwapped);
        m_qml->window().update();
        frame.wait(2000);
        return page;
    }

    /// Clicks, on a fresh copy of the page, each point of `points` (by the control it is for)
    /// with or without a toast over it; the controls that acted, by point.
    std::map<QString, std::set<QString>> clickEach(const QString& url, const QVariantMap& properties,
                                                   const std::vector<QString>& keys, const QRectF& card, bool withToast,
                                                   QStringList& problems)
    {
        std::map<QString, std::set<QString>> acted;
        for (const QString& key : keys) {
            QQuickItem* page = freshPage(url, properties);
            if (!page) {
                problems << url + QStringLiteral(": the page was not made");
                return acted;
            }
            Hits hits;
            std::optional<QPoint> at;
            for (const Control& c : controlsOf(page)) {
                watch(c, hits);
                if (c.key == key) at = pointUnder(c, card);
            }
            if (!at) continue; // not there, or not under the toast, on this copy
            if (withToast ? !toastAtRest(card) : !noToast()) {
                problems << url + QStringLiteral(": the toast did not ") + (withToast ? "show" : "go");
                continue;
            }
            QTest::mouseClick(&m_qml->window(), Qt::LeftButton, {}, *at);
            acted[key] = hits.hit;
        }
        return acted;
    }

private slots:
    void initTestCase()
    {
        m_container = std::make_unique<di::Container>(std::vector<di::Override>{
            themePreferencesProvider.overrideWith(
                [](di::Ref& ref) { return std::make_shared<ThemePreferences>(AppThemeMode::light, &ref.container()); }),
            localePreferencesProvider.overrideWith(
                [](di::Ref&) { return std::make_shared<LocalePreferences>(AppLocale::zh); }),
            loginStateProvider.overrideWithValue(true),
            splash::splashGateProvider.overrideWithValue(std::make_shared<OpenGate>()),
            splash::firstFrameProvider.overrideWithValue(std::make_shared<NoFrame>()),
        });
        m_qml = std::make_unique<test::QmlFixture>(*m_container);
        QVERIFY(QTest::qWaitForWindowExposed(&m_qml->window()));
        // The window's layers, as every face's root holds them over its pages: the toasts lie in
        // the window's overlay, above the pages and every popup.
        QQmlComponent layers(&m_qml->engine(), QUrl(QStringLiteral("qrc:/Tavrel/App/WindowLayers.qml")));
        m_layers.reset(qobject_cast<QQuickItem*>(layers.create()));
        QVERIFY2(m_layers, qPrintable(layers.errorString()));
        m_layers->setParentItem(m_qml->window().contentItem());
    }
    void cleanupTestCase()
    {
        Toast::hide();
        m_qml->clear();
        m_layers.reset();
        m_qml.reset();
        m_container.reset();
    }

    // The toast keeps its drag: a sideways drag that starts on a control under it sends the
    // toast away, and the control, whose press it took over, does not act.
    void aSidewaysDragStillSendsTheToastAway()
    {
        QQuickItem* page = m_qml->loadSource("import QtQuick\nItem { property int clicks: 0\n"
                                             "MouseArea { anchors.fill: parent; onClicked: parent.clicks++ } }");
        QVERIFY(page);
        QVERIFY(noToast());
        Toast::error(QStringLiteral("网络连接失败，请检查网络设置"), Millis(600'000));
        QQuickItem* card = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (card = restingCard()) != nullptr; }));
        const QPoint from = cardRect(card).center().toPoint();
        QTest::mousePress(&m_qml->window(), Qt::LeftButton, {}, from);
        for (int dx = 10; dx <= 250; dx += 10) QTest::mouseMove(&m_qml->window(), from + QPoint(dx, 0));
        QTest::mouseRelease(&m_qml->window(), Qt::LeftButton, {}, from + QPoint(250, 0));
        QVERIFY2(QTest::qWaitFor([&] { return restingCard() == nullptr; }), "the toast stayed");
        QCOMPARE(page->property("clicks").toInt(), 0);
        QTest::mouseClick(&m_qml->window(), Qt::LeftButton, {}, from);
        QCOMPARE(page->property("clicks").toInt(), 1);
        m_qml->clear();
    }

    void everyControlUnderTheToastTakesItsClick()
    {
        // Where the message toast lies once it has come in: the same on every page.
        Toast::error(QStringLiteral("网络连接失败，请检查网络设置"), Millis(600'000));
        QQuickItem* shownCard = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (shownCard = restingCard()) != nullptr; }));
        const QRectF card = cardRect(shownCard);
        QVERIFY(noToast());

        // The pages: both faces' route tables, then every other page of the module.
        std::vector<std::tuple<QString, QString, QVariantMap>> pages; // name, url, properties
        QSet<QString> files;
        for (const auto& [face, routes] :
             {std::pair{QStringLiteral("B "), appRoutes()}, std::pair{QStringLiteral("A "), routesA()}}) {
            Router router({QStringLiteral("/"), routes, {}, 5, true});
            for (const RouteDef& route : routes) {
                router.go(route.path);
                const QVariantMap page = router.pages().constLast().toMap();
                files << QUrl(page["url"].toString()).fileName();
                pages.emplace_back(face + route.path, page["url"].toString(), page["properties"].toMap());
            }
        }
        for (const QString& file : QDir(QStringLiteral(":/Tavrel/App"))
                                       .entryList({QStringLiteral("*Page.qml"), QStringLiteral("*Screen.qml")}))
            if (!files.contains(file))
                pages.emplace_back(QStringLiteral("page ") + file, QStringLiteral("qrc:/Tavrel/App/") + file,
                                   QVariantMap());

        QStringList problems;
        QStringList covered;
        int clicks = 0;
        for (const auto& [name, url, properties] : pages) {
            QQuickItem* page = freshPage(url, properties);
            if (!page) {
                problems << name + QStringLiteral(": the page was not made");
                continue;
            }
            std::vector<QString> keys;
            std::set<QPoint, bool (*)(const QPoint&, const QPoint&)> points(
                [](const QPoint& a, const QPoint& b) { return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y()); });
            for (const Control& c : controlsOf(page))
                if (const auto at = pointUnder(c, card); at && points.insert(*at).second) keys.push_back(c.key);
            if (keys.empty()) continue;
            const auto without = clickEach(url, properties, keys, card, false, problems);
            const auto with = clickEach(url, properties, keys, card, true, problems);
            bool any = false;
            for (const auto& [key, acted] : without) {
                if (acted.empty()) continue; // something else takes clicks there
                any = true;
                ++clicks;
                const auto shown = with.find(key);
                const std::set<QString> none;
                const std::set<QString>& toasted = shown == with.end() ? none : shown->second;
                for (const QString& control : acted)
                    if (!toasted.contains(control))
                        problems << name + QStringLiteral(": ") + control
                                + QStringLiteral(" acts on a click, but not with a toast over it");
            }
            if (any) covered << name;
        }
        m_qml->clear();
        Toast::hide();
        qInfo("%d clicks under the toast on %lld pages: %s", clicks, qlonglong(covered.size()),
              qPrintable(covered.join(QStringLiteral(", "))));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        // The sweep found the headers: a sweep that clicked nothing would prove nothing.
        QVERIFY2(covered.size() >= 4, qPrintable(covered.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(TestHeaderUnderToast)
#include "tst_header_under_toast.moc"
