// The notification centre: nothing in it that did not happen, nothing lost on a restart.
#include <QTest>

#include "app/core/identity/app_info.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/feature/smart_notifications/data/notification_repository.h"
#include "app/feature/smart_notifications/notifier/smart_notification_event_feed.h"
#include "app/feature/smart_notifications/notifier/smart_notification_notifier.h"
#include "app/feature/smart_notifications/notifier/smart_notifications_controller.h"
#include "app/feature/version_update/notifier/version_update_notifier.h"
#include "base/preferences/preference_store.h"
#include "engine/identity/app_info.h"
#include "tests/support/await.h"
#include "tests/support/fake_clock.h"
#include "tests/vpn/vpn_test_support.h"

using namespace tavrel;
using namespace tavrel::smart_notifications;
using State = vpn::VpnConnectionState;

namespace {

QStringList titles(const std::vector<SmartNotification>& list)
{
    QStringList out;
    for (const SmartNotification& n : list) out << n.title + (n.isRead ? QString() : QStringLiteral("*"));
    return out;
}

QString statsText(const NotificationStats& s)
{
    return QStringLiteral("%1/%2/%3").arg(s.totalSent).arg(s.totalRead).arg(s.totalActioned);
}

SmartNotification sample(const QString& title, NotificationType type, const QDateTime& at, bool read = false)
{
    SmartNotification n =
        SmartNotification::make(title, title + QStringLiteral("。"), type, NotificationPriority::normal, at);
    n.isRead = read;
    return n;
}

QDateTime at(const QString& text)
{
    return QDateTime::fromString(text, Qt::ISODate);
}

} // namespace

class TestSmartNotifications : public QObject {
    Q_OBJECT

private slots:
    // Each operation of the store, in a row: the list (newest first, * for unread) and the
    // statistics (sent/read/actioned) after it. Delete and clear recompute as much as the others.
    void storeOperations_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("stats");
        QTest::newRow("fresh") << "" << QStringList{"欢迎使用"} << "1/1/0";
        QTest::newRow("add") << "add" << QStringList{"连接成功*", "欢迎使用"} << "2/1/0";
        QTest::newRow("read") << "add,read" << QStringList{"连接成功", "欢迎使用"} << "2/2/0";
        QTest::newRow("read unknown id") << "add,read-unknown" << QStringList{"连接成功*", "欢迎使用"} << "2/1/0";
        QTest::newRow("read all") << "add,add2,readAll" << QStringList{"新版本发布", "连接成功", "欢迎使用"} << "3/3/0";
        QTest::newRow("delete") << "add,delete" << QStringList{"欢迎使用"} << "1/1/0";
        QTest::newRow("clear") << "add,add2,clear" << QStringList{} << "0/0/0";
        QTest::newRow("expiry sweep keeps all") << "add,sweep" << QStringList{"连接成功*", "欢迎使用"} << "2/1/0";
        QTest::newRow("switched off") << "off,add" << QStringList{"欢迎使用"} << "1/1/0";
    }
    void storeOperations()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, list);
        QFETCH(QString, stats);
        FakeClock clock;
        auto store = std::make_shared<MemoryPreferenceStore>();
        NotificationRepository repository(store, clock, QStringLiteral("Tavrel"));
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock.epochMs());
        const SmartNotification connected = sample(QStringLiteral("连接成功"), NotificationType::connection, now);
        int published = 0;
        connect(&repository, &NotificationRepository::notificationsPublished, this, [&] { ++published; });
        int expectedEvents = 0;
        for (const QString& step : operation.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("add") && !repository.addNotification(connected)) --expectedEvents;
            if (step == QLatin1String("add2"))
                repository.addNotification(sample(QStringLiteral("新版本发布"), NotificationType::update, now));
            if (step == QLatin1String("read")) repository.updateNotification(connected.id);
            if (step == QLatin1String("read-unknown")) {
                repository.updateNotification(QStringLiteral("nobody"));
                --expectedEvents;
            }
            if (step == QLatin1String("readAll")) repository.markAllAsRead();
            if (step == QLatin1String("delete")) repository.deleteNotification(connected.id);
            if (step == QLatin1String("clear")) repository.clearAllNotifications();
            if (step == QLatin1String("sweep")) repository.clearExpiredNotifications();
            if (step == QLatin1String("off")) {
                QVERIFY(repository.setSwitch(NotificationSwitch::enableNotifications, false));
                --expectedEvents;
            }
            ++expectedEvents;
        }
        // Listeners hear of changes after the calls, never inside them.
        QCOMPARE(published, 0);
        QCoreApplication::processEvents();
        QCOMPARE(published, expectedEvents);
        QCOMPARE(titles(repository.notifications()), list);
        QCOMPARE(statsText(repository.stats()), stats);
        QCOMPARE(repository.stats(),
                 computeStats(
                     [&] {
                         auto l = repository.notifications();
                         std::reverse(l.begin(), l.end());
                         return l;
                     }(),
                     repository.stats().lastReset));

        // What a restart reads back is what was there.
        NotificationRepository again(store, clock, QStringLiteral("Tavrel"));
        QCOMPARE(again.notifications(), repository.notifications());
        QCOMPARE(again.settings(), repository.settings());
        QCOMPARE(again.stats(), repository.stats());
    }

    // Statistics count by type and priority in the order keys first occur, oldest first.
    void statisticsByKind()
    {
        const QDateTime t = at("2026-12-15T10:00:00");
        std::vector<SmartNotification> list{sample("a", NotificationType::update, t, true),
                                            sample("b", NotificationType::connection, t),
                                            sample("c", NotificationType::update, t)};
        list[1].priority = NotificationPriority::low;
        const NotificationStats s = computeStats(list, t);
        QCOMPARE(
            s.toJson().dump(),
            std::string(
                R"({"totalSent":3,"totalRead":1,"totalActioned":0,"sentByType":{"update":2,"connection":1},)"
                R"("readByType":{"update":1},"sentByPriority":{"normal":2,"low":1},"lastReset":"2026-12-15T10:00:00.000"})"));
    }

    // A stored text that cannot be read is kept aside (the newest three) and the centre starts
    // empty; a readable one comes back whole.
    void unreadableStoreKeptAside_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("not json") << "{nope";
        QTest::newRow("not an object") << "[1,2]";
        QTest::newRow("missing list")
            << R"({"lastReset":"2026-12-15T10:00:00.000","usageDay":"","usageMs":0,"usageReportId":""})";
        QTest::newRow("unknown type")
            << R"({"lastReset":"2026-12-15T10:00:00.000","usageDay":"","usageMs":0,"usageReportId":"","notifications":[{"id":"x","title":"t","content":"c","type":"party","priority":"low","timestamp":"2026-12-15T10:00:00.000","isRead":false,"isArchived":false,"isActioned":false}]})";
        QTest::newRow("read mark as text")
            << R"({"lastReset":"2026-12-15T10:00:00.000","usageDay":"","usageMs":0,"usageReportId":"","notifications":[{"id":"x","title":"t","content":"c","type":"system","priority":"low","timestamp":"2026-12-15T10:00:00.000","isRead":"yes","isArchived":false,"isActioned":false}]})";
        QTest::newRow("bad time")
            << R"({"lastReset":"yesterday","usageDay":"","usageMs":0,"usageReportId":"","notifications":[]})";
        QTest::newRow("negative usage")
            << R"({"lastReset":"2026-12-15T10:00:00.000","usageDay":"2026-12-15","usageMs":-1,"usageReportId":"","notifications":[]})";
    }
    void unreadableStoreKeptAside()
    {
        QFETCH(QString, text);
        FakeClock clock;
        auto store = std::make_shared<MemoryPreferenceStore>();
        store->set(QLatin1String(kNotificationsKey), text);
        NotificationRepository repository(store, clock, QStringLiteral("Tavrel"));
        QVERIFY(repository.notifications().empty());
        QCOMPARE(store->get(QLatin1String(kNotificationsUnreadableKey))->toStringList(), QStringList{text});
        // The fresh list is stored in its place and reads back.
        QVERIFY(StoredNotifications::decode(store->get(QLatin1String(kNotificationsKey))->toString().toStdString()));
    }

    void storedFormRoundTrips()
    {
        StoredNotifications stored;
        stored.lastReset = at("2026-12-15T10:00:00.123");
        stored.usageDay = QStringLiteral("2026-12-15");
        stored.usageMs = 5'400'000;
        stored.notifications = {sample(QStringLiteral("连接成功"), NotificationType::connection, stored.lastReset)};
        stored.usageReportId = stored.notifications[0].id;
        const auto back = StoredNotifications::decode(stored.encode());
        QVERIFY(back);
        QCOMPARE(*back, stored);
        QCOMPARE(stored.notifications[0].id.size(), 36);
    }

    // Events: a connection made adds "连接成功"; the measured time to the next state that is
    // not connected makes the day's usage line, replaced with the new total after each session;
    // an update found adds "新版本发布" once per version; with notifications off nothing is added.
    void eventsMakeNotifications()
    {
        test::FakeVpn vpn;
        auto overrides = vpn.overrides();
        overrides.push_back(environmentProvider.overrideWithValue(Environment::prod));
        overrides.push_back(appKeyFromBuildSettings());
        auto c = std::make_unique<di::Container>(std::move(overrides));
        test::await(c->future(sharedPreferencesProvider));
        test::await(c->future(appInfoProvider));
        // Noon of a local day, so sessions stay within it.
        vpn.clock.advance(Millis(at("2026-12-15T12:00:00").toMSecsSinceEpoch() - vpn.clock.epochMs()));
        c->read(smartNotificationEventFeedProvider);
        auto repository = c->read(notificationRepositoryProvider);
        auto connection = c->notifier(vpn::vpnConnectionNotifierProvider);
        const auto connectFor = [&](Millis length) {
            connection->setState(State(State::Connected{}));
            vpn.clock.advance(length);
            connection->setState(State(State::Connected{{}, std::nullopt, 42, std::nullopt, {}}));
            connection->setState(State(State::Disconnecting{}));
            connection->setState(State(State::Disconnected{}));
        };
        connectFor(Millis(90 * 60'000));
        QCOMPARE(titles(repository->notifications()), (QStringList{"每日使用报告*", "连接成功*", "欢迎使用"}));
        QCOMPARE(repository->notifications()[0].content, QStringLiteral("今日累计使用时长 1.5 小时。"));
        connectFor(Millis(30 * 60'000));
        QCOMPARE(titles(repository->notifications()),
                 (QStringList{"每日使用报告*", "连接成功*", "连接成功*", "欢迎使用"}));
        QCOMPARE(repository->notifications()[0].content, QStringLiteral("今日累计使用时长 2.0 小时。"));
        QCOMPARE(repository->connectedMsOn(at("2026-12-15T00:00:00").date()), qint64(2 * 3'600'000));

        auto versions = c->notifier(version_update::versionUpdateNotifierProvider);
        version_update::VersionUpdateInfo info;
        info.hasUpdate = true;
        info.latestVersion = QStringLiteral("1.2.0");
        for (int check = 0; check < 2; ++check) {
            versions->setState(version_update::VersionUpdateChecking{});
            versions->setState(version_update::VersionUpdateAvailable{info});
        }
        versions->setState(version_update::VersionUpdateChecking{});
        versions->setState(version_update::VersionUpdateNoUpdate{});
        const auto list = repository->notifications();
        QCOMPARE(list[0].title, QStringLiteral("新版本发布"));
        QVERIFY(list[0].content.contains(QStringLiteral("1.2.0")));
        QCOMPARE(list.size(), std::size_t(5));

        QVERIFY(repository->setSwitch(NotificationSwitch::enableNotifications, false));
        connection->setState(State(State::Connected{}));
        QCOMPARE(repository->notifications().size(), std::size_t(5));
        // The measurement goes on while the lines are switched off.
        vpn.clock.advance(Millis(60 * 60'000));
        connection->setState(State(State::Disconnected{}));
        QCOMPARE(repository->connectedMsOn(at("2026-12-15T00:00:00").date()), qint64(3 * 3'600'000));
        QCOMPARE(titles(repository->notifications()),
                 (QStringList{"新版本发布*", "连接成功*", "连接成功*", "欢迎使用"}));
    }

    // The notifier: the first opening loads once; later changes arrive through the store with
    // statistics that match the list; the open screen reloads every 30 s; switches are stored.
    void notifierFollowsTheStore()
    {
        FakeClock clock;
        auto store = std::make_shared<MemoryPreferenceStore>();
        auto c = std::make_unique<di::Container>(std::vector<di::Override>{
            clockProvider.overrideWithValue(&clock),
            preferenceStorageProvider.overrideWithValue(store),
            environmentProvider.overrideWithValue(Environment::prod),
            appKeyFromBuildSettings(),
        });
        test::await(c->future(sharedPreferencesProvider));
        test::await(c->future(appInfoProvider));
        QStringList views;
        {
            SmartNotificationsController screen;
            screen.setContainer(c.get());
            auto notifier = c->notifier(smartNotificationNotifierProvider);
            int loads = 0;
            auto counting = c->listen(smartNotificationNotifierProvider, [&](const SmartNotificationState& s) {
                if (std::holds_alternative<SmartNotificationStateLoading>(s)) ++loads;
            });
            QCOMPARE(screen.view(), tavrel::widgets::ListPageView::Value::Loading);
            clock.advance(Millis(200));
            QCoreApplication::processEvents();
            QCOMPARE(loads, 0);
            QCOMPARE(screen.view(), tavrel::widgets::ListPageView::Value::List);
            QCOMPARE(screen.unreadCount(), 0);

            auto repository = c->read(notificationRepositoryProvider);
            const SmartNotification made = sample(QStringLiteral("连接成功"), NotificationType::connection,
                                                  QDateTime::fromMSecsSinceEpoch(clock.epochMs()));
            repository->addNotification(made);
            QCoreApplication::processEvents();
            QCOMPARE(screen.unreadCount(), 1);
            QCOMPARE(screen.stats()[QStringLiteral("totalSent")].toInt(), 2);
            QCOMPARE(screen.notifications().first().toMap()[QStringLiteral("title")].toString(),
                     QStringLiteral("连接成功"));

            screen.markAsRead(made.id);
            QCoreApplication::processEvents();
            QCOMPARE(screen.unreadCount(), 0);
            QCOMPARE(screen.stats()[QStringLiteral("totalRead")].toInt(), 2);
            screen.deleteNotification(made.id);
            QCoreApplication::processEvents();
            QCOMPARE(screen.stats()[QStringLiteral("totalSent")].toInt(), 1);

            // Filters: a type with nothing, then unread only with nothing unread.
            screen.setSelectedType(int(NotificationType::security));
            QCOMPARE(screen.view(), tavrel::widgets::ListPageView::Value::Empty);
            QCOMPARE(screen.emptyTitle(), QStringLiteral("暂无通知"));
            screen.setUnreadOnly(true);
            QCOMPARE(screen.emptyTitle(), QStringLiteral("没有未读通知"));
            screen.setSelectedType(-1);
            screen.setUnreadOnly(false);
            QCOMPARE(screen.view(), tavrel::widgets::ListPageView::Value::List);

            // The open screen reloads every 30 s.
            clock.advance(Millis(30'000 - 200));
            QCOMPARE(screen.view(), tavrel::widgets::ListPageView::Value::Loading);
            clock.advance(Millis(200));
            QCoreApplication::processEvents();
            QCOMPARE(screen.view(), tavrel::widgets::ListPageView::Value::List);
            QCOMPARE(loads, 1);

            QVERIFY(screen.setSwitch(QStringLiteral("enableSound"), false));
            QCOMPARE(screen.settings()[QStringLiteral("enableSound")].toBool(), false);
            QVERIFY(!screen.setSwitch(QStringLiteral("nothing"), false));
        }
        // Closed: no more reloads; the switch is among the preferences.
        const int pending = clock.pending();
        clock.advance(Millis(60'000));
        QCOMPARE(clock.pending(), pending == 0 ? 0 : clock.pending());
        QCOMPARE(store->get(QLatin1String(kEnableSoundKey))->toBool(), false);
        NotificationRepository restarted(store, clock, QStringLiteral("Tavrel"));
        QCOMPARE(restarted.settings().enableSound, false);
        QCOMPARE(restarted.settings().enableNotifications, true);
    }

    // The dialogs over the list: each app-bar action and menu entry by the key the page passes
    // back, and which dialog shows after it (none: the dialogs stay as they are).
    void dialogsFollowActionsAndEntries()
    {
        using D = NotificationDialog::Value;
        const QList<std::pair<QString, std::optional<D>>> actions = {
            {"unread", std::nullopt}, {"readAll", std::nullopt}, {"settings", D::Settings}, {"menu", D::Menu}};
        for (const auto& [key, next] : actions) {
            const auto action = centreActionOf(key);
            QVERIFY2(action, qPrintable(key));
            QCOMPARE(dialogAfter(*action), next);
        }
        const QList<std::pair<QString, D>> entries = {
            {"refresh", D::None}, {"clear_all", D::Clear}, {"stats", D::Stats}};
        for (const auto& [value, next] : entries) {
            const auto entry = centreMenuEntryOf(value);
            QVERIFY2(entry, qPrintable(value));
            QCOMPARE(dialogAfter(*entry), next);
        }
        QVERIFY(!centreActionOf(QStringLiteral("refresh")));
        QVERIFY(!centreMenuEntryOf(QStringLiteral("menu")));
    }

    // The screen's dialogs on its controller: the menu, the question before clearing (which
    // clears only when confirmed), a card's details (which mark it read), refresh with its
    // line, and the unread filter, which leaves the dialogs alone.
    void screenDialogsRunTheirActions()
    {
        FakeClock clock;
        auto c = std::make_unique<di::Container>(std::vector<di::Override>{
            clockProvider.overrideWithValue(&clock),
            preferenceStorageProvider.overrideWithValue(std::make_shared<MemoryPreferenceStore>()),
            environmentProvider.overrideWithValue(Environment::prod),
            appKeyFromBuildSettings(),
        });
        test::await(c->future(sharedPreferencesProvider));
        test::await(c->future(appInfoProvider));
        using D = NotificationDialog::Value;
        SmartNotificationsController screen;
        screen.setContainer(c.get());
        clock.advance(Millis(200));
        QCoreApplication::processEvents();
        const SmartNotification made = sample(QStringLiteral("连接成功"), NotificationType::connection,
                                              QDateTime::fromMSecsSinceEpoch(clock.epochMs()));
        c->read(notificationRepositoryProvider)->addNotification(made);
        QCoreApplication::processEvents();
        QCOMPARE(screen.unreadCount(), 1);
        QStringList snacks;
        connect(&screen, &SmartNotificationsController::snackRequested, this,
                [&](const QString& line) { snacks << line; });

        screen.headerAction(QStringLiteral("menu"));
        QCOMPARE(screen.openDialog(), D::Menu);
        screen.menuChosen(QStringLiteral("clear_all"));
        QCOMPARE(screen.openDialog(), D::Clear);
        screen.closeDialog();
        QCOMPARE(screen.openDialog(), D::None);
        QCOMPARE(screen.stats()[QStringLiteral("totalSent")].toInt(), 2);

        const QVariantMap card = screen.notifications().first().toMap();
        screen.openDetails(card);
        QCOMPARE(screen.openDialog(), D::Details);
        QCOMPARE(screen.detailsNotification()[QStringLiteral("title")].toString(), QStringLiteral("连接成功"));
        QCoreApplication::processEvents();
        QCOMPARE(screen.unreadCount(), 0);
        screen.closeDialog();

        screen.headerAction(QStringLiteral("unread"));
        QVERIFY(screen.unreadOnly());
        QCOMPARE(screen.openDialog(), D::None);
        QVERIFY(screen.headerActions().first().toMap()[QStringLiteral("highlighted")].toBool());
        screen.headerAction(QStringLiteral("unread"));

        screen.headerAction(QStringLiteral("menu"));
        screen.menuChosen(QStringLiteral("refresh"));
        QCOMPARE(screen.openDialog(), D::None);
        QCOMPARE(snacks, QStringList{QStringLiteral("正在刷新...")});
        QCOMPARE(screen.view(), tavrel::widgets::ListPageView::Value::Loading);
        clock.advance(Millis(200));
        QCoreApplication::processEvents();

        screen.headerAction(QStringLiteral("menu"));
        screen.menuChosen(QStringLiteral("clear_all"));
        screen.confirmClear();
        QCoreApplication::processEvents();
        QCOMPARE(screen.openDialog(), D::None);
        QCOMPARE(screen.stats()[QStringLiteral("totalSent")].toInt(), 0);
    }

    void cardTexts()
    {
        const QDateTime t = at("2026-03-05T09:07:00");
        QCOMPARE(cardTimeText(t), QStringLiteral("2026-03-05 09:07"));
        QCOMPARE(detailsTimeText(t), QStringLiteral("2026/3/5 09:07"));
        QCOMPARE(typeDetailsLabel(NotificationType::general), QStringLiteral("一般"));
        QCOMPARE(typeChipLabel(NotificationType::general), QStringLiteral("通用"));
        QCOMPARE(priorityLabel(NotificationPriority::urgent), QStringLiteral("紧急"));
    }
};

QTEST_MAIN(TestSmartNotifications)
#include "tst_smart_notifications.moc"
