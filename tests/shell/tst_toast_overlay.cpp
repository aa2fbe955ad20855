#include <QGuiApplication>
#include <QTest>

#include "app/core/bootstrap/app_bootstrap.h"
#include "app/core/preferences/locale_preferences.h"
#include "app/core/preferences/theme_preferences.h"
#include "app/core/toast/toast.h"
#include "app/core/toast/toast_overlay_model.h"
#include "base/time/container_clock.h"
#include "tests/shell/qml_fixture.h"

using namespace tavrel;

class TestToastOverlay : public QObject {
    Q_OBJECT
    std::unique_ptr<di::Container> m_container;
    std::unique_ptr<test::QmlFixture> m_qml;
    QQuickItem* m_overlay = nullptr;
    ToastOverlayModel* m_model = nullptr;
    FakeClock m_clock;

    /// The visible toast texts, top to bottom.
    QQuickItem* toastText(const QString& text) { return test::findText(m_overlay, text); }

private slots:
    void init()
    {
        m_container = std::make_unique<di::Container>(std::vector<di::Override>{
            themePreferencesProvider.overrideWith(
                [](di::Ref& ref) { return std::make_shared<ThemePreferences>(AppThemeMode::light, &ref.container()); }),
            localePreferencesProvider.overrideWith(
                [](di::Ref&) { return std::make_shared<LocalePreferences>(AppLocale::zh); }),
            clockProvider.overrideWithValue(&m_clock)});
        m_qml = std::make_unique<test::QmlFixture>(*m_container);
        useClockOf(*m_container);
        m_overlay = m_qml->load("qrc:/Tavrel/App/ToastOverlay.qml");
        QVERIFY(m_overlay);
        m_model = m_overlay->findChild<ToastOverlayModel*>();
        QVERIFY(m_model);
    }
    void cleanup()
    {
        Toast::hide();
        m_clock.advance(Millis(1000));
        m_qml.reset();
        m_container.reset();
    }

    void oneMessageAtATimeAtTheTop()
    {
        test::WarningCapture warnings;
        Toast::error("first");
        QVERIFY(toastText("first"));
        Toast::success("second");
        QCOMPARE(m_model->rowCount(), 2); // the first fades out
        m_clock.advance(Millis(ToastOverlayModel::kExitMs));
        QCOMPARE(m_model->rowCount(), 1);
        QVERIFY(!toastText("first"));
        QQuickItem* second = toastText("second");
        QVERIFY(second);
        // Top centre: the toast's card sits near the top, centred across the window.
        const QPointF centre = second->mapToItem(m_overlay, QPointF(second->width() / 2, 0));
        QVERIFY(centre.y() < 100);
        QCOMPARE(m_model->data(m_model->index(0), ToastOverlayModel::EntryMsRole).toInt(), 260);

        // Success toasts close by themselves 2 s after they came (and fade out).
        m_clock.advance(Millis(2000 - ToastOverlayModel::kExitMs));
        QCOMPARE(m_model->data(m_model->index(0), ToastOverlayModel::LeavingRole).toBool(), true);
        m_clock.advance(Millis(ToastOverlayModel::kExitMs));
        QCOMPARE(m_model->rowCount(), 0);
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // The storage notice names a folder whose path may take several lines: the toast shows it
    // whole, in the width of the program's window, with every line inside its card.
    void aLongMessageShowsWhole()
    {
        test::WarningCapture warnings;
        m_overlay->setSize(QSizeF(400, 740));
        const QString folder = QStringLiteral("/home/someone/.local/share/com.kestro.dovrem/Tavrel/")
            + QString(60, QLatin1Char('x')) + QStringLiteral("/profiles/a-rather-long-folder-name");
        const QString notice = storageNoticeText(folder, true);
        Toast::warning(notice);
        QQuickItem* text = toastText(notice);
        QVERIFY(text);
        QVERIFY(text->property("lineCount").toInt() > 4);
        QVERIFY2(!text->property("truncated").toBool(), "the notice is cut");
        QQuickItem* card = text->parentItem();
        QVERIFY(text->mapToItem(card, QPointF(0, text->height())).y() <= card->height());
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    void loadingToastInTheCentreUntilHidden()
    {
        test::WarningCapture warnings;
        Toast::loading(QStringLiteral("正在处理中..."));
        Toast::warning(QStringLiteral("请注意安全"));
        QQuickItem* text = toastText(QStringLiteral("正在处理中..."));
        QVERIFY(text);
        QQuickItem* loading = text->parentItem()->parentItem(); // the card
        QVERIFY(toastText(QStringLiteral("请注意安全")));
        const QPointF middle = loading->mapToItem(m_overlay, QPointF(loading->width() / 2, loading->height() / 2));
        QVERIFY(qAbs(middle.x() - m_overlay->width() / 2) < 2);
        QVERIFY2(middle.y() > 250 && middle.y() < 450, qPrintable(QString::number(middle.y())));
        QCOMPARE(m_model->data(m_model->index(0), ToastOverlayModel::EntryMsRole).toInt(), 600);

        m_clock.advance(Millis(60'000)); // the warning is gone, the loading toast stays
        QCOMPARE(m_model->rowCount(), 1);
        Toast::hide();
        m_clock.advance(Millis(ToastOverlayModel::kExitMs));
        QCOMPARE(m_model->rowCount(), 0);
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    void dragAwayDismissesMessageToastsOnly()
    {
        const int handle = Toast::info("swipe me");
        QVERIFY(!m_model->dragReleased(handle, 50, 368)); // a short drag snaps back
        QVERIFY(ToastService::instance().currentMessage());
        QVERIFY(m_model->dragReleased(handle, -200, 368));
        QVERIFY(!ToastService::instance().currentMessage());

        Toast::loading("busy");
        const int loading = *ToastService::instance().currentLoading();
        QVERIFY(!m_model->dragReleased(loading, 300, 368));
        QVERIFY(ToastService::instance().currentLoading());
    }

    void overlayGoneMeansNoPresenter()
    {
        m_qml->clear();
        Toast::error("nobody draws this"); // must not reach a destroyed overlay
        QVERIFY(ToastService::instance().currentMessage());
    }
};

QTEST_MAIN(TestToastOverlay)
#include "tst_toast_overlay.moc"
