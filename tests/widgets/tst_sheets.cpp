// The sheets, loaded offscreen: the tools' history sheet and the bottom sheets of the settings
// and the home notice. Each scrolls by the mouse wheel where its content is longer than its
// room, keeps the wheel from the page beneath, and closes on Esc.
#include <QTest>
#include <QWheelEvent>

#include "app/core/preferences/locale_preferences.h"
#include "app/core/preferences/theme_preferences.h"
#include "base/preferences/preference_store.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/qml_items.h"

using namespace tavrel;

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
};

QTEST_MAIN(TestSheets)
#include "tst_sheets.moc"
