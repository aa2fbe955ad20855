// The announcement, feedback, support-chat and toast-test controllers against the real service
// stand-in on loopback, their timers on a fake clock: the read marks and the unread count, the
// answer of the latest load, a submission's body, toasts and leaving, the list after a reply,
// the device box, the chat's sends, and the toast page's follow-ups.
#include <QSignalSpy>
#include <QTest>
#include <ctime>

#include "app/core/api/signed_in_session.h"
#include "app/core/session/auth_data_repository.h"
#include "app/core/session/user_info_notifier.h"
#include "app/feature/announcement/notifier/announcement_notifiers.h"
#include "app/feature/announcement/notifier/announcement_page_controller.h"
#include "app/feature/feedback/notifier/feedback_list_page_controller.h"
#include "app/feature/feedback/notifier/feedback_notifiers.h"
#include "app/feature/feedback/notifier/feedback_page_controller.h"
#include "app/feature/feedback/notifier/support_chat_controller.h"
#include "app/feature/toast_test/notifier/toast_test_controller.h"
#include "app/core/widgets/loading_hud.h"
#include "base/platform/device_info.h"
#include "base/time/container_clock.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/fixtures/stand_in_container.h"
#include "tests/support/fake_clock.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;
using Json = nlohmann::ordered_json;

namespace {

/// A device-information plug-in with a model and a system version of its own.
class ModelDeviceInfo final : public platform::DeviceInfo {
public:
    explicit ModelDeviceInfo(QString model) : m_model(std::move(model)) { }
    QCoro::Task<QString> operatingSystemVersion() override { co_return QStringLiteral("Windows 11 Pro 10.0"); }
    QCoro::Task<QString> deviceModel() override { co_return m_model; }

private:
    QString m_model;
};

} // namespace

class TestSupportPagesService : public QObject {
    Q_OBJECT

    test::BackendFixture m_backend;
    FakeClock m_clock;
    std::unique_ptr<di::Container> m_container;
    di::Subscription m_user;

    di::Container& container() { return *m_container; }

    /// The bodies the stand-in received for `path`, oldest first.
    QStringList bodies(const std::string& path)
    {
        QStringList out;
        for (const auto& entry : m_backend.log())
            if (entry["server"] == "api" && entry["path"] == path)
                out << QString::fromStdString(entry["body"].get<std::string>());
        return out;
    }
    /// Spins the loop, with the fake clock standing, until `done` holds.
    template <class Done>
    bool until(Done done, int timeoutMs = 10000)
    {
        return QTest::qWaitFor(done, timeoutMs);
    }
    std::unique_ptr<di::Container> makeContainer(std::vector<di::Override> extra = {})
    {
        test::StandInContainerOptions options;
        options.clock = &m_clock;
        options.extra = std::move(extra);
        auto c = test::makeStandInContainer(m_backend, std::move(options));
        useClockOf(*c);
        return c;
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Asia/Shanghai");
        ::tzset();
        QVERIFY(m_backend.start());
        m_container = makeContainer();
        // The sample user 1001, as the sign-in page leaves it.
        const auto r = test::await(container()
                                       .read(auth::authDataRepositoryProvider)
                                       ->userLogin(QStringLiteral("13800138000"), QStringLiteral("123456")),
                                   15000);
        QVERIFY(r.has_value());
        m_user = container().listen(userInfoNotifierProvider, [](const auto&) {});
        QVERIFY(QTest::qWaitFor([&] { return container().read(userInfoNotifierProvider).hasValue(); }, 15000));
    }

    void cleanupTestCase()
    {
        m_user.reset();
        m_container.reset();
    }

    // Showing the list marks its announcements read in one call; the count then is 0.
    void shownListIsMarkedRead()
    {
        {
            auto watch = container().listen(announcement::unreadBulletinCountNotifierProvider, [](const auto&) {});
            QCOMPARE(test::await(container().future(announcement::unreadBulletinCountNotifierProvider), 10000), 2);
        }
        auto badge = container().listen(announcement::unreadBulletinCountNotifierProvider, [](const auto&) {});
        announcement::AnnouncementPageController page;
        page.setContainer(&container());
        QCOMPARE(page.view(), tavrel::widgets::ListPageView::Value::Loading);
        QVERIFY(until([&] { return page.view() == tavrel::widgets::ListPageView::Value::List; }));
        QCOMPARE(page.announcements().size(), 2);
        QCOMPARE(page.announcements()[0].toMap()["title"].toString(), QStringLiteral("新增东京高速线路"));
        QVERIFY(m_backend.waitForCount("/api/bulletin_read", 1));
        QCOMPARE(bodies("/api/bulletin_read"), QStringList{QStringLiteral(R"({"bulletin_ids":[2,1]})")});
        QVERIFY(until([&] {
            const auto count = container().read(announcement::unreadBulletinCountNotifierProvider).valueOrNull();
            return count && *count == 0;
        }));

        // A pull sends the whole list again, and ends the indicator.
        QSignalSpy finished(&page, &announcement::AnnouncementPageController::refreshFinished);
        page.refresh();
        QVERIFY(finished.wait(10000));
        QVERIFY(m_backend.waitForCount("/api/bulletin_read", 2));
    }

    // Ids of 0 or less are shown but never sent as read.
    void idsAtOrBelowZeroAreNeverSent()
    {
        m_backend.control(QStringLiteral("/control/bulletin/items"),
                          {{"items", Json::parse(R"([{"id":0,"title":"零"},{"id":-4,"title":"负"}])")}});
        const int before = m_backend.count("/api/bulletin_read");
        {
            announcement::AnnouncementPageController page;
            page.setContainer(&container());
            QVERIFY(until([&] { return page.view() == tavrel::widgets::ListPageView::Value::List; }));
            QCOMPARE(page.announcements().size(), 2);
            QTest::qWait(300);
            QCOMPARE(m_backend.count("/api/bulletin_read"), before);
            QVERIFY(
                !test::await(container().notifier(announcement::announcementNotifierProvider)->markAsRead({0, -1})));
            QCOMPARE(m_backend.count("/api/bulletin_read"), before);
        }
        m_backend.control(QStringLiteral("/control/bulletin/items"),
                          {{"items", Json::parse(R"([{"id":0,"title":"零"},{"id":6,"title":"六"}])")}});
        announcement::AnnouncementPageController page;
        page.setContainer(&container());
        QVERIFY(m_backend.waitForCount("/api/bulletin_read", before + 1));
        QCOMPARE(bodies("/api/bulletin_read").last(), QStringLiteral(R"({"bulletin_ids":[6]})"));
    }

    // Of two overlapping loads the one started last decides, even when the first answers later.
    void latestLoadWins()
    {
        const auto late = [](const char* path) {
            return Json{{"path", path},
                        {"status", 200},
                        {"body", {{"errCode", 1001}, {"msg", "旧的请求"}, {"data", nullptr}}},
                        {"delayMs", 800}};
        };
        {
            auto notifier = container().notifier(announcement::announcementNotifierProvider);
            m_backend.failNext(late("/api/bulletin_list"));
            test::Started<bool> first(test::valued(notifier->loadAnnouncements()));
            QTest::qWait(50);
            test::await(notifier->loadAnnouncements(), 10000);
            QVERIFY(std::holds_alternative<announcement::AnnouncementSuccess>(notifier->state()));
            QVERIFY(until([&] { return first.done(); }));
            QVERIFY(std::holds_alternative<announcement::AnnouncementSuccess>(notifier->state()));
        }
        {
            auto notifier = container().notifier(feedback::feedbackListNotifierProvider);
            m_backend.failNext(late("/api/feedback_list"));
            test::Started<bool> first(test::valued(notifier->loadFeedbackList()));
            QTest::qWait(50);
            test::await(notifier->loadFeedbackList(), 10000);
            QVERIFY(until([&] { return first.done(); }));
            QVERIFY(std::holds_alternative<feedback::FeedbackListSuccess>(notifier->state()));
        }
    }

    // "连接问题" with a padded text: the trimmed text goes as type 3, the page leaves a second
    // after the success; the list shows it unreplied, and replied after the service's reply.
    void submissionThenReply()
    {
        test::ToastRecorder toasts;
        feedback::FeedbackPageController page;
        page.setContainer(&container());
        QSignalSpy closing(&page, &feedback::FeedbackPageController::closeRequested);
        page.submit(QStringLiteral(" \n "));
        QCOMPARE(toasts.errors(), QStringList{QStringLiteral("请输入问题描述")});
        QCOMPARE(m_backend.count("/api/feedback_commit"), 0);

        page.setSelectedIndex(2);
        m_clock.advance(Millis(tavrel::widgets::gestureIntervalMs()));
        page.submit(QStringLiteral("  连接经常断开\n第二行  \n"));
        QVERIFY(page.submitting());
        QCOMPARE(toasts.onScreen(), QStringList{QStringLiteral("正在提交反馈...")});
        page.submit(QStringLiteral("again")); // no second submission while one runs
        QVERIFY(until([&] { return !page.submitting(); }));
        QCOMPARE(bodies("/api/feedback_commit"),
                 QStringList{QStringLiteral(R"({"type":3,"content":"连接经常断开\n第二行"})")});
        QCOMPARE(toasts.onScreen(), QStringList{QStringLiteral("反馈提交成功，感谢您的建议！")});
        m_clock.advance(Millis(999));
        QCOMPARE(closing.size(), 0);
        m_clock.advance(Millis(1));
        QCOMPARE(closing.size(), 1);

        feedback::FeedbackListPageController list;
        list.setContainer(&container());
        QVERIFY(until([&] { return list.view() == tavrel::widgets::ListPageView::Value::List; }));
        QCOMPARE(list.items().size(), 1);
        QVariantMap card = list.items()[0].toMap();
        QCOMPARE(card["typeLabel"].toString(), QStringLiteral("连接问题"));
        QCOMPARE(card["statusText"].toString(), QStringLiteral("未回复"));
        QCOMPARE(card["content"].toString(), QStringLiteral("连接经常断开\n第二行"));

        const Json replied =
            m_backend.control(QStringLiteral("/control/feedback/reply"), {{"id", 1}, {"reply", "已为您切换线路"}});
        QVERIFY2(replied.value("ok", false), replied.dump().c_str());
        QSignalSpy refreshed(&list, &feedback::FeedbackListPageController::refreshFinished);
        list.refresh();
        QCOMPARE(list.view(), tavrel::widgets::ListPageView::Value::Loading);
        QVERIFY(refreshed.wait(10000));
        card = list.items()[0].toMap();
        QCOMPARE(card["statusText"].toString(), QStringLiteral("已回复"));
        QCOMPARE(card["reply"].toString(), QStringLiteral("已为您切换线路"));
        // The stand-in's zoned UTC time, shown as this machine's local time.
        const QString repliedAt = QString::fromStdString(replied["item"]["replied_at"].get<std::string>());
        QCOMPARE(card["replyTime"].toString(),
                 feedback::formatFeedbackTime(repliedAt, QDateTime::fromMSecsSinceEpoch(m_clock.epochMs())));
        QCOMPARE(card["replyTime"].toString().size(), 5); // "HH:mm": the fake clock stands before it
    }

    // A failure keeps the page with its text; leaving while a submission runs takes the loading
    // toast away.
    // A list load refused because the session is ending failed on no network: the list pages
    // (one base, every page) show no error and send nothing; an ending called off with the
    // sign-in kept loads the list again.
    void refusedWhileSessionEndsIsNoFailure_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("announcements") << QStringLiteral("/api/bulletin_list");
        QTest::newRow("feedback list") << QStringLiteral("/api/feedback_list");
    }
    void refusedWhileSessionEndsIsNoFailure()
    {
        QFETCH(QString, path);
        using View = tavrel::widgets::ListPageView::Value;
        const bool announcements = path == QLatin1String("/api/bulletin_list");
        const auto failed = [&] {
            if (announcements)
                return std::holds_alternative<announcement::AnnouncementError>(
                    container().read(announcement::announcementNotifierProvider));
            return std::holds_alternative<feedback::FeedbackListError>(
                container().read(feedback::feedbackListNotifierProvider));
        };
        const int before = m_backend.count(path.toStdString());
        auto ending = container().read(api::sessionEndingProvider)->begin();
        std::unique_ptr<tavrel::qml::ListPageController> page;
        if (announcements) page = std::make_unique<announcement::AnnouncementPageController>();
        else page = std::make_unique<feedback::FeedbackListPageController>();
        page->setContainer(&container());
        QVERIFY(until(failed));
        QCOMPARE(page->view(), View::Loading);
        QCOMPARE(page->errorMessage(), QString());
        QCOMPARE(m_backend.count(path.toStdString()), before);

        ending.release();
        QVERIFY(until([&] { return page->view() == View::List || page->view() == View::Empty; }));
        QCOMPARE(m_backend.count(path.toStdString()), before + 1);
    }

    void failuresAndLeaving()
    {
        test::ToastRecorder toasts;
        {
            feedback::FeedbackPageController page;
            page.setContainer(&container());
            m_backend.failNext({{"path", "/api/feedback_commit"},
                                {"status", 200},
                                {"body", {{"errCode", 1001}, {"msg", "服务繁忙"}, {"data", nullptr}}}});
            page.submit(QStringLiteral("会失败"));
            QVERIFY(until([&] { return !page.submitting(); }));
            QCOMPARE(toasts.onScreen(), QStringList{QStringLiteral("提交失败，请稍后重试")});
            QSignalSpy closing(&page, &feedback::FeedbackPageController::closeRequested);
            m_clock.advance(Millis(2000));
            QCOMPARE(closing.size(), 0);
        }
        toasts.clear();
        const int before = m_backend.count("/api/feedback_commit");
        m_backend.failNext({{"path", "/api/feedback_commit"}, {"status", 0}, {"delayMs", 600}});
        {
            feedback::FeedbackPageController page;
            page.setContainer(&container());
            page.submit(QStringLiteral("提交中离开"));
            QCOMPARE(toasts.onScreen(), QStringList{QStringLiteral("正在提交反馈...")});
        }
        QCOMPARE(toasts.onScreen(), QStringList{});
        // The request still reaches the service; its answer changes nothing on screen.
        QVERIFY(m_backend.waitForCount("/api/feedback_commit", before + 1));
        QTest::qWait(900);
        QCOMPARE(toasts.onScreen(), QStringList{});
    }

    // The device box: this machine's model, the system, the real version and the connection.
    void deviceBox()
    {
        auto c = makeContainer({platform::deviceInfoProvider.overrideWithValue(std::shared_ptr<platform::DeviceInfo>(
            std::make_shared<ModelDeviceInfo>(QStringLiteral("LENOVO ThinkPad X1"))))});
        feedback::FeedbackPageController page;
        page.setContainer(c.get());
        QVERIFY(until([&] { return !page.deviceFacts()[0].toMap()["value"].toString().isEmpty(); }));
        const QString version = QStringLiteral("v1.0.2");
        QStringList values;
        for (const QVariant& row : page.deviceFacts()) values << row.toMap()["value"].toString();
        QCOMPARE(values,
                 (QStringList{QStringLiteral("LENOVO ThinkPad X1"), QStringLiteral("Windows 11 Pro 10.0"), version,
                              QStringLiteral("WiFi")}));

        auto failing = std::make_shared<connectivity::FakeConnectivityPlugin>();
        failing->setFailing(true);
        auto d = makeContainer({platform::deviceInfoProvider.overrideWithValue(std::shared_ptr<platform::DeviceInfo>(
                                    std::make_shared<ModelDeviceInfo>(QString()))),
                                connectivity::connectivityPluginProvider.overrideWithValue(
                                    std::shared_ptr<connectivity::ConnectivityPlugin>(failing))});
        feedback::FeedbackPageController unknown;
        unknown.setContainer(d.get());
        QVERIFY(until([&] { return !unknown.deviceFacts()[0].toMap()["value"].toString().isEmpty(); }));
        QCOMPARE(unknown.deviceFacts()[0].toMap()["value"].toString(), QStringLiteral("未知"));
        QCOMPARE(unknown.deviceFacts()[3].toMap()["value"].toString(), QStringLiteral("未知"));
        useClockOf(container());
    }

    // Each message goes to the service as "其他问题"; only once taken does it show, the field
    // empty and the reply follow two seconds later. A refused one keeps the field's text.
    void supportChatSends()
    {
        test::ToastRecorder toasts;
        feedback::SupportChatController chat;
        chat.setContainer(&container());
        QSignalSpy accepted(&chat, &feedback::SupportChatController::fieldAccepted);
        QCOMPARE(chat.conversation().size(), std::size_t(4));
        const int before = m_backend.count("/api/feedback_commit");

        chat.sendMessage(QStringLiteral("   "), true);
        QVERIFY(!chat.sending());

        m_backend.failNext({{"path", "/api/feedback_commit"},
                            {"status", 200},
                            {"body", {{"errCode", 1001}, {"msg", "服务繁忙"}, {"data", nullptr}}}});
        chat.sendMessage(QStringLiteral("能退款吗"), true);
        QVERIFY(chat.sending());
        QVERIFY(until([&] { return !chat.sending(); }));
        QCOMPARE(toasts.onScreen(), QStringList{QStringLiteral("发送失败，请稍后重试")});
        QCOMPARE(chat.conversation().size(), std::size_t(4));
        QCOMPARE(accepted.size(), 0);
        QVERIFY(!chat.typing());

        // Tried again by a later gesture: the rest of the one that failed sends nothing.
        chat.sendMessage(QStringLiteral(" 能退款吗 "), true);
        QVERIFY(!chat.sending());
        m_clock.advance(Millis(tavrel::widgets::gestureIntervalMs()));
        chat.sendMessage(QStringLiteral(" 能退款吗 "), true);
        QVERIFY(until([&] { return !chat.sending(); }));
        QCOMPARE(bodies("/api/feedback_commit").mid(before + 1),
                 QStringList{QStringLiteral(R"({"type":4,"content":"能退款吗"})")});
        QCOMPARE(chat.conversation().size(), std::size_t(5));
        QCOMPARE(chat.conversation().back().text, QStringLiteral(" 能退款吗 "));
        QCOMPARE(chat.messages().last().toMap()["time"].toString(),
                 QDateTime::fromMSecsSinceEpoch(m_clock.epochMs()).toString(QStringLiteral("HH:mm")));
        QCOMPARE(accepted.size(), 1);
        QVERIFY(chat.typing());

        m_clock.advance(Millis(1000));
        chat.sendMessage(QStringLiteral("季度套餐"), false); // a quick option
        QVERIFY(until([&] { return !chat.sending(); }));
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(chat.conversation().size(), std::size_t(6));
        m_clock.advance(Millis(1000));
        QVERIFY(!chat.typing()); // one flag: the first reply clears it
        QCOMPARE(chat.conversation().size(), std::size_t(7));
        QCOMPARE(chat.conversation().back().text, QStringLiteral("感谢您的咨询！我会为您详细解答这个问题。"));
        m_clock.advance(Millis(1000));
        QCOMPARE(chat.conversation().size(), std::size_t(8));
    }

    // Every toast kind and the HUD; the follow-ups run three seconds later, page or not.
    void toastTestPage()
    {
        test::ToastRecorder toasts;
        QObject host;
        widgets::LoadingHud& hud = widgets::LoadingHud::instance();
        hud.attachHost(&host);
        {
            toast_test::ToastTestController page;
            page.setContainer(&container());
            page.showSuccess();
            page.showError();
            page.showInfo();
            page.showWarning();
            QCOMPARE(toasts.all(),
                     (QStringList{QStringLiteral("success: 操作成功"), QStringLiteral("error: 操作失败"),
                                  QStringLiteral("info: 正在处理中..."), QStringLiteral("warning: 请注意安全")}));
            page.showLoadingToast();
            page.showSuccess();
            QCOMPARE(toasts.onScreen().size(), 2);
            page.showHud();
            QVERIFY(hud.showing());
            QCOMPARE(hud.message(), QStringLiteral("正在加载数据..."));
            hud.barrierTapped();
            QVERIFY(hud.showing());
        }
        m_clock.advance(ToastTestController_kFollowUp());
        QCOMPARE(toasts.onScreen(), QStringList{});
        QVERIFY(!hud.showing());

        toast_test::ToastTestController page;
        page.setContainer(&container());
        page.hideHud(); // none up: nothing
        page.showDismissibleHud();
        QCOMPARE(hud.message(), QStringLiteral("点击背景关闭"));
        hud.barrierTapped();
        QVERIFY(!hud.showing());
        page.showDismissibleHud();
        page.hideHud();
        QVERIFY(!hud.showing());
        hud.detachHost(&host);
    }

private:
    static Millis ToastTestController_kFollowUp() { return toast_test::ToastTestController::kFollowUp; }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.2"));
    TestSupportPagesService test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_support_pages_service.moc"
