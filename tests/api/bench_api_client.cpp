// Client overhead per request, without the network: sign a request, decrypt a 4 KB encrypted
// answer and map its envelope to data. Run with -iterations N or -tickcounter for figures.
#include <QTest>

#include "app/core/api/dio_http_client.h"
#include "app/core/api/interceptors.h"
#include "app/core/settings/build_settings.h"

using namespace tavrel;
using namespace tavrel::api;

class BenchApiClient : public QObject {
    Q_OBJECT

    QByteArray m_key = BuildSettings::defaults().responseKey.toUtf8();
    ResponseBody m_answer;

private slots:
    void initTestCase()
    {
        // About 4 KB of node records, as the service sends them.
        Json nodes = Json::array();
        for (int i = 0; nodes.dump().size() < 4096; ++i)
            nodes.push_back({{"id", i},
                             {"host", "node" + std::to_string(i) + ".example.test"},
                             {"conn_port", 443},
                             {"cipher", "aes-128-gcm"},
                             {"sni", "cdn.example.test"},
                             {"node_type_client", "vless"}});
        const QByteArray cipher = aes128CbcEncrypt(QByteArray::fromStdString(nodes.dump()), m_key);
        m_answer = QString::fromStdString(
            Json{{"errCode", 0}, {"msg", "ok"}, {"data", cipher.toBase64().toStdString()}}.dump());
        QVERIFY(cipher.size() >= 4096);
    }

    void signDecryptAndMap()
    {
        FakeClock clock;
        SigningInterceptor signing({QStringLiteral("official"), BuildSettings::defaults().appKey, QString(64, u'a'),
                                    QStringLiteral("windows"), QString::fromLatin1(m_key)},
                                   clock);
        DecryptionInterceptor decryption(m_key);
        std::size_t nodes = 0;
        QBENCHMARK
        {
            HttpRequest request;
            request.url = QUrl(QStringLiteral("https://api.example.test/api/node_list"));
            signing.onRequest(request);
            HttpResponse response{200, {}, m_answer};
            decryption.onResponse(request, response);
            const auto envelope = envelopeOf(response.body);
            const auto model = ResponseModel<Json>::fromJson(*envelope, [](const Json& j) { return j; });
            nodes = model.data->size();
        }
        QVERIFY(nodes > 10);
    }
};

QTEST_GUILESS_MAIN(BenchApiClient)
#include "bench_api_client.moc"
