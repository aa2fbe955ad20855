#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>

#include "base/platform/preference_storage.h"
#include "app/core/platform/system_tray.h"
#include "app/core/preferences/locale_preferences.h"
#include "base/preferences/preference_store.h"
#include "app/feature/desktop/model/desktop_close_behavior.h"
#include "tests/fixtures/fakes.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/await.h"

using namespace tavrel;
using namespace tavrel::desktop;

namespace {

struct Sheet {
    std::shared_ptr<test::RecordingStore> store = std::make_shared<test::RecordingStore>();
    std::shared_ptr<platform::FakeSystemTray> tray = std::make_shared<platform::FakeSystemTray>();
    std::unique_ptr<di::Container> c;
    std::unique_ptr<test::QmlFixture> qml;

    explicit Sheet(std::optional<QString> stored = std::nullopt, bool trayHost = true)
    {
        tray->available = trayHost;
        if (stored) store->set("desktop_close_behavior", *stored);
        store->ops.clear();
        c = std::make_unique<di::Container>(std::vector<di::Override>{
            preferenceStorageProvider.overrideWithValue(store),
            platform::systemTrayProvider.overrideWithValue(std::shared_ptr<platform::SystemTray>(tray)),
            localePreferencesProvider.overrideWith(
                [](di::Ref&) { return std::make_shared<LocalePreferences>(AppLocale::zh); }),
        });
        test::await(c->future(sharedPreferencesProvider));
        qml = std::make_unique<test::QmlFixture>(*c);
    }

    /// Taps the middle of `item` in the window.
    void tap(QQuickItem* item)
    {
        QVERIFY(QTest::qWaitForWindowExposed(&qml->window()));
        // Apart from any earlier click in time, so it is no double click.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&qml->window(), Qt::LeftButton, {}, centre.toPoint());
    }
};

} // namespace

class TestDesktopCloseSheet : public QObject {
    Q_OBJECT

private slots:
    void choosingADifferentOptionStoresIt()
    {
        test::WarningCapture warnings;
        Sheet s;
        QQuickItem* label = s.qml->load("qrc:/Tavrel/App/DesktopCloseBehaviorLabel.qml");
        QQuickItem* sheet = s.qml->load("qrc:/Tavrel/App/DesktopCloseBehaviorSelectorSheet.qml");
        QVERIFY(label && sheet);
        QVERIFY(test::findText(label, "收起到系统托盘"));
        QMetaObject::invokeMethod(sheet, "show");
        QVERIFY(sheet->isVisible());
        QVERIFY(test::findNamed(s.qml->window().contentItem(), "close-behavior-1")->property("selected").toBool());
        QVERIFY(test::findText(s.qml->window().contentItem(), "关闭窗口时"));
        QVERIFY(test::findText(s.qml->window().contentItem(), "停止连接并彻底退出Tavrel"));
        s.qml->screenshot("close_behavior_sheet");

        s.tap(test::findNamed(s.qml->window().contentItem(), "close-behavior-0"));
        QVERIFY(!sheet->isVisible());
        QTRY_COMPARE(s.c->read(desktopCloseBehaviorProvider), DesktopCloseBehavior::quitApp);
        QCOMPARE(s.store->get("desktop_close_behavior"), std::optional<QVariant>(QStringLiteral("quitApp")));
        QTRY_VERIFY(test::findText(label, "退出应用"));
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // Without a tray host the close button minimises (the window could not be found again
    // hidden): the sheet says so, and says nothing of it while a tray host runs.
    void withoutATrayTheSheetSaysWhyItMinimises()
    {
        for (const bool trayHost : {false, true}) {
            Sheet s(std::nullopt, trayHost);
            QQuickItem* sheet = s.qml->load("qrc:/Tavrel/App/DesktopCloseBehaviorSelectorSheet.qml");
            QMetaObject::invokeMethod(sheet, "show");
            QQuickItem* note = test::findNamed(s.qml->window().contentItem(), "close-behavior-no-tray");
            QVERIFY(note);
            if (trayHost) {
                QTest::qWait(20);
                QVERIFY(!note->isVisible());
                continue;
            }
            QTRY_VERIFY(note->isVisible());
            QVERIFY(note->property("text").toString().contains(QStringLiteral("最小化到任务栏")));
            s.qml->screenshot("close_behavior_sheet_no_tray");
        }
    }

    void tappingTheSelectedOptionOnlyCloses()
    {
        Sheet s(QStringLiteral("quitApp"));
        QQuickItem* sheet = s.qml->load("qrc:/Tavrel/App/DesktopCloseBehaviorSelectorSheet.qml");
        QMetaObject::invokeMethod(sheet, "show");
        QVERIFY(test::findNamed(s.qml->window().contentItem(), "close-behavior-0")->property("selected").toBool());
        s.tap(test::findNamed(s.qml->window().contentItem(), "close-behavior-0"));
        QVERIFY(!sheet->isVisible());
        QTest::qWait(20);
        QVERIFY(s.store->ops.isEmpty());
    }

    // Esc closes the sheet as a tap outside does, and changes nothing.
    void escapeClosesWithoutAChange()
    {
        Sheet s(QStringLiteral("quitApp"));
        QQuickItem* sheet = s.qml->load("qrc:/Tavrel/App/DesktopCloseBehaviorSelectorSheet.qml");
        QVERIFY(QTest::qWaitForWindowExposed(&s.qml->window()));
        s.qml->window().requestActivate();
        QMetaObject::invokeMethod(sheet, "show");
        QVERIFY(sheet->isVisible());
        QTest::keyClick(&s.qml->window(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !sheet->isVisible(); }, 2000));
        QTest::qWait(20);
        QVERIFY(s.store->ops.isEmpty());
    }
};

QTEST_MAIN(TestDesktopCloseSheet)
#include "tst_desktop_close_sheet.moc"
