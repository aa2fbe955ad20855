// The sheets, loaded offscreen: the tools' history sheet and the bottom sheets of the settings
// and the home notice. Each scrolls by the mouse wheel where its content is longer than its
// room, keeps the wheel from the page beneath, and closes on Esc. And the layer they lie on
// keeps each gesture to the surface it opened or closed, whatever listens beneath, and a click on
// what it draws as the surface's own.
#include <QQmlExpression>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>

#include "app/core/preferences/locale_preferences.h"
#include "app/core/preferences/theme_preferences.h"
#include "base/preferences/preference_store.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/gestures.h"
#include "tests/support/qml_items.h"

using namespace tavrel;

// A card beneath (it counts its taps and opens the surface) and a surface over it, shown by a
// layer of its own or by a loader that unloads it to close it.
constexpr const char* kLayers = R"(
import QtQuick
import Tavrel.App
Item {
    id: root
    property string form: "hide"
    property int taps: 0
    // How long the close buttons keep the program busy before they close.
    property int busyMs: 0
    function busy() {
        const until = Date.now() + busyMs
        while (Date.now() < until) { }
    }
    readonly property bool up: layer.visible || loader.item !== null
    function show() {
        if (form === "hide") layer.open()
        else loader.active = true
    }
    Rectangle {
        anchors.fill: parent
        color: "white"
        TapHandler { onTapped: { root.taps++; root.show() } }
    }
    WindowLayer {
        id: layer
        dimColor: Qt.rgba(0, 0, 0, 0.4)
        onBarrierTapped: close()
        Rectangle {
            y: 400; width: parent.width; height: 340
            MouseArea { anchors.fill: parent }
            Flickable {
                anchors.fill: parent
                contentHeight: 400
                Rectangle {
                    objectName: "closeButton"
                    x: 100; y: 100; width: 200; height: 60
                    TapHandler { onTapped: { root.busy(); layer.close() } }
                }
            }
        }
    }
    Loader {
        id: loader
        active: false
        anchors.fill: parent
        sourceComponent: Item {
            WindowLayer {
                shown: true
                dimColor: Qt.rgba(0, 0, 0, 0.4)
                onBarrierTapped: loader.active = false
                Rectangle {
                    objectName: "closeButton"
                    x: 100; y: 500; width: 200; height: 60
                    TapHandler { onTapped: { root.busy(); loader.active = false } }
                }
            }
        }
    }
}
)";

class TestSheets : public QObject {
    Q_OBJECT

    static std::unique_ptr<di::Container> container()
    {
        return std::make_unique<di::Container>(std::vector<di::Override>{
            themePreferencesProvider.overrideWith(
                [](di::Ref& ref) { return std::make_shared<ThemePreferences>(AppThemeMode::light, &ref.container()); }),
            localePreferencesProvider.overrideWith(
                [](di::Ref&) { return std::make_shared<LocalePreferences>(AppLocale::zh); }),
            sharedPreferencesProvider.overrideWithFuture([](di::Ref) -> QCoro::Task<std::shared_ptr<PreferenceStore>> {
                co_return std::make_shared<MemoryPreferenceStore>();
            }),
        });
    }

    /// Turns the wheel `notches` clicks towards the user over the middle of `item`, as a mouse does.
    static void wheel(QQuickWindow& window, QQuickItem* item, int notches)
    {
        const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        for (int i = 0; i < notches; ++i) {
            QWheelEvent event(at, window.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(&window, &event);
        }
    }

private slots:
    // Fifty cards: the wheel over the list brings later ones up; the page beneath stays where it
    // was; Esc closes the sheet.
    void toolHistoryScrollsByWheel()
    {
        auto c = container();
        test::QmlFixture qml(*c);
        QQuickItem* root = qml.loadSource(R"(
import QtQuick
import Tavrel.App
Item {
    property alias sheet: sheet
    property alias page: page
    Flickable {
        id: page
        anchors.fill: parent
        contentHeight: 3000
    }
    ToolHistorySheet {
        id: sheet
        namePrefix: "test"
        entries: Array.from({ length: 50 }, (_, i) => "entry " + i)
        card: Rectangle {
            required property var modelData
            width: ListView.view ? ListView.view.width : 0
            height: 64
            Text { text: parent.modelData }
            MouseArea { anchors.fill: parent; onClicked: {} }
        }
    }
}
)");
        QVERIFY(root);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        auto* sheet = root->property("sheet").value<QObject*>();
        auto* page = root->property("page").value<QQuickItem*>();
        QMetaObject::invokeMethod(sheet, "open");
        QVERIFY(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }, 5000));
        QQuickItem* list = test::findNamed(qml.window().contentItem(), QStringLiteral("testHistoryList"));
        QVERIFY(list);
        QVERIFY(QTest::qWaitFor([&] { return list->property("contentHeight").toReal() > list->height(); }, 5000));

        wheel(qml.window(), list, 5);
        QVERIFY2(QTest::qWaitFor([&] { return list->property("contentY").toReal() > 100; }, 5000),
                 qPrintable(QString::number(list->property("contentY").toReal())));
        QCOMPARE(page->property("contentY").toReal(), 0.0);

        QTest::keyClick(&qml.window(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }, 5000));
    }

    // Over the dimmed part the wheel moves nothing beneath; over the notice's long body it
    // scrolls the body.
    void bottomSheetsKeepTheWheel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("notice") << QStringLiteral("notice");
        QTest::newRow("theme") << QStringLiteral("themeSheet");
    }
    void bottomSheetsKeepTheWheel()
    {
        QFETCH(QString, name);
        auto c = container();
        test::QmlFixture qml(*c);
        QQuickItem* root = qml.loadSource(R"(
import QtQuick
import Tavrel.App
Item {
    property alias page: page
    Flickable {
        id: page
        anchors.fill: parent
        contentHeight: 3000
    }
    NoticeDetailSheet { objectName: "notice" }
    ThemeSelectorSheet { objectName: "themeSheet" }
}
)");
        QVERIFY(root);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        auto* page = root->property("page").value<QQuickItem*>();
        auto* sheet = root->findChild<QQuickItem*>(name);
        QVERIFY(sheet);
        if (name == u"notice")
            QMetaObject::invokeMethod(sheet, "show", Q_ARG(QVariant, QStringLiteral("<p>维护</p>").repeated(80)),
                                      Q_ARG(QVariant, QString()), Q_ARG(QVariant, QStringLiteral("系统维护通知")));
        else QMetaObject::invokeMethod(sheet, "show");
        QVERIFY(sheet->property("opened").toBool());

        QQuickItem* dim = new QQuickItem(root);
        dim->setSize(QSizeF(root->width(), 40));
        wheel(qml.window(), dim, 3);
        QTest::qWait(50);
        QCOMPARE(page->property("contentY").toReal(), 0.0);

        if (QQuickItem* body = test::findNamed(sheet, QStringLiteral("noticeBody"))) {
            QVERIFY(QTest::qWaitFor([&] { return body->property("contentHeight").toReal() > body->height(); }, 5000));
            wheel(qml.window(), body, 3);
            QVERIFY(QTest::qWaitFor([&] { return body->property("contentY").toReal() > 0; }, 5000));
            QCOMPARE(page->property("contentY").toReal(), 0.0);
        }
    }

    // A card beneath that listens through a TapHandler, as the speed test's records and the
    // account page's bind cards do. A surface closed by its button's TapHandler (hidden, or its
    // panel unloaded as the bind sheet's is) keeps the whole closing gesture, the click that
    // closed it included; a surface that a tap on the card opened keeps the rest of that
    // gesture, so the second click of a double click does not close it as a tap on its barrier.
    // A click elsewhere after it is the card's own.
    void layersKeepTheirGestures_data()
    {
        QTest::addColumn<QString>("form"); // how the surface goes: "hide" or "unload"
        QTest::addColumn<bool>("opening"); // the gesture opens the surface, else closes it
        QTest::addColumn<int>("clicks");
        QTest::newRow("hidden by its button, one click") << "hide" << false << 1;
        QTest::newRow("hidden by its button, double click") << "hide" << false << 2;
        QTest::newRow("unloaded by its button, one click") << "unload" << false << 1;
        QTest::newRow("unloaded by its button, triple click") << "unload" << false << 3;
        QTest::newRow("opened by a double click on the card") << "hide" << true << 2;
        QTest::newRow("loaded by a triple click on the card") << "unload" << true << 3;
    }
    // The hidden surface is built as the speed test's details sheet is: a card that keeps its
    // taps, a view in it, the button in the view.
    void layersKeepTheirGestures()
    {
        QFETCH(QString, form);
        QFETCH(bool, opening);
        QFETCH(int, clicks);
        // A slow double clicker: a busy machine's delays between the clicks stay in one gesture.
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(60000);
        const auto restore =
            qScopeGuard([interval] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(interval); });
        auto c = container();
        test::QmlFixture qml(*c);
        QQuickItem* root = qml.loadSource(kLayers);
        QVERIFY(root);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        root->setProperty("form", form);
        QQuickWindow& window = qml.window();
        const auto click = [&](QPoint at) {
            QTest::mousePress(&window, Qt::LeftButton, {}, at);
            QTest::mouseRelease(&window, Qt::LeftButton, {}, at);
        };
        const QPoint onButton(200, 530);
        if (!opening) {
            QMetaObject::invokeMethod(root, "show");
            QVERIFY(QTest::qWaitFor([&] { return root->property("up").toBool(); }, 5000));
            QTest::qWait(300); // the surface's entry
        }
        for (int i = 0; i < clicks; ++i) click(onButton);
        QTest::qWait(100);
        if (opening) {
            QCOMPARE(root->property("taps").toInt(), 1);
            QVERIFY2(root->property("up").toBool(), "the rest of the opening gesture closed the surface");
            return;
        }
        QVERIFY(!root->property("up").toBool());
        QCOMPARE(root->property("taps").toInt(), 0);
        // A click elsewhere is a gesture of its own, for the card now in sight.
        click(QPoint(200, 100));
        QVERIFY(QTest::qWaitFor([&] { return root->property("taps").toInt() == 1; }, 5000));
    }

    // A click on what a layer draws keeps it, whatever takes no press there (a card's fill, a
    // text beside it, an outline, a gradient): only a click beside all of it, pressed and
    // released there, is a tap on the barrier. A box that draws nothing, a see-through or hidden
    // fill and what a clip cuts off are beside it.
    void aClickOnWhatALayerDrawsKeepsIt_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("taps");
        QTest::newRow("a card's fill") << QPoint(50, 50) << QPoint(50, 50) << 0;
        QTest::newRow("a text beyond its card") << QPoint(15, 127) << QPoint(15, 127) << 0;
        QTest::newRow("a box that draws nothing") << QPoint(250, 50) << QPoint(250, 50) << 1;
        QTest::newRow("a fill in that box") << QPoint(205, 5) << QPoint(205, 5) << 0;
        QTest::newRow("inside an outline") << QPoint(50, 250) << QPoint(50, 250) << 0;
        QTest::newRow("a gradient") << QPoint(250, 250) << QPoint(250, 250) << 0;
        QTest::newRow("a clipped fill's shown part") << QPoint(50, 470) << QPoint(50, 470) << 0;
        QTest::newRow("what the clip cuts off") << QPoint(50, 550) << QPoint(50, 550) << 1;
        QTest::newRow("a see-through fill") << QPoint(250, 450) << QPoint(250, 450) << 1;
        QTest::newRow("a hidden fill") << QPoint(250, 650) << QPoint(250, 650) << 1;
        QTest::newRow("beside everything") << QPoint(350, 720) << QPoint(350, 720) << 1;
        QTest::newRow("pressed on the card, released beside") << QPoint(50, 50) << QPoint(350, 720) << 0;
        QTest::newRow("pressed beside, released on the card") << QPoint(350, 720) << QPoint(50, 50) << 0;
    }
    void aClickOnWhatALayerDrawsKeepsIt()
    {
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        QFETCH(int, taps);
        auto c = container();
        test::QmlFixture qml(*c);
        QQuickItem* root = qml.loadSource(R"(
import QtQuick
import Tavrel.App
Item {
    id: root
    property int taps: 0
    readonly property bool up: layer.visible
    WindowLayer {
        id: layer
        shown: true
        onBarrierTapped: root.taps++
        Rectangle {
            width: 100; height: 100; color: "white"
            Text { x: 10; y: 120; text: "from 127.0.0.1" }
        }
        Rectangle {
            x: 200; width: 100; height: 100; color: "transparent"
            Rectangle { width: 20; height: 20; color: "white" }
        }
        Rectangle { y: 200; width: 100; height: 100; color: "transparent"; border.width: 1; border.color: "gray" }
        Rectangle {
            x: 200; y: 200; width: 100; height: 100
            gradient: Gradient { GradientStop { position: 0; color: "red" } GradientStop { position: 1; color: "blue" } }
        }
        Item {
            y: 400; width: 100; height: 100; clip: true
            Rectangle { y: 50; width: 100; height: 200; color: "white" }
        }
        Rectangle { x: 200; y: 400; width: 100; height: 100; color: "white"; opacity: 0 }
        Rectangle { x: 200; y: 600; width: 100; height: 100; color: "white"; visible: false }
    }
}
)");
        QVERIFY(root);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        QVERIFY(QTest::qWaitFor([&] { return root->property("up").toBool(); }, 5000));
        QTest::mousePress(&qml.window(), Qt::LeftButton, {}, press);
        QTest::mouseMove(&qml.window(), release);
        QTest::mouseRelease(&qml.window(), Qt::LeftButton, {}, release);
        QCOMPARE(root->property("taps").toInt(), taps);
    }

    // A program too busy to take the clicks of a double click as they come (its close button
    // works for 0.7 s, longer than the gesture interval): the second click, stamped by the window
    // system a moment after the first, is the same gesture and reaches nothing beneath.
    void aBusyProgramKeepsTheGesture_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("hidden") << "hide";
        QTest::newRow("unloaded") << "unload";
    }
    void aBusyProgramKeepsTheGesture()
    {
        QFETCH(QString, form);
        QVERIFY(QGuiApplication::styleHints()->mouseDoubleClickInterval() < 700);
        auto c = container();
        test::QmlFixture qml(*c);
        QQuickItem* root = qml.loadSource(kLayers);
        QVERIFY(root);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        root->setProperty("form", form);
        root->setProperty("busyMs", 700);
        QMetaObject::invokeMethod(root, "show");
        QVERIFY(QTest::qWaitFor([&] { return root->property("up").toBool(); }, 5000));
        QTest::qWait(300); // the surface's entry
        test::clickGesture(&qml.window(), QPoint(200, 530), 2);
        QTest::qWait(100);
        QVERIFY(!root->property("up").toBool());
        QCOMPARE(root->property("taps").toInt(), 0);
    }

    // The sample server list's snack bar lies over the cards: a click on its action runs the
    // action alone, and the card's button beneath the bar hears nothing of it.
    void snackBarActionKeepsItsClick()
    {
        auto c = container();
        test::QmlFixture qml(*c);
        QQuickItem* root = qml.loadSource(R"(
import QtQuick
import Tavrel.App
Item {
    id: root
    property int beneath: 0
    property int actions: 0
    property alias snack: snack
    MouseArea { anchors.fill: parent; onPressed: root.beneath++ }
    ServerListSnackBar { id: snack }
}
)");
        QVERIFY(root);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        QObject* snack = root->property("snack").value<QObject*>();
        QVERIFY(QMetaObject::invokeMethod(snack, "show", Q_ARG(QVariant, QStringLiteral("已连接到 日本 - 东京")),
                                          Q_ARG(QVariant, QStringLiteral("#2E7D32")),
                                          Q_ARG(QVariant, QStringLiteral("查看详情")), Q_ARG(QVariant, QVariant())));
        root->setProperty("actions", 0);
        QQmlExpression callback(qmlContext(root), root,
                                QStringLiteral("snack.actionCallback = function() { root.actions++ }"));
        callback.evaluate();
        QQuickItem* action = test::findText(root, QStringLiteral("查看详情"));
        QVERIFY(action);
        QTest::mouseClick(&qml.window(), Qt::LeftButton, {},
                          action->mapToScene(QPointF(action->width() / 2, action->height() / 2)).toPoint());
        QVERIFY(QTest::qWaitFor([&] { return root->property("actions").toInt() == 1; }, 5000));
        QCOMPARE(root->property("beneath").toInt(), 0);
    }
};

QTEST_MAIN(TestSheets)
#include "tst_sheets.moc"
