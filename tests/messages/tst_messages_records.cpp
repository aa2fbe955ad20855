// The records of the version check and the home notice read from service JSON (strict kinds,
// defaults for missing and null), the update dialog's HTML rule, and the signed
// customer-service address.
#include <QCryptographicHash>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QUrlQuery>

#include "app/feature/announcement/model/home_notice.h"
#include "app/feature/customer_service/model/customer_service_state.h"
#include "app/feature/customer_service/notifier/customer_service_notifier.h"
#include "app/feature/version_update/model/version_update_info.h"
#include "app/feature/version_update/notifier/version_check_status.h"
#include "app/feature/version_update/notifier/version_update_dialog.h"

using namespace tavrel;
using namespace tavrel::version_update;
using Json = nlohmann::ordered_json;

Q_DECLARE_METATYPE(Json)

namespace {

template <class T>
std::optional<T> read(const Json& j, T (*fromJson)(const json::Reader&))
{
    try {
        return fromJson(json::Reader(j));
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

} // namespace

class TestMessagesRecords : public QObject {
    Q_OBJECT

private slots:
    void updateInfo_data()
    {
        QTest::addColumn<Json>("data");
        QTest::addColumn<QString>("expected"); // text form, or "fail"
        const QString empty = QStringLiteral("updateInfo: VersionUpdateContent(title: , contentHtml: ))");
        QTest::newRow("only has_update") << Json{{"has_update", true}}
                                         << "VersionUpdateInfo(hasUpdate: true, forceUpdate: false, latestVersion: , "
                                            "downloadUrl: , "
                + empty;
        QTest::newRow("force alone") << Json{{"has_update", false}, {"force_update", true}}
                                     << "VersionUpdateInfo(hasUpdate: false, forceUpdate: true, latestVersion: , "
                                        "downloadUrl: , "
                + empty;
        QTest::newRow("nulls take defaults")
            << Json{{"has_update", nullptr}, {"latest_version", nullptr}, {"update_info", nullptr}}
            << "VersionUpdateInfo(hasUpdate: false, forceUpdate: false, latestVersion: , downloadUrl: , " + empty;
        QTest::newRow("full, unknown keys ignored")
            << Json{{"has_update", true},
                    {"force_update", false},
                    {"latest_version", "2.1.0"},
                    {"download_url", "https://d.example/x.exe"},
                    {"extra", 5},
                    {"update_info", {{"title", "<b>T</b>"}, {"content_html", "<p>C</p>"}}}}
            << "VersionUpdateInfo(hasUpdate: true, forceUpdate: false, latestVersion: 2.1.0, downloadUrl: "
               "https://d.example/x.exe, updateInfo: VersionUpdateContent(title: <b>T</b>, contentHtml: <p>C</p>))";
        QTest::newRow("has_update 1") << Json{{"has_update", 1}} << "fail";
        QTest::newRow("has_update text") << Json{{"has_update", "true"}} << "fail";
        QTest::newRow("version number") << Json{{"latest_version", 2}} << "fail";
        QTest::newRow("update_info text") << Json{{"update_info", "notes"}} << "fail";
        QTest::newRow("title number") << Json{{"update_info", {{"title", 1}}}} << "fail";
    }
    void updateInfo()
    {
        QFETCH(Json, data);
        QFETCH(QString, expected);
        const auto info = read(data, &VersionUpdateInfo::fromJson);
        if (expected == QLatin1String("fail")) {
            QVERIFY(!info);
            return;
        }
        QVERIFY(info);
        QCOMPARE(info->toString(), expected);
        // Written back with the service's keys in order and read again unchanged.
        const Json written = info->toJson();
        QCOMPARE(QString::fromStdString(written.dump()).left(13), QStringLiteral("{\"has_update\""));
        QCOMPARE(*read(written, &VersionUpdateInfo::fromJson), *info);
    }

    void stateTexts()
    {
        QCOMPARE(version_update::toString(VersionUpdateState{}), QStringLiteral("VersionUpdateState.initial()"));
        QCOMPARE(version_update::toString(VersionUpdateNoUpdate{}), QStringLiteral("VersionUpdateState.noUpdate()"));
        QCOMPARE(version_update::toString(
                     VersionUpdateError{api::ResponseFailure::unexpected(QStringLiteral("响应数据为空"))}),
                 QStringLiteral("VersionUpdateState.error(failure: ")
                     + api::ResponseFailure::unexpected(QStringLiteral("响应数据为空")).toString() + ")");
        QCOMPARE(typeName(VersionUpdateAvailable{}), QStringLiteral("updateAvailable"));
        QCOMPARE(version_update::toString(VersionCheckStatus::latest), QStringLiteral("VersionCheckStatus.latest"));
        QCOMPARE(customer_service::toString(customer_service::CustomerServiceFailed{QStringLiteral("请先登录")}),
                 QStringLiteral("CustomerServiceState.failed(message: 请先登录)"));
    }

    void homeNotice_data()
    {
        QTest::addColumn<Json>("data");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full") << Json{{"id", 7},
                                      {"title", "T"},
                                      {"content_html", "<p>x</p>"},
                                      {"h5_url", "https://a.b/c"},
                                      {"start_time", "2020-01-01"},
                                      {"end_time", "2000-01-01"}}
                              << "HomeNotice(id: 7, title: T, contentHtml: <p>x</p>, h5Url: https://a.b/c, "
                                 "startTime: 2020-01-01, endTime: 2000-01-01)";
        QTest::newRow("nulls")
            << Json{{"id", nullptr}, {"title", nullptr}, {"content_html", nullptr}, {"h5_url", nullptr}}
            << "HomeNotice(id: 0, title: , contentHtml: , h5Url: null, startTime: null, endTime: null)";
        QTest::newRow("fractional id") << Json{{"id", 3.9}}
                                       << "HomeNotice(id: 3, title: , contentHtml: , h5Url: null, "
                                          "startTime: null, endTime: null)";
        QTest::newRow("negative fraction") << Json{{"id", -2.5}}
                                           << "HomeNotice(id: -2, title: , contentHtml: , h5Url: null, "
                                              "startTime: null, endTime: null)";
        QTest::newRow("id text") << Json{{"id", "7"}} << "fail";
        QTest::newRow("title number") << Json{{"title", 5}} << "fail";
        QTest::newRow("h5_url number") << Json{{"h5_url", 5}} << "fail";
        QTest::newRow("huge id") << Json{{"id", 1e300}} << "fail";
    }
    void homeNotice()
    {
        QFETCH(Json, data);
        QFETCH(QString, expected);
        const auto notice = read(data, &announcement::HomeNotice::fromJson);
        if (expected == QLatin1String("fail")) {
            QVERIFY(!notice);
            return;
        }
        QVERIFY(notice);
        QCOMPARE(notice->toString(), expected);
        QCOMPARE(*read(notice->toJson(), &announcement::HomeNotice::fromJson), *notice);
    }

    void dialogHtmlRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rich");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("white space") << "  \n\t " << false;
        QTest::newRow("only empty tags") << "<p></p><p> </p>" << false;
        QTest::newRow("bold text") << "<b>新功能</b>" << true;
        QTest::newRow("plain text") << "修复若干问题" << true;
    }
    void dialogHtmlRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, rich);
        const DialogHtmlStyle style{QColor("#667085"), 16, 800, QColor("#111827"), QColor("#64748B"),
                                    QColor("#F8FAFC")};
        const DialogText out = dialogHtml(text, QStringLiteral("更新内容"), style);
        QCOMPARE(out.rich, rich);
        if (!rich) QCOMPARE(out.text, QStringLiteral("更新内容"));
        else QVERIFY(out.text.contains(text.trimmed()));
    }

    // The styles reach the rich-text renderer: bold text in weight 600 and the title colour.
    void dialogHtmlStylesApply()
    {
        const DialogHtmlStyle style{QColor("#667085"), 14, 400, QColor("#111827"), QColor("#64748B"),
                                    QColor("#F8FAFC")};
        const DialogText out = dialogHtml(QStringLiteral("<p>普通 <b>加粗</b></p>"), QStringLiteral("x"), style);
        QTextDocument doc;
        doc.setHtml(out.text);
        QCOMPARE(doc.toPlainText().trimmed(), QStringLiteral("普通 加粗"));
        bool sawBold = false;
        for (auto it = doc.begin().begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.text().contains(QStringLiteral("加粗"))) {
                sawBold = true;
                QCOMPARE(f.charFormat().fontWeight(), 600);
                QCOMPARE(f.charFormat().foreground().color(), QColor("#111827"));
            } else {
                QCOMPARE(f.charFormat().foreground().color(), QColor("#667085"));
            }
        }
        QVERIFY(sawBold);
    }

    void onLaterOnlyForLaterAndCross()
    {
        QVERIFY(runsOnLater(DialogClose::later));
        QVERIFY(runsOnLater(DialogClose::closeButton));
        QVERIFY(!runsOnLater(DialogClose::barrier));
        QVERIFY(!runsOnLater(DialogClose::back));
        QVERIFY(!runsOnLater(DialogClose::updateNow));
    }

    void customerServiceUrl_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("prefix"); // the address up to the query
        QTest::addColumn<QString>("lang");
        QTest::newRow("plain host") << "https://api.example.com"
                                    << "zh"
                                    << "https://api.example.com/api/redirect/customer-service"
                                    << "zh";
        QTest::newRow("trailing slash") << "https://api.example.com/"
                                        << "en"
                                        << "https://api.example.com/api/redirect/customer-service"
                                        << "en";
        QTest::newRow("with path") << "https://api.example.com:8443/v2/"
                                   << "EN-us"
                                   << "https://api.example.com:8443/v2/api/redirect/customer-service"
                                   << "en";
        QTest::newRow("query and fragment dropped") << "https://api.example.com/base?x=1#frag"
                                                    << "zh_CN"
                                                    << "https://api.example.com/base/api/redirect/customer-service"
                                                    << "zh";
    }
    void customerServiceUrl()
    {
        QFETCH(QString, domain);
        QFETCH(QString, language);
        QFETCH(QString, prefix);
        QFETCH(QString, lang);
        const QString address = customer_service::buildCustomerServiceUrl(
            domain, language, QStringLiteral("1001"), QStringLiteral("k3v9x2m7q4w8z1p6"), 1700000000);
        const QString sign = QString::fromLatin1(
            QCryptographicHash::hash("10011700000000k3v9x2m7q4w8z1p6", QCryptographicHash::Md5).toHex());
        QCOMPARE(address, prefix + "?uid=1001&ts=1700000000&sign=" + sign + "&lang=" + lang + "#");
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(sign).hasMatch());
    }

    // A uid with characters that mean something in a query stays one value.
    void customerServiceUrlEncodesUid()
    {
        const QString address =
            customer_service::buildCustomerServiceUrl(QStringLiteral("https://h.example"), QStringLiteral("zh"),
                                                      QStringLiteral("a&b=c#d"), QStringLiteral("key"), 5);
        const QUrlQuery query(QUrl(address).query(QUrl::FullyEncoded));
        QCOMPARE(query.queryItemValue(QStringLiteral("uid"), QUrl::FullyDecoded), QStringLiteral("a&b=c#d"));
        QCOMPARE(query.queryItemValue(QStringLiteral("ts")), QStringLiteral("5"));
        QVERIFY(address.endsWith(QStringLiteral("&lang=zh#")));
    }
};

QTEST_MAIN(TestMessagesRecords)
#include "tst_messages_records.moc"
