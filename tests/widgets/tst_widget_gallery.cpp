#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QQmlNetworkAccessManagerFactory>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "base/platform/url_launcher.h"
#include "app/core/preferences/locale_preferences.h"
#include "base/preferences/preference_store.h"
#include "app/core/preferences/theme_preferences.h"
#include "app/core/widgets/brand_dialogs.h"
#include "app/core/toast/toast.h"
#include "app/core/widgets/loading_hud.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/await.h"
#include "tests/support/gestures.h"
#include "tests/support/qml_items.h"

using namespace tavrel;

namespace {

/// A launcher that records what it was asked and answers as told.
class FakeUrlLauncher final : public platform::UrlLauncher {
public:
    QCoro::Task<bool> launch(QUrl url) override
    {
        launched << url.toString();
        co_return answer;
    }
    QStringList launched;
    bool answer = true;
};

// Every shared element on one page, for the eye and for the warning check.
const char* kGallery = R"(
import QtQuick
import Tavrel.App

Rectangle {
    color: Theme.pageBackground
    Flickable {
        id: list
        anchors.fill: parent
        contentHeight: column.height + 40
        Column {
            id: column
            x: 16; y: 16
            width: parent.width - 32
            spacing: 12
            Row {
                spacing: 12
                BrandLoadingIndicator {}
                BrandLoadingIndicator { size: 24; logoSize: 16 }
                BrandLoadingIndicator { size: 15; logoSize: 10; strokeWidth: 1.4 }
                BrandLogoMark {}
                BrandLogoMark { size: 76; logoSize: 46 }
                CampaignLogoBadge {}
                ShimmerSkeleton {}
            }
            Row {
                spacing: 8
                CountryFlag { isoCode: "jp" }
                CountryFlag { isoCode: "USA" }
                CountryFlag { isoCode: "DE" }
                CountryFlag { isoCode: "" }
                AppSvgIcon { preset: AppIcons.lock(16) }
                AppSvgIcon { preset: AppIcons.shieldSolid() }
                AppSvgIcon { preset: AppIcons.mobileAlt(16) }
                AppSvgIcon { preset: AppIcons.faInfoCircle() }
                AppSvgIcon { preset: AppIcons.faClock() }
                AppSvgIcon { assetName: "assets/icons/crown.svg"; size: 18; color: "#F59E0B" }
                Rectangle {
                    width: 90; height: 20; color: "#7C3AED"
                    Row {
                        anchors.centerIn: parent
                        spacing: 4
                        AppSvgIcon { preset: AppIcons.faHeadset() }
                        AppSvgIcon { preset: AppIcons.faBolt() }
                        AppSvgIcon { preset: AppIcons.faGlobe() }
                    }
                }
            }
            Row {
                spacing: 8
                CapsuleToggle { items: ["智能分流", "全局代理"]; selectedIndex: 0 }
                ThemeLabel { mode: 0 }
                ThemeLabel { mode: 2 }
                CampaignTag { label: "限时" }
            }
            NoticeBanner { width: parent.width; text: "系统维护通知" }
            NoticeBanner { width: parent.width; text: "这是一条很长很长的公告标题，它放不下一行，所以会横向滚动显示给用户看" }
            BrandDialog {
                title: "退出登录"
                message: "确定要退出当前账号吗？退出后需要重新登录。"
                actions: [{ label: "取消", onPressed: function() {} },
                          { label: "退出", isPrimary: true, isDestructive: true, onPressed: function() {} }]
            }
            BrandDialog {
                title: "设备管理"
                message: "没有操作按钮的对话框"
                BrandInfoBox {
                    width: parent.width
                    title: "提示"
                    Text { text: "信息框内容"; color: "#667085" }
                }
            }
            CampaignPrimaryButton { width: parent.width; label: "立即领取" }
            CampaignPrimaryButton { width: parent.width; label: "领取中"; enabledAction: false }
            Row {
                spacing: 12
                BrandLoadingSwitcher {
                    width: 80; height: 40
                    isLoading: true
                    content: Component { Text { text: "内容" } }
                }
                BrandLoadingSwitcher {
                    width: 80; height: 40
                    isLoading: false
                    content: Component { Text { text: "内容"; color: Theme.colors.onSurface } }
                }
                CampaignDot { size: 10; color: "#F59E0B" }
                CampaignDialogFrame {
                    width: 200
                    closeButtonColor: "#66000000"
                    card: Component { Rectangle { height: 60; radius: 28; color: "#7C3AED" } }
                }
            }
            AnimatedVisibility {
                width: parent.width
                shown: true
                Text { text: "AnimatedVisibility"; color: Theme.colors.onSurface }
            }
        }
    }
}
)";

/// Every request the QML engine's loaders make (they run on their own threads), each answered
/// at once with an error instead of reaching out.
class RecordingNetwork final : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override { return new Manager(*this, parent); }
    QStringList requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

private:
    class Manager final : public QNetworkAccessManager {
    public:
        Manager(RecordingNetwork& log, QObject* parent) : QNetworkAccessManager(parent), m_log(log) { }

    protected:
        QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
        {
            {
                QMutexLocker lock(&m_log.m_mutex);
                m_log.m_requests << request.url().toString();
            }
            return QNetworkAccessManager::createRequest(op, QNetworkRequest(QUrl(QStringLiteral("blocked:"))), data);
        }

    private:
        RecordingNetwork& m_log;
    };

    mutable QMutex m_mutex;
    QStringList m_requests;
};

} // namespace

class TestWidgetGallery : public QObject {
    Q_OBJECT
    std::shared_ptr<FakeUrlLauncher> m_launcher;

    std::unique_ptr<di::Container> container(AppThemeMode mode)
    {
        m_launcher = std::make_shared<FakeUrlLauncher>();
        std::shared_ptr<platform::UrlLauncher> launcher = m_launcher;
        return std::make_unique<di::Container>(std::vector<di::Override>{
            themePreferencesProvider.overrideWith(
                [mode](di::Ref& ref) { return std::make_shared<ThemePreferences>(mode, &ref.container()); }),
            localePreferencesProvider.overrideWith(
                [](di::Ref&) { return std::make_shared<LocalePreferences>(AppLocale::zh); }),
            platform::urlLauncherProvider.overrideWithValue(launcher),
            sharedPreferencesProvider.overrideWithFuture([](di::Ref) -> QCoro::Task<std::shared_ptr<PreferenceStore>> {
                co_return std::make_shared<MemoryPreferenceStore>();
            }),
        });
    }

    static QQuickItem* loadInline(test::QmlFixture& qml, const QByteArray& source)
    {
        QQmlComponent component(&qml.engine());
        component.setData(source, QUrl(QStringLiteral("qrc:/Tavrel/App/TestInline.qml")));
        if (!component.isReady()) {
            qWarning("%s", qPrintable(component.errorString()));
            return nullptr;
        }
        auto* item = qobject_cast<QQuickItem*>(component.create());
        if (!item) return nullptr;
        item->setParentItem(qml.window().contentItem());
        item->setSize(QSizeF(qml.window().width(), qml.window().height()));
        return item;
    }

    /// Clicks the centre of the text item `text` under `root`.
    static bool clickText(test::QmlFixture& qml, QQuickItem* root, const QString& text)
    {
        // The window-wide dialogs lie in the window's overlay, outside the loaded item.
        QQuickItem* item = test::findText(root, text);
        if (!item) item = test::findText(qml.window().contentItem(), text);
        if (!item || !item->isVisible()) return false;
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, at.toPoint());
        return true;
    }

private slots:
    void gallery_data()
    {
        QTest::addColumn<AppThemeMode>("mode");
        QTest::newRow("light") << AppThemeMode::light;
        QTest::newRow("dark") << AppThemeMode::dark;
    }
    void gallery()
    {
        QFETCH(AppThemeMode, mode);
        auto c = container(mode);
        test::QmlFixture qml(*c);
        test::WarningCapture warnings;
        std::unique_ptr<QQuickItem> page(loadInline(qml, kGallery));
        QVERIFY(page);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        QTest::qWait(300);
        qml.screenshot(QStringLiteral("widgets-gallery-%1").arg(mode == AppThemeMode::dark ? "dark" : "light"));
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // The gallery's endless motions (spinners, shimmer) run while the window is on screen and
    // stop, every one, while it is hidden or minimised: no animation timer then. On show they
    // run again.
    void endlessMotionStopsWhileTheWindowShowsNothing_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("hidden") << false;
        QTest::newRow("minimised") << true;
    }
    void endlessMotionStopsWhileTheWindowShowsNothing()
    {
        QFETCH(bool, minimise);
        auto c = container(AppThemeMode::light);
        test::QmlFixture qml(*c);
        std::unique_ptr<QQuickItem> page(loadInline(qml, kGallery));
        QVERIFY(page);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        const auto running = [&] {
            QStringList out;
            for (QObject* a : test::endlessMotions(page.get()))
                if (a->property("running").toBool()) out << QString::fromLatin1(a->metaObject()->className());
            return out;
        };
        // The three loading indicators' arcs and the shimmer's band at least.
        QTRY_VERIFY2(running().size() >= 4, qPrintable(running().join(' ')));
        const int moving = running().size();
        if (minimise) qml.window().showMinimized();
        else qml.window().hide();
        QTRY_VERIFY2(running().isEmpty(), qPrintable(running().join(' ')));
        qml.window().showNormal();
        QTRY_COMPARE(running().size(), moving);
    }

    void overlays_data() { gallery_data(); }
    void overlays()
    {
        QFETCH(AppThemeMode, mode);
        const QString theme = mode == AppThemeMode::dark ? "dark" : "light";
        auto c = container(mode);
        test::QmlFixture qml(*c);
        test::WarningCapture warnings;
        std::unique_ptr<QQuickItem> root(loadInline(qml, R"(
import QtQuick
import Tavrel.App
Rectangle {
    color: Theme.pageBackground
    property alias notice: notice
    property alias themeSheet: themeSheet
    Text { y: 80; x: 20; text: "页面内容"; color: Theme.colors.onSurface }
    NoticeDetailSheet { id: notice }
    ThemeSelectorSheet { id: themeSheet }
    BrandDialogHost { anchors.fill: parent }
    LoadingHUDLayer { anchors.fill: parent }
}
)"));
        QVERIFY(root);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));

        // The confirm dialog: the red button answers true, cancel false.
        auto yes = widgets::showBrandConfirmDialog("退出登录", "确定要退出当前账号吗？", "退出", "取消");
        QTest::qWait(50);
        qml.screenshot("widgets-confirm-" + theme);
        QVERIFY(clickText(qml, root.get(), "退出"));
        QCOMPARE(test::await(std::move(yes)), widgets::ConfirmResult(true));
        auto no = widgets::showBrandConfirmDialog("退出登录", "确定要退出当前账号吗？", "退出", "取消");
        QTest::qWait(20);
        QVERIFY(clickText(qml, root.get(), "取消"));
        QCOMPARE(test::await(std::move(no)), widgets::ConfirmResult(false));
        auto none = widgets::showBrandConfirmDialog("t", "m", "是", "否");
        QTest::qWait(20);
        QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, QPoint(5, 5)); // the barrier
        QCOMPARE(test::await(std::move(none)), widgets::ConfirmResult());

        // The HUD over everything.
        widgets::LoadingHud::instance().show("正在加载数据...");
        QTest::qWait(400);
        qml.screenshot("widgets-hud-" + theme);
        QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(widgets::LoadingHud::instance().showing()); // not dismissible
        widgets::LoadingHud::instance().hide();

        // The notice sheet: without an address only "关闭"; with one, "查看详情" opens the page.
        auto* notice = root->property("notice").value<QQuickItem*>();
        QMetaObject::invokeMethod(notice, "show",
                                  Q_ARG(QVariant,
                                        "<h3>维护</h3><p>今晚 <b>22:00</b> 维护。</p>"
                                        "<ul><li>一</li><li>二</li></ul><a href=\"https://x.example\">链接</a>"),
                                  Q_ARG(QVariant, QString()), Q_ARG(QVariant, "系统维护通知"));
        QTest::qWait(50);
        // The sheet shows on the window's overlay, outside the page's items.
        QQuickItem* const window = qml.window().contentItem();
        QVERIFY(test::findText(window, "系统维护通知"));
        QVERIFY(!test::findShownText(window, "查看详情"));
        QMetaObject::invokeMethod(notice, "show", Q_ARG(QVariant, "<p>内容</p>"), Q_ARG(QVariant, "example.com/notice"),
                                  Q_ARG(QVariant, "系统维护通知"));
        QTest::qWait(50);
        qml.screenshot("widgets-notice-" + theme);
        QVERIFY(clickText(qml, window, "查看详情"));
        QTest::qWait(50);
        QVERIFY(!notice->isVisible());
        qml.screenshot("widgets-webpage-" + theme);
        QVERIFY(m_launcher->launched.isEmpty()); // never by itself
        m_launcher->answer = false;
        // A double click (one gesture by the window system's stamps) starts the browser once.
        QQuickItem* const open = test::findText(window, "打开页面");
        QVERIFY(open && open->isVisible());
        test::clickGesture(&qml.window(), open->mapToScene(QPointF(open->width() / 2, open->height() / 2)).toPoint(),
                           2);
        QTRY_COMPARE(m_launcher->launched, QStringList{"https://example.com/notice"});
        QTRY_VERIFY(test::findShownText(window, "无法打开页面"));

        // Back removes the page again.
        QTest::mouseClick(&qml.window(), Qt::LeftButton, {}, QPoint(32, 28));
        QTRY_VERIFY(!test::findShownText(window, "请在浏览器中打开页面"));

        // The theme sheet: choosing the current mode writes nothing; another switches.
        auto* themeSheet = root->property("themeSheet").value<QQuickItem*>();
        QMetaObject::invokeMethod(themeSheet, "show");
        QTest::qWait(50);
        qml.screenshot("widgets-theme-sheet-" + theme);
        QVERIFY(clickText(qml, window, mode == AppThemeMode::dark ? "深色模式" : "浅色模式"));
        QVERIFY(!themeSheet->isVisible());
        QTest::qWait(50);
        QCOMPARE(c->read(themePreferencesProvider), mode);
        QMetaObject::invokeMethod(themeSheet, "show");
        QTest::qWait(20);
        const QString other = mode == AppThemeMode::dark ? "浅色模式" : "深色模式";
        QVERIFY(clickText(qml, window, other));
        QVERIFY(!themeSheet->isVisible());
        QTRY_COMPARE(c->read(themePreferencesProvider),
                     mode == AppThemeMode::dark ? AppThemeMode::light : AppThemeMode::dark);
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // Hostile notice bodies drawn by the sheet's own rich text: nothing is fetched. The same body
    // given raw to a rich text element does fetch, so each case really is one.
    void noticeSheetFetchesNothing_data()
    {
        QTest::addColumn<QString>("html");
        const QString far = QStringLiteral("http://198.51.100.1/x.png");
        QTest::newRow("quoted > then background")
            << "<table><tr><td title=\">\" background=\"" + far + "\">t</td></tr></table>";
        QTest::newRow("quoted > then style url") << "<p title=\">\" style=\"background-image:url(" + far + ")\">t</p>";
        QTest::newRow("entity in url(") << "<p style=\"background-image:u&#114;l(" + far + ")\">t</p>";
        QTest::newRow("single-quoted > then bare background")
            << "<table><tr><td title='a>b' background=" + far + ">t</td></tr></table>";
        QTest::newRow("encoded scheme in background")
            << "<table background=\"&#104;ttp://198.51.100.1/x.png\"><tr><td>t</td></tr></table>";
        QTest::newRow("img behind a quoted >") << "<p title=\">\"><img src=\"" + far + "\"></p>";
    }
    void noticeSheetFetchesNothing()
    {
        QFETCH(QString, html);
        RecordingNetwork network;
        auto c = container(AppThemeMode::light);
        test::QmlFixture qml(*c);
        qml.engine().setNetworkAccessManagerFactory(&network);
        std::unique_ptr<QQuickItem> root(loadInline(qml, R"(
import QtQuick
import Tavrel.App
Item {
    property alias notice: notice
    property alias raw: raw
    Text { id: raw; width: 300; textFormat: Text.RichText }
    NoticeDetailSheet { id: notice }
}
)"));
        QVERIFY(root);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        auto* notice = root->property("notice").value<QQuickItem*>();
        QMetaObject::invokeMethod(notice, "show", Q_ARG(QVariant, html), Q_ARG(QVariant, QString()),
                                  Q_ARG(QVariant, "通知"));
        QTRY_VERIFY(notice->isVisible());
        QTest::qWait(400);
        QCOMPARE(network.requests(), QStringList());

        root->property("raw").value<QQuickItem*>()->setProperty("text", html);
        QTRY_VERIFY(!network.requests().isEmpty());
        QVERIFY2(network.requests().constFirst().startsWith("http://198.51.100.1/"),
                 qPrintable(network.requests().join(' ')));
    }

    void pullToRefreshOnAList()
    {
        auto c = container(AppThemeMode::light);
        test::QmlFixture qml(*c);
        test::WarningCapture warnings;
        std::unique_ptr<QQuickItem> root(loadInline(qml, R"(
import QtQuick
import Tavrel.App
CustomRefreshIndicator {
    id: refresher
    property int refreshes: 0
    flickable: list
    onRefresh: refreshes++
    ListView {
        id: list
        anchors.fill: parent
        model: 40
        delegate: Text { required property int index; text: "行 " + index; height: 30 }
    }
}
)"));
        QVERIFY(root);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        // A pull of more than a quarter of the list's height, released.
        QPoint at(200, 100);
        QTest::mousePress(&qml.window(), Qt::LeftButton, {}, at);
        for (int i = 0; i < 60; ++i) { // the list follows a pull past its top with resistance
            at.ry() += 10;
            QTest::mouseMove(&qml.window(), at, 16);
        }
        QTest::qWait(50);
        qml.screenshot("widgets-refresh-armed");
        QTest::mouseRelease(&qml.window(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(root->property("refreshes").toInt(), 1);
        QVERIFY(test::findText(root.get(), "正在刷新..."));
        QMetaObject::invokeMethod(root.get(), "finishRefresh");
        QTRY_VERIFY(test::findText(root.get(), "刷新完成"));
        // Qt's own note when the list's rebound and the indicator's animations stop in the same
        // frame offscreen; it says nothing about the elements.
        warnings.messages.removeAll(QStringLiteral("QUnifiedTimer::stopAnimationDriver: driver is not running"));
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // While the loading card shows it holds the keyboard: keys reach neither the page below
    // nor a popup under it.
    void hudHoldsTheKeyboard()
    {
        auto c = container(AppThemeMode::light);
        test::QmlFixture qml(*c);
        test::WarningCapture warnings;
        QQuickItem* root = qml.loadSource(R"(
import QtQuick
import Tavrel.App
Item {
    property int keys: 0
    Item { id: field; objectName: "field"; anchors.fill: parent; focus: true; Keys.onPressed: parent.keys++ }
    WindowLayers { anchors.fill: parent }
}
)");
        QVERIFY(root);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        qml.window().requestActivate();
        QQuickItem* field = root->findChild<QQuickItem*>(QStringLiteral("field"));
        field->forceActiveFocus();
        QTest::keyClick(&qml.window(), Qt::Key_A);
        QCOMPARE(root->property("keys").toInt(), 1);

        widgets::LoadingHud::instance().show("正在加载数据...");
        QTest::qWait(50);
        QTest::keyClick(&qml.window(), Qt::Key_A);
        QTest::keyClick(&qml.window(), Qt::Key_Return);
        QCOMPARE(root->property("keys").toInt(), 1);
        widgets::LoadingHud::instance().hide();
        QTest::qWait(50);
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // Escape closes every bottom sheet and dialog as a tap beside it does.
    void escapeClosesSheetsAndDialogs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantList>("args"); // what its show() takes
        QTest::newRow("notice sheet") << "notice" << QVariantList{"<p>x</p>", "", "通知"};
        QTest::newRow("theme sheet") << "themeSheet" << QVariantList{};
        QTest::newRow("membership dialog") << "membership" << QVariantList{"需要会员", 100};
    }
    void escapeClosesSheetsAndDialogs()
    {
        QFETCH(QString, name);
        QFETCH(QVariantList, args);
        auto c = container(AppThemeMode::light);
        test::QmlFixture qml(*c);
        test::WarningCapture warnings;
        QQuickItem* root = qml.loadSource(R"(
import QtQuick
import Tavrel.App
Item {
    NoticeDetailSheet { id: notice; objectName: "notice" }
    ThemeSelectorSheet { id: themeSheet; objectName: "themeSheet" }
    MembershipRequiredDialog { id: membership; objectName: "membership" }
}
)");
        QVERIFY(root);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        qml.window().requestActivate();
        QObject* shown = root->findChild<QObject*>(name);
        QVERIFY(shown);
        if (args.size() == 3)
            QMetaObject::invokeMethod(shown, "show", Q_ARG(QVariant, args[0]), Q_ARG(QVariant, args[1]),
                                      Q_ARG(QVariant, args[2]));
        else if (args.size() == 2)
            QMetaObject::invokeMethod(shown, "show", Q_ARG(QVariant, args[0]), Q_ARG(QVariant, args[1]));
        else QMetaObject::invokeMethod(shown, "show");
        QVERIFY(QTest::qWaitFor([&] { return shown->property("opened").toBool(); }, 2000));
        QTest::qWait(50);
        QTest::keyClick(&qml.window(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !shown->property("opened").toBool(); }, 2000));
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // A change of `shown` moves over 200 ms; a shown child's own height change applies at once.
    void animatedVisibilityAnimatesOnlyItsOwnChange()
    {
        auto c = container(AppThemeMode::light);
        test::QmlFixture qml(*c);
        test::WarningCapture warnings;
        QQuickItem* root = qml.loadSource(R"(
import QtQuick
import Tavrel.App
Item {
    property alias box: box
    property alias child: child
    AnimatedVisibility { id: box; width: 200; Rectangle { id: child; width: 200; height: 20 } }
}
)");
        QVERIFY(root);
        auto* box = root->property("box").value<QQuickItem*>();
        auto* child = root->property("child").value<QQuickItem*>();
        QTest::qWait(50);
        QCOMPARE(box->implicitHeight(), 20.0);

        child->setHeight(60);
        QCOMPARE(box->implicitHeight(), 60.0);

        box->setProperty("shown", false);
        QTest::qWait(60);
        const qreal midway = box->implicitHeight();
        QVERIFY2(midway > 0 && midway < 60, qPrintable(QString::number(midway)));
        QTRY_COMPARE(box->implicitHeight(), 0.0);
        box->setProperty("shown", true);
        QTRY_COMPARE(box->implicitHeight(), 60.0);
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // A toast lies above a dialog's barrier, also when the dialog is a popup (the
    // free-membership gift): it looks the same with the dialog open as without.
    void toastsLieAboveDialogBarriers()
    {
        auto c = container(AppThemeMode::light);
        test::QmlFixture qml(*c);
        test::WarningCapture warnings;
        QQuickItem* root = qml.loadSource(R"(
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tavrel.App
Rectangle {
    color: Theme.pageBackground
    property alias dialog: dialog
    Popup {
        id: dialog
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: 200
        height: 200
        modal: true
        T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }
    }
    WindowLayers { anchors.fill: parent }
}
)");
        QVERIFY(root);
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));
        Toast::error(QStringLiteral("今日名额已满"));
        QQuickItem* text = nullptr;
        QTRY_VERIFY((text = test::findText(qml.window().contentItem(), QStringLiteral("今日名额已满"))));
        QTest::qWait(700); // the toast's entry
        // A point on the card beside the (short, left-aligned) message.
        const QPoint at = text->mapToScene(QPointF(text->width() - 6, text->height() / 2)).toPoint();
        const QColor alone = qml.window().grabWindow().pixelColor(at);

        QMetaObject::invokeMethod(root->property("dialog").value<QObject*>(), "open");
        QTest::qWait(300);
        qml.screenshot(QStringLiteral("widgets-toast-over-dialog"));
        const QColor overDialog = qml.window().grabWindow().pixelColor(at);
        QVERIFY2(qAbs(alone.lightness() - overDialog.lightness()) <= 8,
                 qPrintable(alone.name() + " / " + overDialog.name()));
        Toast::hide();
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // A tooltip shows only while nothing that takes the pointer lies over its item, and draws in
    // its item's page: whatever comes over the item with the pointer resting on it hides it
    // (the page's own sheet, a modal popup and its dimming, a popup over the item, the drawer,
    // a brand question, a page pushed over it), and so does a pointer that comes onto the item
    // beneath the cover. A popup elsewhere that lets the pointer through leaves it in sight.
    void tooltipsShowOnlyOverTheirUncoveredItem_data()
    {
        QTest::addColumn<QString>("cover");
        QTest::addColumn<bool>("hides");
        QTest::newRow("a non-modal popup elsewhere") << "aside" << false;
        QTest::newRow("the page's own sheet") << "sheet" << true;
        QTest::newRow("a barrier that takes presses, not the hover") << "barrier" << true;
        QTest::newRow("a modal popup elsewhere, dimming") << "modal" << true;
        QTest::newRow("a non-modal popup over it") << "over" << true;
        QTest::newRow("the drawer") << "drawer" << true;
        QTest::newRow("a brand question") << "question" << true;
        QTest::newRow("a page pushed over it") << "push" << true;
    }
    void tooltipsShowOnlyOverTheirUncoveredItem()
    {
        QFETCH(QString, cover);
        QFETCH(bool, hides);
        auto c = container(AppThemeMode::light);
        test::QmlFixture qml(*c);
        test::WarningCapture warnings;
        QQuickItem* root = qml.loadSource(R"(
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tavrel.App
Rectangle {
    id: root
    color: Theme.pageBackground
    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Item {
            objectName: "page"
            PageIconButton {
                objectName: "button"
                x: 300
                y: 200
                assetName: "assets/icons/arrow-back.svg"
                tooltip: "返回上一页"
            }
            BottomSheet {
                objectName: "sheet"
                Text { text: "页面的面板" }
            }
            // A dialog's dimming of the page whose barrier takes presses only: the hover still
            // reaches the button beneath.
            Item {
                objectName: "barrier"
                anchors.fill: parent
                visible: false
                z: 900
                Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.54) }
                MouseArea { anchors.fill: parent }
            }
        }
    }
    Popup { objectName: "aside"; parent: T.Overlay.overlay; x: 10; y: 10; width: 60; height: 60 }
    Popup { objectName: "over"; parent: T.Overlay.overlay; x: 280; y: 180; width: 80; height: 80 }
    Popup {
        objectName: "modal"
        parent: T.Overlay.overlay
        x: 10
        y: 10
        width: 60
        height: 60
        modal: true
        T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.54) }
    }
    Drawer { objectName: "drawer"; width: 200; height: root.height }
    BrandDialogHost { anchors.fill: parent }
    Component {
        id: next
        Rectangle { color: "white" }
    }
    function pushNext() { stack.push(next) }
}
)");
        QVERIFY(root);
        QQuickWindow& window = qml.window();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQuickItem* page = test::findNamed(root, QStringLiteral("page"));
        QQuickItem* button = test::findNamed(root, QStringLiteral("button"));
        QVERIFY(page && button);
        // What decides: shown or not, where the pointer rests now.
        QObject* placement = nullptr;
        for (QObject* o : button->findChildren<QObject*>())
            if (o->inherits("tavrel::widgets::ToolTipPlacement")) placement = o;
        QVERIFY(placement);
        const QPoint onButton = button->mapToScene(QPointF(18, 18)).toPoint();
        const QPoint aside(200, 600);
        const auto tip = [&]() -> QQuickItem* {
            return test::findItem(window.contentItem(), [](QQuickItem* i) {
                return i->objectName() == QLatin1String("app-tool-tip") && test::visibleWithin(i, nullptr)
                    && test::findText(i, QStringLiteral("返回上一页"));
            });
        };
        // Waits until the window has drawn a frame after now: every frame re-checks what covers.
        const auto nextFrame = [&] {
            QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
            window.update();
            return QTest::qWaitFor([&] { return frames.count() > 0; }, 10000);
        };

        // Nothing over it: the tip shows, in the button's page.
        QTest::mouseMove(&window, aside);
        QTest::mouseMove(&window, onButton);
        QTRY_VERIFY_WITH_TIMEOUT(tip(), 10000);
        QCOMPARE(tip()->parentItem(), page);

        // The cover comes over the resting pointer.
        auto& questions = widgets::BrandDialogs::instance();
        const auto dismissQuestion = qScopeGuard([&] {
            if (!questions.current().isEmpty()) questions.answer(questions.current().value("id").toInt(), {});
        });
        if (cover == QLatin1String("push")) QMetaObject::invokeMethod(root, "pushNext");
        else if (cover == QLatin1String("sheet")) test::findNamed(root, cover)->setProperty("opened", true);
        else if (cover == QLatin1String("barrier")) test::findNamed(root, cover)->setVisible(true);
        else if (cover == QLatin1String("question"))
            questions.ask(QStringLiteral("退出登录"), QStringLiteral("确定退出吗？"), QStringLiteral("退出"),
                          QStringLiteral("取消"), [](widgets::ConfirmResult) {});
        else QVERIFY(QMetaObject::invokeMethod(root->findChild<QObject*>(cover), "open"));
        if (hides) {
            QTRY_VERIFY_WITH_TIMEOUT(!tip(), 10000);
        } else {
            QVERIFY(nextFrame());
            QVERIFY(tip());
        }
        // The pointer leaves and comes back onto the item, beneath the cover.
        QTest::mouseMove(&window, aside);
        QVERIFY(nextFrame());
        QTest::mouseMove(&window, onButton);
        if (hides) {
            // The pointer is decided on at once (the tip would show only after its delay).
            QVERIFY(nextFrame());
            QVERIFY(!placement->property("showing").toBool());
            QVERIFY(nextFrame());
            QVERIFY(!placement->property("showing").toBool());
            QVERIFY(!tip());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(tip(), 10000);
        }
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }
};

QTEST_MAIN(TestWidgetGallery)
#include "tst_widget_gallery.moc"
