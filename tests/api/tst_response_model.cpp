// The envelope, the failure family and how answers and transport failures map onto them.
#include <QTest>

#include "app/core/api/dio_http_client.h"
#include "app/core/api/response_model.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;
using namespace tavrel::api;

Q_DECLARE_METATYPE(tavrel::api::ResponseBody)

namespace {

Json parse(const char* text)
{
    return Json::parse(text);
}

HttpFailure statusFailure(int status, ResponseBody body)
{
    HttpFailure f;
    f.kind = HttpFailureKind::badResponse;
    f.request.url = QUrl(QStringLiteral("https://api.example.test/api/x?secret=1"));
    f.response = HttpResponse{status, {}, std::move(body)};
    return f;
}

// "api(code, message)" or "dioError" or "unexpected", for comparing in tables.
QString shape(const ResponseFailure& f)
{
    return f.when([](const ApiFailure& a) { return QStringLiteral("api(%1, %2)").arg(a.code).arg(a.message); },
                  [](const DioErrorFailure&) { return QStringLiteral("dioError"); },
                  [](const UnexpectedFailure& u) { return QStringLiteral("unexpected(%1)").arg(u.error); });
}

} // namespace

class TestResponseModel : public QObject {
    Q_OBJECT

private slots:
    void envelopeReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<bool>("hasData");
        QTest::newRow("success without data") << R"({"errCode": 0, "msg": "ok"})" << true << qint64(0) << false;
        QTest::newRow("real zero, null data")
            << R"({"errCode": 0.0, "msg": "ok", "data": null})" << true << qint64(0) << false;
        QTest::newRow("fraction dropped") << R"({"errCode": 3.9, "msg": "x", "data": 1})" << true << qint64(3) << true;
        QTest::newRow("negative code") << R"({"errCode": -1, "msg": "x"})" << true << qint64(-1) << false;
        QTest::newRow("msg missing") << R"({"errCode": 0})" << false << qint64(0) << false;
        QTest::newRow("msg not text") << R"({"errCode": 0, "msg": 5})" << false << qint64(0) << false;
        QTest::newRow("code missing") << R"({"msg": "ok"})" << false << qint64(0) << false;
        QTest::newRow("code as text") << R"({"errCode": "0", "msg": "ok"})" << false << qint64(0) << false;
        QTest::newRow("code huge") << R"({"errCode": 1e300, "msg": "ok"})" << false << qint64(0) << false;
    }
    void envelopeReading()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(qint64, code);
        QFETCH(bool, hasData);
        const Json envelope = Json::parse(text.toStdString());
        try {
            const auto model = ResponseModel<Json>::fromJson(envelope, [](const Json& j) { return j; });
            QVERIFY(readable);
            QCOMPARE(model.errCode, code);
            QCOMPARE(model.data.has_value(), hasData);
        } catch (const json::JsonError&) {
            QVERIFY(!readable);
        }
    }

    void envelopeWithoutMapperHasNoData()
    {
        const auto model = ResponseModel<int>::fromJson(parse(R"({"errCode":0,"msg":"ok","data":5})"), {});
        QVERIFY(!model.data);
        const auto mapped = ResponseModel<int>::fromJson(parse(R"({"errCode":0,"msg":"ok","data":5})"),
                                                         [](const Json& j) { return j.get<int>() * 2; });
        QCOMPARE(*mapped.data, 10);
        QCOMPARE(mapped.toString(QStringLiteral("int"), [](const int& v) { return QString::number(v); }),
                 QStringLiteral("ResponseModel<int>(code: 0, msg: ok, data: 10)"));
    }

    // What `request` makes of a 2xx body; requestRaw decodes text first and so names the decoded type.
    void successBodies_data()
    {
        QTest::addColumn<ResponseBody>("body");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("raw");
        const QString ok = QStringLiteral("envelope");
        QTest::newRow("decoded object") << ResponseBody(parse(R"({"errCode":0,"msg":"ok"})")) << ok << ok;
        QTest::newRow("object as text") << ResponseBody(QStringLiteral(R"({"errCode":0,"msg":"ok"})")) << ok << ok;
        QTest::newRow("decoded list") << ResponseBody(parse("[1,2]")) << "api(-1, 响应数据格式不正确: List<dynamic>)"
                                      << "api(-1, 响应数据格式不正确: List<dynamic>)";
        QTest::newRow("list as text") << ResponseBody(QStringLiteral("[1,2]")) << "api(-1, 数据处理异常: "
                                      << "api(-1, 响应数据格式不正确: List<dynamic>)";
        QTest::newRow("number") << ResponseBody(parse("42")) << "api(-1, 响应数据格式不正确: int)"
                                << "api(-1, 响应数据格式不正确: int)";
        QTest::newRow("no body") << ResponseBody(std::monostate{}) << "api(-1, 响应数据格式不正确: Null)"
                                 << "api(-1, 响应数据格式不正确: Null)";
        QTest::newRow("bad JSON text") << ResponseBody(QStringLiteral("{oops")) << "api(-1, 数据处理异常: "
                                       << "api(-1, 数据处理异常: ";
        QTest::newRow("HTML") << ResponseBody(QStringLiteral("<html></html>")) << "api(-1, 数据处理异常: "
                              << "api(-1, 数据处理异常: ";
    }
    void successBodies()
    {
        QFETCH(ResponseBody, body);
        QFETCH(QString, request);
        QFETCH(QString, raw);
        const auto check = [](const Result<Json>& r, const QString& expected) {
            if (expected == u"envelope") return r.has_value();
            return !r && shape(r.error()).startsWith(expected);
        };
        QVERIFY2(check(envelopeOf(body), request),
                 qPrintable(envelopeOf(body) ? QStringLiteral("envelope") : shape(envelopeOf(body).error())));
        QVERIFY2(check(rawEnvelopeOf(body), raw),
                 qPrintable(rawEnvelopeOf(body) ? QStringLiteral("envelope") : shape(rawEnvelopeOf(body).error())));
    }

    // Failure statuses and transport failures: an envelope body becomes an api failure with
    // its toast; anything else stays the transport's failure.
    void failureMapping_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<ResponseBody>("body");
        QTest::addColumn<bool>("toasts");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("502 envelope") << 502 << ResponseBody(parse(R"({"errCode":502,"msg":"网关错误"})")) << true
                                      << "api(502, 网关错误)" << QStringList{"网关错误"};
        QTest::newRow("envelope as text") << 500 << ResponseBody(QStringLiteral(R"({"errCode":7,"msg":"m"})")) << true
                                          << "api(7, m)" << QStringList{"m"};
        QTest::newRow("empty object") << 500 << ResponseBody(parse("{}")) << true << "api(-1, 请求失败)"
                                      << QStringList{"请求失败"};
        QTest::newRow("null members") << 500 << ResponseBody(parse(R"({"errCode":null,"msg":null})")) << true
                                      << "api(-1, 请求失败)" << QStringList{"请求失败"};
        QTest::newRow("code 3 no toast") << 401 << ResponseBody(parse(R"({"errCode":3,"msg":"登录已失效"})")) << true
                                         << "api(3, 登录已失效)" << QStringList{};
        QTest::newRow("toasts off") << 404 << ResponseBody(parse(R"({"errCode":404,"msg":"接口不存在"})")) << false
                                    << "api(404, 接口不存在)" << QStringList{};
        QTest::newRow("plain text") << 503 << ResponseBody(QStringLiteral("Service Unavailable")) << true << "dioError"
                                    << QStringList{};
        QTest::newRow("no body") << 500 << ResponseBody(std::monostate{}) << true << "dioError" << QStringList{};
        QTest::newRow("list") << 500 << ResponseBody(parse("[1]")) << true << "dioError" << QStringList{};
        QTest::newRow("code as text") << 500 << ResponseBody(parse(R"({"errCode":"5","msg":"x"})")) << true
                                      << "dioError" << QStringList{};
        QTest::newRow("real code") << 500 << ResponseBody(parse(R"({"errCode":5.5,"msg":"x"})")) << true << "dioError"
                                   << QStringList{};
        QTest::newRow("msg not text") << 500 << ResponseBody(parse(R"({"errCode":5,"msg":[]})")) << true << "dioError"
                                      << QStringList{};
    }
    void failureMapping()
    {
        QFETCH(int, status);
        QFETCH(ResponseBody, body);
        QFETCH(bool, toasts);
        QFETCH(QString, expected);
        QFETCH(QStringList, shown);
        test::ToastRecorder recorder;
        const ResponseFailure f = DioHttpClient::mapFailure(statusFailure(status, body), toasts);
        QCOMPARE(shape(f), expected);
        QCOMPARE(recorder.errors(), shown);
    }

    void transportFailuresStayTransportFailures()
    {
        test::ToastRecorder recorder;
        HttpFailure refused;
        refused.kind = HttpFailureKind::connectionError;
        refused.request.url = QUrl(QStringLiteral("https://api.example.test/api/x"));
        QCOMPARE(shape(DioHttpClient::mapFailure(refused, true)), QStringLiteral("dioError"));
        QVERIFY(recorder.errors().isEmpty());
    }

    void equalityAndText()
    {
        QCOMPARE(ResponseFailure::api(3, QStringLiteral("x")), ResponseFailure::api(3, QStringLiteral("x")));
        QVERIFY(ResponseFailure::api(3, QStringLiteral("x")) != ResponseFailure::api(4, QStringLiteral("x")));
        HttpFailure a = statusFailure(500, std::monostate{});
        HttpFailure b = a;
        b.request.url = QUrl(QStringLiteral("https://api.example.test/api/other"));
        QVERIFY(ResponseFailure::dioError(a) != ResponseFailure::dioError(b));
        QCOMPARE(ResponseFailure::dioError(a), ResponseFailure::dioError(a));
        QVERIFY(ResponseFailure::unexpected(QStringLiteral("e"), QStringLiteral("t"))
                != ResponseFailure::unexpected(QStringLiteral("e")));

        QCOMPARE(ResponseFailure::api(40041, QStringLiteral("会员权限不足")).toString(),
                 QStringLiteral("ResponseFailure.api(code: 40041, message: 会员权限不足)"));
        QCOMPARE(ResponseFailure::unexpected(QStringLiteral("连接配置为空")).toString(),
                 QStringLiteral("ResponseFailure.unexpected(error: 连接配置为空, stackTrace: null)"));
        const QString dio = ResponseFailure::dioError(a).toString();
        QVERIFY(dio.startsWith(QStringLiteral("ResponseFailure.dioError(error: ")));
        QVERIFY(dio.endsWith(QStringLiteral(", stackTrace: null)")));
        // The failure's text names the request but never its query.
        QVERIFY(!dio.contains(QStringLiteral("secret")));
        QVERIFY(dio.contains(QStringLiteral("https://api.example.test/api/x")));
    }
};

QTEST_GUILESS_MAIN(TestResponseModel)
#include "tst_response_model.moc"
