// Announcements, feedback and the support chat without a server: decoding of the service's
// records (missing keys, wrong kinds, unknown types), the read rule, the list's times in local
// time on the fake clock, and the facts the feedback page shows.
#include <QTest>
#include <ctime>

#include "app/feature/announcement/model/announcement.h"
#include "app/feature/feedback/model/feedback_models.h"
#include "app/feature/feedback/notifier/feedback_list_page_controller.h"
#include "app/feature/feedback/notifier/feedback_page_controller.h"
#include "app/feature/feedback/notifier/support_chat_controller.h"
#include "base/platform/device_info.h"
#include "base/time/clock.h"

using namespace tavrel;
using Json = json::Json;

Q_DECLARE_METATYPE(Json)

namespace {

/// "now" of a fake clock standing at a local time of the test's zone.
QDateTime nowOn(const FakeClock& clock)
{
    return QDateTime::fromMSecsSinceEpoch(clock.epochMs());
}

FakeClock clockAt(const QString& localTime)
{
    const QDateTime at = QDateTime::fromString(localTime, Qt::ISODate);
    return FakeClock(WallTime(std::chrono::milliseconds(at.toMSecsSinceEpoch())));
}

} // namespace

class TestSupportRecords : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Local time is checked for real: a zone eight hours from UTC.
        qputenv("TZ", "Asia/Shanghai");
        ::tzset();
        QCOMPARE(QDateTime(QDate(2026, 12, 15), QTime(8, 0)).offsetFromUtc(), 8 * 3600);
    }

    void announcementsDecode_data()
    {
        QTest::addColumn<Json>("data");
        QTest::addColumn<QString>("expected"); // the records' text forms, or "fails"
        QTest::newRow("full") << Json::parse(R"([{"id":2,"title":"T","content":"C","publish_time":"2026-12-10"}])")
                              << "Announcement(id: 2, title: T, textInfo: C, createdAt: 2026-12-10)";
        QTest::newRow("missing and null keys") << Json::parse(R"([{"id":null},{}])")
                                               << "Announcement(id: 0, title: , textInfo: , createdAt: )|"
                                                  "Announcement(id: 0, title: , textInfo: , createdAt: )";
        QTest::newRow("id 3.9 cut") << Json::parse(R"([{"id":3.9}])")
                                    << "Announcement(id: 3, title: , textInfo: , createdAt: )";
        QTest::newRow("id as text") << Json::parse(R"([{"id":"3"}])") << "fails";
        QTest::newRow("title as number") << Json::parse(R"([{"id":1,"title":5}])") << "fails";
        QTest::newRow("element not an object") << Json::parse(R"([{"id":1},7])") << "fails";
        QTest::newRow("huge id") << Json::parse(R"([{"id":1e300}])") << "fails";
        QTest::newRow("data an object") << Json::parse(R"({"id":1})") << "";
        QTest::newRow("data a text") << Json("x") << "";
        QTest::newRow("data null") << Json(nullptr) << "";
    }
    void announcementsDecode()
    {
        QFETCH(Json, data);
        QFETCH(QString, expected);
        QString got;
        try {
            QStringList texts;
            for (const auto& a : announcement::announcementsFromData(data)) {
                texts << a.toString();
                // What is written reads back the same.
                QCOMPARE(announcement::Announcement::fromJson(json::Reader(a.toJson())), a);
            }
            got = texts.join('|');
        } catch (const json::JsonError&) {
            got = QStringLiteral("fails");
        }
        QCOMPARE(got, expected);
    }

    void readRuleSendsOnlyPositiveIds_data()
    {
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QList<qint64>>("sent");
        QTest::newRow("all positive, in order") << QList<qint64>{5, 2, 9} << QList<qint64>{5, 2, 9};
        QTest::newRow("zero and negatives dropped") << QList<qint64>{0, 4, -1, 7} << QList<qint64>{4, 7};
        QTest::newRow("none left") << QList<qint64>{0, -3} << QList<qint64>{};
        QTest::newRow("empty list") << QList<qint64>{} << QList<qint64>{};
    }
    void readRuleSendsOnlyPositiveIds()
    {
        QFETCH(QList<qint64>, ids);
        QFETCH(QList<qint64>, sent);
        std::vector<announcement::Announcement> list;
        for (const qint64 id : ids) list.push_back({id, QStringLiteral("t"), {}, {}});
        QCOMPARE(announcement::idsToMarkRead(list), sent);
    }

    void feedbackItemsDecode_data()
    {
        QTest::addColumn<Json>("data");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full") << Json::parse(R"([{"id":4,"user_id":1001,"type":3,"content":"断线","img_url":"",
            "reply":"已处理","created_at":"2026-12-15T01:00:00Z","updated_at":"u","replied_at":"2026-12-15T02:00:00Z"}])")
                              << "FeedbackItem(id: 4, userId: 1001, type: FeedbackType.connection, content: 断线, "
                                 "imgUrl: , reply: 已处理, createdAt: 2026-12-15T01:00:00Z, updatedAt: u, "
                                 "repliedAt: 2026-12-15T02:00:00Z)";
        QTest::newRow("missing keys") << Json::parse(R"([{}])")
                                      << "FeedbackItem(id: 0, userId: 0, type: FeedbackType.other, content: , imgUrl: "
                                         ", reply: , createdAt: , updatedAt: , repliedAt: null)";
        QTest::newRow("null type and reply, empty replied_at")
            << Json::parse(R"([{"type":null,"reply":null,"replied_at":""}])")
            << "FeedbackItem(id: 0, userId: 0, type: FeedbackType.other, content: , imgUrl: , reply: , createdAt: , "
               "updatedAt: , repliedAt: )";
        QTest::newRow("id 12.0") << Json::parse(R"([{"id":12.0,"type":1}])")
                                 << "FeedbackItem(id: 12, userId: 0, type: FeedbackType.bug, content: , imgUrl: , "
                                    "reply: , createdAt: , updatedAt: , repliedAt: null)";
        QTest::newRow("unknown type 5") << Json::parse(R"([{"type":5}])") << "fails";
        QTest::newRow("type 0") << Json::parse(R"([{"type":0}])") << "fails";
        QTest::newRow("type as text") << Json::parse(R"([{"type":"3"}])") << "fails";
        QTest::newRow("id as text") << Json::parse(R"([{"id":"12"}])") << "fails";
        QTest::newRow("content as number") << Json::parse(R"([{"content":1}])") << "fails";
        QTest::newRow("replied_at as number") << Json::parse(R"([{"replied_at":1}])") << "fails";
        QTest::newRow("one bad item fails the list") << Json::parse(R"([{"id":1},{"id":2,"type":9}])") << "fails";
        QTest::newRow("element not an object") << Json::parse(R"([[1]])") << "fails";
        QTest::newRow("data an object") << Json::parse(R"({"id":1})") << "";
        QTest::newRow("data null") << Json(nullptr) << "";
        QTest::newRow("empty array") << Json::array() << "";
    }
    void feedbackItemsDecode()
    {
        QFETCH(Json, data);
        QFETCH(QString, expected);
        QString got;
        try {
            QStringList texts;
            for (const auto& item : feedback::feedbackItemsFromData(data)) {
                texts << item.toString();
                QCOMPARE(feedback::FeedbackItem::fromJson(json::Reader(item.toJson())), item);
            }
            got = texts.join('|');
        } catch (const json::JsonError& e) {
            got = QStringLiteral("fails");
            if (QByteArray(QTest::currentDataTag()).contains("type 5"))
                QVERIFY2(QString::fromUtf8(e.what()).contains("5")
                             && QString::fromUtf8(e.what()).contains("1, 2, 3, 4"),
                         e.what());
        }
        QCOMPARE(got, expected);
    }

    void feedbackRequestIsTypeThenContent()
    {
        const feedback::FeedbackRequest request{3, QStringLiteral("连不上")};
        QCOMPARE(QString::fromStdString(request.toJson().dump()), QStringLiteral(R"({"type":3,"content":"连不上"})"));
    }

    // The list's times, "now" being 2026-12-15 10:30 in Shanghai (02:30 UTC).
    void feedbackTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("an hour ago, local") << "2026-12-15 09:30:00"
                                            << "09:30";
        QTest::newRow("zoned UTC shown in local time") << "2026-12-15T01:30:00Z"
                                                       << "09:30";
        QTest::newRow("zoned +09:00") << "2026-12-15T10:30:00+09:00"
                                      << "09:30";
        QTest::newRow("zoned -0500 with fraction") << "2026-12-14T20:30:00.250-0500"
                                                   << "09:30";
        QTest::newRow("23 hours ago, the day before") << "2026-12-14 11:30"
                                                      << "11:30";
        QTest::newRow("30 hours ago") << "2026-12-14T04:30:00"
                                      << "昨天 04:30";
        QTest::newRow("30 hours ago, zoned") << "2026-12-13T20:30:00Z"
                                             << "昨天 04:30";
        QTest::newRow("3 days ago") << "2026-12-12 10:00:00"
                                    << "3天前";
        QTest::newRow("6 days ago") << "2026-12-09 10:30:00"
                                    << "6天前";
        QTest::newRow("10 days ago") << "2026-12-05T08:15:00"
                                     << "12-05 08:15";
        QTest::newRow("10 days ago, zoned across midnight") << "2026-12-04T17:00:00Z"
                                                            << "12-05 01:00";
        QTest::newRow("date alone") << "2026-12-01"
                                    << "12-01 00:00";
        QTest::newRow("in an hour") << "2026-12-15T03:30:00Z"
                                    << "11:30";
        QTest::newRow("two days ahead") << "2026-12-17 08:00"
                                        << "08:00";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("not a time") << "昨天"
                                    << "昨天";
        QTest::newRow("impossible date") << "2026-02-30 10:00"
                                         << "2026-02-30 10:00";
        QTest::newRow("impossible hour") << "2026-12-15 25:00"
                                         << "2026-12-15 25:00";
        QTest::newRow("bad zone") << "2026-12-15T10:00:00+25:00"
                                  << "2026-12-15T10:00:00+25:00";
    }
    void feedbackTimes()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const FakeClock clock = clockAt(QStringLiteral("2026-12-15T10:30:00"));
        QCOMPARE(feedback::formatFeedbackTime(text, nowOn(clock)), shown);
    }

    // The card: replied by "replied_at" alone, the reply panel by the reply text alone.
    void feedbackCards()
    {
        const FakeClock clock = clockAt(QStringLiteral("2026-12-15T10:30:00"));
        feedback::FeedbackItem item;
        item.type = feedback::FeedbackType::connection;
        item.createdAt = QStringLiteral("2026-12-15T01:00:00Z");
        item.reply = QStringLiteral("已处理");
        item.repliedAt = QString();
        QVariantMap card = feedback::feedbackCard(item, nowOn(clock));
        QCOMPARE(card["typeLabel"].toString(), QStringLiteral("连接问题"));
        QCOMPARE(card["statusText"].toString(), QStringLiteral("未回复"));
        QCOMPARE(card["reply"].toString(), QStringLiteral("已处理"));
        QCOMPARE(card["time"].toString(), QStringLiteral("09:00"));
        item.reply.clear();
        item.repliedAt = QStringLiteral("2026-12-15T02:10:00Z");
        card = feedback::feedbackCard(item, nowOn(clock));
        QCOMPARE(card["statusText"].toString(), QStringLiteral("已回复"));
        QCOMPARE(card["replyTime"].toString(), QStringLiteral("10:10"));
        QCOMPARE(card["reply"].toString(), QString());
    }

    void listFailureMessages()
    {
        QCOMPARE(feedback::feedbackListFailureMessage(api::ResponseFailure::api(-1, QStringLiteral("数据处理异常: x"))),
                 QStringLiteral("服务器错误 (-1): 数据处理异常: x"));
        QCOMPARE(feedback::feedbackListFailureMessage(api::ResponseFailure::unexpected(QString())),
                 QStringLiteral("系统异常"));
        QCOMPARE(feedback::feedbackListFailureMessage(api::ResponseFailure::unexpected(QStringLiteral("boom"))),
                 QStringLiteral("未知错误: boom"));
    }

    void deviceFacts()
    {
        using connectivity::ConnectionKind;
        QCOMPARE(feedback::connectionLabel(std::nullopt), QStringLiteral("未知"));
        QCOMPARE(feedback::connectionLabel(connectivity::ConnectionKinds{}), QStringLiteral("无网络"));
        QCOMPARE(feedback::connectionLabel(connectivity::ConnectionKinds{ConnectionKind::none, ConnectionKind::wifi}),
                 QStringLiteral("WiFi"));
        QCOMPARE(feedback::connectionLabel(connectivity::ConnectionKinds{ConnectionKind::ethernet}),
                 QStringLiteral("以太网"));
        QCOMPARE(feedback::factOrUnknown(QStringLiteral("  ")), QStringLiteral("未知"));
        QCOMPARE(platform::deviceModelFrom(QStringLiteral("LENOVO"), QStringLiteral("ThinkPad X1")),
                 QStringLiteral("LENOVO ThinkPad X1"));
        QCOMPARE(platform::deviceModelFrom(QStringLiteral("Dell Inc."), QStringLiteral("Dell Inc. XPS 13")),
                 QStringLiteral("Dell Inc. XPS 13"));
        QCOMPARE(platform::deviceModelFrom(QStringLiteral("ASUS"), QStringLiteral("System Product Name")), QString());
        QCOMPARE(platform::deviceModelFrom(QStringLiteral("To Be Filled By O.E.M."), QStringLiteral("B450M")),
                 QStringLiteral("B450M"));
        QVERIFY(feedback::problemTypeAt(2) == feedback::FeedbackType::connection);
    }

    // The introduction keeps the sample conversation, opened at the real time.
    void supportIntroduction()
    {
        const FakeClock clock = clockAt(QStringLiteral("2026-12-15T09:05:00"));
        const auto intro = feedback::supportIntroduction(QString(), nowOn(clock));
        QCOMPARE(intro.size(), std::size_t(4));
        QCOMPARE(intro[0].text, QStringLiteral("2026年12月15日 09:05"));
        QCOMPARE(intro[1].text, QStringLiteral("您好！我是VPN智能客服助手。请问有什么可以帮您？"));
        QCOMPARE(intro[3].options,
                 (QStringList{QStringLiteral("月度套餐"), QStringLiteral("季度套餐"), QStringLiteral("年度套餐")}));
        QCOMPARE(feedback::supportIntroduction(QStringLiteral("Tavrel"), nowOn(clock))[1].text,
                 QStringLiteral("您好！我是Tavrel智能客服助手。请问有什么可以帮您？"));
    }
};

QTEST_GUILESS_MAIN(TestSupportRecords)
#include "tst_support_records.moc"
