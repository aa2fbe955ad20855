// Drives the real tavrel-backend program over loopback, trusting only the CA it made.
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QElapsedTimer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <memory>

using json = nlohmann::ordered_json;
using Headers = QList<QPair<QByteArray, QByteArray>>;

// Compares JSON values by their text, so member order counts too.
#define JSON_COMPARE(actual, expected)                                                                                 \
    QCOMPARE(QString::fromStdString(json(actual).dump()), QString::fromStdString(json(expected).dump()))

namespace {

const QByteArray kAppKey = "Tv7Kq2Xr9Lm4Pz8W";
const QByteArray kResponseKey = "k3v9x2m7q4w8z1p6";

// One running tavrel-backend with its own state folder and ports.
struct Backend {
    QTemporaryDir dir;
    QProcess process;
    json ports;

    bool start(const QStringList& extra, const QString& stateDir = {})
    {
        const QString portFile = dir.filePath(QStringLiteral("ports.json"));
        // Its stderr is ours: a crash or a sanitizer report of the stand-in shows in the test's output.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(TAVREL_BACKEND_EXE),
                      QStringList{QStringLiteral("--state-dir"), stateDir.isEmpty() ? dir.path() : stateDir,
                                  QStringLiteral("--port-file"), portFile, QStringLiteral("--exit-with-stdin")}
                          + extra);
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(portFile) && t.elapsed() < 10000 && process.state() != QProcess::NotRunning)
            QTest::qWait(20);
        QFile f(portFile);
        if (!f.open(QIODevice::ReadOnly)) return false;
        ports = json::parse(f.readAll().toStdString());
        return true;
    }
    ~Backend()
    {
        process.kill();
        process.waitForFinished();
    }
    QString caFile() const { return QString::fromStdString(ports["caFile"].get<std::string>()); }
    QString api(int host) const { return QStringLiteral("https://127.0.0.1:%1").arg(int(ports["api"][host])); }
    QString pages() const { return QStringLiteral("https://127.0.0.1:%1").arg(int(ports["pages"])); }
    QString control() const { return QStringLiteral("http://127.0.0.1:%1").arg(int(ports["control"])); }
};

struct Answer {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QByteArray location;
    QString contentType;

    json envelope() const { return json::parse(body.toStdString(), nullptr, false); }
};

QByteArray text(const json& value)
{
    return QByteArray::fromStdString(value.dump());
}

QByteArray nowMs()
{
    return QByteArray::number(QDateTime::currentMSecsSinceEpoch());
}

QByteArray md5Hex(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

QByteArray sign(const QByteArrayList& parts)
{
    QByteArray joined;
    for (const QByteArray& p : parts)
        if (!p.trimmed().isEmpty()) joined += p;
    return md5Hex(joined);
}

// The identity headers a signed-in client sends.
Headers clientHeaders(const QByteArray& token = {}, const QByteArray& deviceId = "9f86d081884c7d65")
{
    const QByteArray ts = nowMs();
    Headers h{{"X-App-Key", kAppKey},
              {"X-App-Platform", "windows"},
              {"X-App-Device-Id", deviceId},
              {"X-App-Ad-Channel", "official"},
              {"X-App-Ts", ts},
              {"X-App-Sg", sign({"official", kAppKey, deviceId, "windows", ts, kResponseKey})}};
    if (!token.isEmpty()) h.append({"Authorization", "Bearer " + token});
    return h;
}

json decrypt(const std::string& base64)
{
    const QByteArray cipher = QByteArray::fromBase64(QByteArray::fromStdString(base64));
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const auto* k = reinterpret_cast<const unsigned char*>(kResponseKey.constData());
    QByteArray plain(cipher.size() + 16, Qt::Uninitialized);
    int n = 0, tail = 0;
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k, k) != 1
        || EVP_DecryptUpdate(ctx.get(), out, &n, reinterpret_cast<const unsigned char*>(cipher.constData()),
                             int(cipher.size()))
            != 1
        || EVP_DecryptFinal_ex(ctx.get(), out + n, &tail) != 1)
        return json::value_t::discarded;
    plain.truncate(n + tail);
    return json::parse(plain.toStdString(), nullptr, false);
}

} // namespace

class TestBackendStandin : public QObject {
    Q_OBJECT

    Backend backend_;
    QNetworkAccessManager nam_;
    QList<QSslCertificate> trusted_;

    Answer call(const QByteArray& method, const QString& url, const Headers& headers = {}, const QByteArray& body = {},
                bool trustTestCa = true, int timeoutMs = 10000)
    {
        QNetworkRequest request{QUrl(url)};
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        if (trustTestCa) ssl.setCaCertificates(trusted_); // the test CA and nothing else
        request.setSslConfiguration(ssl);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(timeoutMs);
        for (const auto& [name, value] : headers) request.setRawHeader(name, value);
        if (!body.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply* reply = nam_.sendCustomRequest(request, method, body);
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        Answer a{reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                 reply->isOpen() ? reply->readAll() : QByteArray(), reply->rawHeader("Location"),
                 reply->header(QNetworkRequest::ContentTypeHeader).toString()};
        reply->deleteLater();
        return a;
    }

    Answer control(const QString& path, const json& body = json::object())
    {
        return call("POST", backend_.control() + path, {}, text(body));
    }

    QByteArray issueToken(int userId)
    {
        const Answer a = control(QStringLiteral("/control/token"), {{"userId", userId}});
        return QByteArray::fromStdString(a.envelope()["token"].get<std::string>());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(backend_.dir.isValid());
        QVERIFY2(backend_.start({"--listen", "127.0.0.1:0", "--listen", "127.0.0.1:0"}),
                 backend_.process.readAllStandardError().constData());
        trusted_ = QSslCertificate::fromPath(backend_.caFile());
        QCOMPARE(trusted_.size(), 1);
    }

    void init()
    {
        QCOMPARE(control(QStringLiteral("/control/reset")).status, 200);
        restore();
    }

    void tlsIsVerifiedAgainstTheTestCa()
    {
        QCOMPARE(call("GET", backend_.api(0) + "/api/ping", {}, {}, false).error,
                 QNetworkReply::SslHandshakeFailedError);
        nam_.clearConnectionCache(); // a kept connection would carry the failed TLS set-up over
        for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
            const Answer a =
                call("GET", QStringLiteral("https://%1:%2/api/ping").arg(host).arg(int(backend_.ports["api"][0])));
            QCOMPARE(a.error, QNetworkReply::NoError);
            QCOMPARE(a.status, 200);
        }
        // Private keys stay private to their owner.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        for (const char* key : {"ca-key.pem", "server-key.pem"})
            QCOMPARE(int(QFile::permissions(backend_.dir.filePath(QString::fromLatin1(key))) & others), 0);
    }

    void pingAnswersProbes_data()
    {
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("errCode");
        const QByteArray ts = nowMs();
        // The connectivity gate sends nothing; the host check signs with only the time and the secret.
        QTest::newRow("connectivity probe, no identity") << Headers{} << 200 << 0;
        QTest::newRow("host check, empty identity") << Headers{{"X-App-Key", ""},
                                                               {"X-App-Platform", ""},
                                                               {"X-App-Ad-Channel", ""},
                                                               {"X-App-Ts", ts},
                                                               {"X-App-Sg", md5Hex(ts + kResponseKey)}}
                                                    << 200 << 0;
        QTest::newRow("full client identity") << clientHeaders() << 200 << 0;
        QTest::newRow("wrong signature") << Headers{{"X-App-Ts", ts}, {"X-App-Sg", md5Hex(ts)}} << 401 << 401;
    }
    void pingAnswersProbes()
    {
        QFETCH(Headers, headers);
        QFETCH(int, status);
        QFETCH(int, errCode);
        const Answer a = call("GET", backend_.api(0) + "/api/ping", headers);
        QCOMPARE(a.status, status);
        JSON_COMPARE(a.envelope(),
                     (json{{"errCode", errCode}, {"msg", errCode ? "签名错误" : "ok"}, {"data", nullptr}}));
    }

    void signatureIsChecked_data()
    {
        QTest::addColumn<QByteArray>("appKey");
        QTest::addColumn<QByteArray>("deviceId");
        QTest::addColumn<QByteArray>("ts");
        QTest::addColumn<QString>("signing"); // right, wrong, none, blanks-kept
        QTest::addColumn<bool>("accepted");
        const QByteArray ts = nowMs();
        QTest::newRow("right") << kAppKey << QByteArray("abc123") << ts << "right" << true;
        QTest::newRow("empty device id dropped") << kAppKey << QByteArray() << ts << "right" << true;
        QTest::newRow("blank device id dropped") << kAppKey << QByteArray("  ") << ts << "right" << true;
        QTest::newRow("blank device id kept") << kAppKey << QByteArray("  ") << ts << "blanks-kept" << false;
        QTest::newRow("wrong digest") << kAppKey << QByteArray("abc123") << ts << "wrong" << false;
        QTest::newRow("no signature") << kAppKey << QByteArray("abc123") << ts << "none" << false;
        QTest::newRow("no timestamp") << kAppKey << QByteArray("abc123") << QByteArray() << "right" << false;
        QTest::newRow("timestamp not digits")
            << kAppKey << QByteArray("abc123") << QByteArray("12:00") << "right" << false;
        QTest::newRow("other app key") << QByteArray("Zz7Kq2Xr9Lm4Pz8W") << QByteArray("abc123") << ts << "right"
                                       << false;
    }
    void signatureIsChecked()
    {
        QFETCH(QByteArray, appKey);
        QFETCH(QByteArray, deviceId);
        QFETCH(QByteArray, ts);
        QFETCH(QString, signing);
        const QByteArrayList parts{"official", appKey, deviceId, "windows", ts, kResponseKey};
        Headers h{{"X-App-Key", appKey},
                  {"X-App-Platform", "windows"},
                  {"X-App-Device-Id", deviceId},
                  {"X-App-Ad-Channel", "official"},
                  {"Authorization", "Bearer " + issueToken(7)}};
        if (!ts.isEmpty()) h.append({"X-App-Ts", ts});
        if (signing == u"right") h.append({"X-App-Sg", sign(parts)});
        else if (signing == u"blanks-kept") h.append({"X-App-Sg", md5Hex(parts.join())});
        else if (signing == u"wrong") h.append({"X-App-Sg", sign(parts + QByteArrayList{"extra"})});

        QFETCH(bool, accepted);
        const Answer a = call("GET", backend_.api(0) + "/api/echo", h);
        if (accepted) {
            QCOMPARE(a.status, 200);
            JSON_COMPARE(a.envelope()["errCode"], 0);
        } else {
            QCOMPARE(a.status, 401);
            JSON_COMPARE(a.envelope(), (json{{"errCode", 401}, {"msg", "签名错误"}, {"data", nullptr}}));
        }
    }

    void dataIsEncryptedInTheEnvelope()
    {
        const QByteArray token = issueToken(42);
        const Answer post = call("POST", backend_.api(1) + "/api/echo", clientHeaders(token),
                                 text({{"名字", "值"}, {"list", {1, 2.5, nullptr}}}));
        QCOMPARE(post.status, 200);
        QVERIFY(post.contentType.startsWith(u"application/json"));
        const json env = post.envelope();
        QCOMPARE(QByteArray::fromStdString(env.dump()).left(31), QByteArray("{\"errCode\":0,\"msg\":\"ok\",\"data\":"));
        QVERIFY(env["data"].is_string());
        JSON_COMPARE(decrypt(env["data"]),
                     (json{{"method", "POST"},
                           {"path", "/api/echo"},
                           {"query", json::object()},
                           {"body", {{"名字", "值"}, {"list", {1, 2.5, nullptr}}}},
                           {"userId", 42}}));

        const Answer get = call("GET", backend_.api(0) + "/api/echo?page=2&q=%E4%BD%A0%20x", clientHeaders(token));
        const json data = decrypt(get.envelope()["data"]);
        JSON_COMPARE(data["method"], "GET");
        JSON_COMPARE(data["query"], (json{{"page", "2"}, {"q", "你 x"}}));
        JSON_COMPARE(data["body"], nullptr);
    }

    void tokenIsChecked()
    {
        const QByteArray token = issueToken(5);
        const json expired{{"errCode", 3}, {"msg", "登录已失效，请重新登录"}, {"data", nullptr}};
        JSON_COMPARE(call("GET", backend_.api(0) + "/api/echo", clientHeaders()).envelope(), expired);
        JSON_COMPARE(call("GET", backend_.api(0) + "/api/echo", clientHeaders("not-issued")).envelope(), expired);
        const Answer ok = call("GET", backend_.api(0) + "/api/echo", clientHeaders(token));
        JSON_COMPARE(ok.envelope()["errCode"], 0);
        JSON_COMPARE(decrypt(ok.envelope()["data"])["userId"], 5);

        QCOMPARE(control(QStringLiteral("/control/revoke"), {{"token", token.toStdString()}}).status, 200);
        const Answer revoked = call("GET", backend_.api(0) + "/api/echo", clientHeaders(token));
        QCOMPARE(revoked.status, 200);
        JSON_COMPARE(revoked.envelope(), expired);
    }

    void unknownPathAnswersAnEnvelope()
    {
        const Answer a = call("GET", backend_.api(0) + "/api/no/such/path", clientHeaders());
        QCOMPARE(a.status, 404);
        JSON_COMPARE(a.envelope()["errCode"], 404);
        QCOMPARE(call("DELETE", backend_.api(0) + "/api/ping").status, 405);
    }

    void hostGoesDownAndComesBack()
    {
        const QString ping = QStringLiteral("/api/ping");
        QCOMPARE(call("GET", backend_.api(0) + ping).status, 200); // leaves a kept-alive connection behind
        QCOMPARE(control(QStringLiteral("/control/host/0/down")).status, 200);
        QCOMPARE(call("GET", backend_.api(0) + ping).error, QNetworkReply::ConnectionRefusedError);
        QCOMPARE(call("GET", backend_.api(1) + ping).status, 200);

        QCOMPARE(control(QStringLiteral("/control/host/0/down"), {{"mode", "503"}}).status, 200);
        const Answer unavailable = call("GET", backend_.api(0) + ping);
        QCOMPARE(unavailable.status, 503);
        QVERIFY(unavailable.envelope().is_discarded());

        QCOMPARE(control(QStringLiteral("/control/host/0/up")).status, 200);
        QCOMPARE(call("GET", backend_.api(0) + ping).status, 200);
        QCOMPARE(control(QStringLiteral("/control/host/9/down")).status, 404);
    }

    void failNextInjectsAnswers_data()
    {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<QList<int>>("hosts"); // the host each consecutive ping goes to
        QTest::addColumn<QList<int>>("statuses"); // and the status it gets
        QTest::addColumn<QByteArray>("firstBody");
        const QByteArray badBase64 = text({{"errCode", 0}, {"msg", "ok"}, {"data", "%%%"}});
        const QByteArray okBody = text({{"errCode", 0}, {"msg", "ok"}, {"data", nullptr}});
        QTest::newRow("503 without body, twice")
            << text({{"path", "/api/ping"}, {"status", 503}, {"times", 2}, {"body", nullptr}}) << QList<int>{0, 1, 0}
            << QList<int>{503, 503, 200} << QByteArray();
        QTest::newRow("failure status with an envelope")
            << text({{"path", "/api/ping"}, {"status", 502}, {"body", {{"errCode", 502}, {"msg", "网关错误"}}}})
            << QList<int>{0, 0} << QList<int>{502, 200} << text({{"errCode", 502}, {"msg", "网关错误"}});
        QTest::newRow("bad Base64 in data")
            << text({{"path", "/api/ping"}, {"status", 200}, {"body", badBase64.toStdString()}}) << QList<int>{0}
            << QList<int>{200} << badBase64;
        QTest::newRow("bad JSON") << text({{"path", "/api/ping"}, {"status", 200}, {"body", "{oops"}}) << QList<int>{0}
                                  << QList<int>{200} << QByteArray("{oops");
        QTest::newRow("only on one host") << text({{"path", "/api/ping"}, {"host", 1}, {"status", 599}})
                                          << QList<int>{0, 1, 1} << QList<int>{200, 599, 200} << okBody;
        QTest::newRow("other path untouched")
            << text({{"path", "/api/echo"}, {"status", 500}}) << QList<int>{0} << QList<int>{200} << okBody;
    }
    void failNextInjectsAnswers()
    {
        QFETCH(QByteArray, rule);
        QFETCH(QList<int>, hosts);
        QFETCH(QList<int>, statuses);
        QFETCH(QByteArray, firstBody);
        QCOMPARE(control(QStringLiteral("/control/fail-next"), json::parse(rule.toStdString())).status, 200);
        for (int i = 0; i < hosts.size(); ++i) {
            const Answer a = call("GET", backend_.api(hosts[i]) + "/api/ping");
            QCOMPARE(a.status, statuses[i]);
            if (i == 0) QCOMPARE(a.body, firstBody);
        }
    }

    void failNextDelaysAnswers()
    {
        QCOMPARE(
            control(QStringLiteral("/control/fail-next"), {{"path", "/api/ping"}, {"status", 0}, {"delayMs", 3000}})
                .status,
            200);
        QElapsedTimer t;
        t.start();
        QVERIFY(call("GET", backend_.api(0) + "/api/ping", {}, {}, true, 300).error != QNetworkReply::NoError);
        QVERIFY(t.elapsed() < 2500);

        QCOMPARE(control(QStringLiteral("/control/fail-next"), {{"path", "/api/ping"}, {"status", 0}, {"delayMs", 400}})
                     .status,
                 200);
        t.restart();
        const Answer late = call("GET", backend_.api(0) + "/api/ping");
        QVERIFY(t.elapsed() >= 380);
        JSON_COMPARE(late.envelope()["errCode"], 0); // a delay alone leaves the answer as it is
    }

    // A rule for the tools host answers that path of either listener, raw, and touches no API
    // host; a delay alone holds the path's own answer back.
    void failNextReachesTheToolsHost()
    {
        const QString https = QString::fromStdString(backend_.ports["toolsBaseUrl"].get<std::string>());
        const QString plain = QString::fromStdString(backend_.ports["toolsPlainUrl"].get<std::string>());
        QCOMPARE(
            control(QStringLiteral("/control/fail-next"),
                    {{"server", "tools"}, {"path", "/public-ip/text"}, {"status", 503}, {"times", 2}, {"body", "down"}})
                .status,
            200);
        QCOMPARE(control(QStringLiteral("/control/fail-next"), {{"server", "tools"}, {"path", "/api/ping"}}).status,
                 200);
        QCOMPARE(call("GET", backend_.api(0) + "/api/ping").status, 200);
        for (const QString& base : {https, plain}) {
            const Answer failed = call("GET", base + "/public-ip/text");
            QCOMPARE(failed.status, 503);
            QCOMPARE(failed.body, QByteArray("down"));
        }
        QCOMPARE(call("GET", https + "/public-ip/text").body, QByteArray("203.0.113.45\n"));

        QCOMPARE(control(QStringLiteral("/control/fail-next"),
                         {{"server", "tools"}, {"path", "/public-ip/text"}, {"status", 0}, {"delayMs", 400}})
                     .status,
                 200);
        QElapsedTimer t;
        t.start();
        const Answer late = call("GET", plain + "/public-ip/text");
        QVERIFY(t.elapsed() >= 380);
        QCOMPARE(late.body, QByteArray("203.0.113.45\n"));
    }

    void controlRefusesBadInput_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("not JSON") << "/control/fail-next" << QByteArray("{") << 400;
        QTest::newRow("relative path") << "/control/fail-next" << text({{"path", "api/ping"}}) << 400;
        QTest::newRow("times as text") << "/control/fail-next" << text({{"path", "/api/ping"}, {"times", "2"}}) << 400;
        QTest::newRow("status out of range") << "/control/fail-next" << text({{"path", "/a"}, {"status", 42}}) << 400;
        QTest::newRow("unknown host") << "/control/fail-next" << text({{"path", "/a"}, {"host", 7}}) << 400;
        QTest::newRow("unknown server") << "/control/fail-next" << text({{"path", "/a"}, {"server", "web"}}) << 400;
        QTest::newRow("tools with a host")
            << "/control/fail-next" << text({{"path", "/a"}, {"server", "tools"}, {"host", 0}}) << 400;
        QTest::newRow("tools with an envelope")
            << "/control/fail-next" << text({{"path", "/a"}, {"server", "tools"}, {"dataText", "{}"}}) << 400;
        QTest::newRow("blank in token") << "/control/token" << text({{"token", "a b"}}) << 400;
        QTest::newRow("revoke without token") << "/control/revoke" << QByteArray("{}") << 400;
        QTest::newRow("unknown mode") << "/control/host/0/down" << text({{"mode", "slow"}}) << 400;
        QTest::newRow("unknown path") << "/control/nothing" << QByteArray("{}") << 404;
    }
    void controlRefusesBadInput()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const Answer a = call("POST", backend_.control() + path, {}, body);
        QCOMPARE(a.status, status);
        JSON_COMPARE(a.envelope()["ok"], false);
        QCOMPARE(call("GET", backend_.api(0) + "/api/ping").status, 200); // no rule slipped in
    }

    void redirectsLeadToPages()
    {
        const int pagesPort = backend_.ports["pages"];
        // A redirect address needs no identity headers: the client resolves it with a bare GET.
        const Answer first = call("GET", backend_.api(0) + "/api/redirect/help/faq?topic=vpn&x=%E4%BD%A0");
        QCOMPARE(first.status, 302);
        QCOMPARE(first.location,
                 QStringLiteral("https://127.0.0.1:%1/pages/help/faq?topic=vpn&x=%E4%BD%A0").arg(pagesPort).toUtf8());
        const Answer page = call("GET", QString::fromUtf8(first.location));
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("<title>help/faq</title>"));

        const Answer viaName =
            call("GET", QStringLiteral("https://localhost:%1/api/redirect/x").arg(int(backend_.ports["api"][0])));
        QCOMPARE(viaName.location, QStringLiteral("https://localhost:%1/pages/x").arg(pagesPort).toUtf8());

        // chain/5 is five hops, relative ones first, ending on a page.
        QUrl url(backend_.api(1) + "/api/redirect/chain/5");
        int hops = 0;
        Answer a = call("GET", url.toString());
        while (a.status == 302) {
            QVERIFY(!a.location.isEmpty());
            if (hops == 0) QCOMPARE(a.location, QByteArray("/api/redirect/chain/4?hop=4"));
            url = url.resolved(QUrl(QString::fromUtf8(a.location)));
            a = call("GET", url.toString());
            ++hops;
        }
        QCOMPARE(hops, 5);
        QCOMPARE(a.status, 200);
        QCOMPARE(url.port(), pagesPort);

        QCOMPARE(call("GET", backend_.api(0) + "/api/redirect/chain/0").status, 200);
        const Answer noLocation = call("GET", backend_.api(0) + "/api/redirect/status/302");
        QCOMPARE(noLocation.status, 302);
        QVERIFY(noLocation.location.isEmpty());
        QCOMPARE(call("GET", backend_.api(0) + "/api/redirect/status/404").status, 404);
        QCOMPARE(call("GET", backend_.pages() + "/pages/status/500").status, 500);
        QCOMPARE(call("GET", backend_.pages() + "/elsewhere").status, 404);
    }

    void toolsHostAnswersRawOnBothListeners()
    {
        const QString https = QString::fromStdString(backend_.ports["toolsBaseUrl"].get<std::string>());
        const QString plain = QString::fromStdString(backend_.ports["toolsPlainUrl"].get<std::string>());
        QVERIFY(https.startsWith(u"https://127.0.0.1:"));
        QVERIFY(plain.startsWith(u"http://127.0.0.1:"));
        QVERIFY(backend_.ports["toolEndpoints"].is_object());
        for (const QString& base : {https, plain}) {
            const Answer big = call("GET", base + "/bytes?n=3000001");
            QCOMPARE(big.status, 200);
            QCOMPARE(big.body.size(), 3000001);
            QCOMPARE(big.body.count('A'), 3000001);
            QCOMPARE(call("GET", base + "/bytes?n=0").body.size(), 0);
            QCOMPARE(call("GET", base + "/bytes?n=-1").status, 400);
            QCOMPARE(call("GET", base + "/no/such/tool").status, 404);
        }
    }

    // The tools host reads requests itself: a body of megabytes arrives whole, the echo sees
    // the method, query, headers and body as sent; on a raw connection, requests that follow
    // each other are each answered, "Expect: 100-continue" is honoured, and a head that does
    // not parse or a body without a length is refused.
    void toolsHostReadsRequests()
    {
        const QString https = QString::fromStdString(backend_.ports["toolsBaseUrl"].get<std::string>());
        const QString plain = QString::fromStdString(backend_.ports["toolsPlainUrl"].get<std::string>());
        const QByteArray big(5 << 20, 'x');
        for (const QString& base : {https, plain}) {
            const Answer sunk =
                call("POST", base + "/speed-test/upload", {{"Content-Type", "application/octet-stream"}}, big);
            QCOMPARE(sunk.status, 200);
            JSON_COMPARE(json::parse(sunk.body.toStdString())["received"], 5 << 20);
            const Answer echo = call("POST", base + "/httpbin/post?a=1&b=%2F", {{"X-Probe", "yes"}}, R"({"k":"v"})");
            QCOMPARE(echo.status, 200);
            const json seen = json::parse(echo.body.toStdString());
            JSON_COMPARE(seen["method"], "POST");
            JSON_COMPARE(seen["args"], json({{"a", "1"}, {"b", "/"}}));
            JSON_COMPARE(seen["headers"]["X-Probe"], "yes");
            JSON_COMPARE(seen["json"], json({{"k", "v"}}));
        }
        const QUrl url(plain);
        const auto exchange = [&](const QByteArray& sent, int answers) {
            QTcpSocket socket;
            socket.connectToHost(url.host(), quint16(url.port()));
            if (!socket.waitForConnected(5000)) return QByteArray();
            socket.write(sent);
            QByteArray got;
            QElapsedTimer timer;
            timer.start();
            while (got.count("HTTP/1.1 ") < answers && timer.elapsed() < 5000 && socket.waitForReadyRead(500))
                got += socket.readAll();
            return got;
        };
        const QByteArray two = exchange("GET /bytes?n=3 HTTP/1.1\r\nHost: a\r\n\r\n"
                                        "POST /speed-test/upload HTTP/1.1\r\nHost: a\r\nContent-Length: 4\r\n\r\nabcd",
                                        2);
        QVERIFY2(two.startsWith("HTTP/1.1 200") && two.contains("AAA") && two.contains("{\"received\":4}"),
                 two.constData());
        const QByteArray continued = exchange("POST /speed-test/upload HTTP/1.1\r\nHost: a\r\nContent-Length: 2\r\n"
                                              "Expect: 100-continue\r\n\r\n",
                                              1);
        QVERIFY2(continued.startsWith("HTTP/1.1 100 Continue\r\n\r\n"), continued.constData());
        QVERIFY2(exchange("NONSENSE\r\n\r\n", 1).startsWith("HTTP/1.1 400"), "a head that does not parse");
        QVERIFY(exchange("POST /speed-test/upload HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 1)
                    .startsWith("HTTP/1.1 411"));
    }

    void logShowsWhatWasSent()
    {
        const Headers h = clientHeaders(issueToken(3));
        QCOMPARE(call("GET", backend_.api(1) + "/api/echo?a=1&b=two", h).status, 200);
        const json log = json::parse(call("GET", backend_.control() + "/control/log").body.toStdString());
        QVERIFY(log.is_array() && !log.empty());
        const json& last = log.back();
        JSON_COMPARE(last["server"], "api");
        JSON_COMPARE(last["host"], 1);
        JSON_COMPARE(last["method"], "GET");
        JSON_COMPARE(last["path"], "/api/echo");
        JSON_COMPARE(last["query"], "a=1&b=two");
        for (const auto& [name, value] : h) JSON_COMPARE(last["headers"][name.toStdString()], value.toStdString());
    }

    void plainModeAndCertificateReuse()
    {
        const auto read = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QString state = backend_.dir.path();
        const QByteArray ca = read(state + "/ca.pem"), server = read(state + "/server.pem");
        {
            Backend same;
            QVERIFY(same.start({"--plain"}, state));
            QCOMPARE(read(state + "/server.pem"), server); // nothing new asked for: all reused
            const Answer a =
                call("POST", same.api(0) + "/api/echo", clientHeaders(issueTokenOn(same, 9)), text({{"k", 1}}));
            JSON_COMPARE(a.envelope()["data"]["body"], (json{{"k", 1}}));
        }
        Backend named;
        QVERIFY(named.start({"--host-name", "api.tavrel.test"}, state));
        QCOMPARE(read(state + "/ca.pem"), ca); // clients keep trusting the same CA
        const QByteArray renewed = read(state + "/server.pem");
        QVERIFY(renewed != server);
        const auto names = QSslCertificate(renewed).subjectAlternativeNames();
        QVERIFY(names.values(QSsl::DnsEntry).contains(QStringLiteral("api.tavrel.test")));
        QVERIFY(names.values(QSsl::DnsEntry).contains(QStringLiteral("localhost")));
    }

    // The account life cycle. Every case starts from the accounts as the stand-in starts them.

    void accountPathsRefuse_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("caller"); // "" none, "1001" the sample, "guest" a new guest
        QTest::addColumn<QString>("codeTo"); // the account a code was sent to first
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("errCode");
        const auto row = [](const char* name, const char* path, const char* caller, const char* codeTo,
                            const json& body, int errCode) {
            QTest::newRow(name) << QString::fromLatin1(path) << QString::fromLatin1(caller) << QString::fromUtf8(codeTo)
                                << text(body) << errCode;
        };
        const char* fresh = "13900000001";
        row("register: wrong code", "/api/register_code", "", fresh,
            {{"account", fresh}, {"pwd", "p1"}, {"code", "1357"}}, 1003);
        row("register: no code sent", "/api/register_code", "", "",
            {{"account", fresh}, {"pwd", "p1"}, {"code", "2468"}}, 1003);
        row("register: code of another account", "/api/register_code", "", "13900000002",
            {{"account", fresh}, {"pwd", "p1"}, {"code", "2468"}}, 1003);
        row("register: phone in use", "/api/register_code", "", "13800138000",
            {{"account", "13800138000"}, {"pwd", "p1"}, {"code", "2468"}}, 1008);
        row("register: e-mail in use", "/api/register_code", "", "demo@tavrel.test",
            {{"account", "demo@tavrel.test"}, {"pwd", "p1"}, {"code", "2468"}}, 1008);
        row("register: empty password", "/api/register_code", "", fresh,
            {{"account", fresh}, {"pwd", ""}, {"code", "2468"}}, 1002);
        row("forget: wrong code", "/api/forget_pwd", "", "13800138000",
            {{"account", "13800138000"}, {"pwd", "p1"}, {"code", "123456"}}, 1003);
        row("forget: unknown account", "/api/forget_pwd", "", fresh,
            {{"account", fresh}, {"pwd", "p1"}, {"code", "2468"}}, 1004);
        row("reset: old password wrong", "/api/reset_pwd", "1001", "",
            {{"old_pwd", "nope"}, {"new_pwd", "n1"}, {"new_pwd_again", "n1"}, {"offline", false}}, 1009);
        row("reset: new passwords differ", "/api/reset_pwd", "1001", "",
            {{"old_pwd", "123456"}, {"new_pwd", "n1"}, {"new_pwd_again", "n2"}, {"offline", false}}, 1010);
        row("reset: guest", "/api/reset_pwd", "guest", "",
            {{"old_pwd", ""}, {"new_pwd", "n1"}, {"new_pwd_again", "n1"}, {"offline", false}}, 1011);
        row("reset: no token", "/api/reset_pwd", "", "",
            {{"old_pwd", "123456"}, {"new_pwd", "n1"}, {"new_pwd_again", "n1"}, {"offline", false}}, 3);
        row("bind: not a guest", "/api/yk_bind", "1001", fresh, {{"account", fresh}, {"pwd", "p1"}, {"code", "2468"}},
            1012);
        row("bind: wrong code", "/api/yk_bind", "guest", fresh, {{"account", fresh}, {"pwd", "p1"}, {"code", "1111"}},
            1003);
        row("bind: account in use", "/api/yk_bind", "guest", "demo@tavrel.test",
            {{"account", "demo@tavrel.test"}, {"pwd", "p1"}, {"code", "2468"}}, 1008);
        row("bind: empty password", "/api/yk_bind", "guest", fresh, {{"account", fresh}, {"pwd", ""}, {"code", "2468"}},
            1002);
        row("code sign-in: old six-digit code", "/api/login_code", "", "13800138000",
            {{"account", "13800138000"}, {"code", "123456"}}, 1003);
        row("code sign-in: unknown account", "/api/login_code", "", fresh, {{"account", fresh}, {"code", "2468"}},
            1004);
    }
    void accountPathsRefuse()
    {
        QFETCH(QString, path);
        QFETCH(QString, caller);
        QFETCH(QString, codeTo);
        QFETCH(QByteArray, body);
        QFETCH(int, errCode);
        QByteArray token;
        if (caller == u"1001") token = signIn("13800138000", "123456");
        if (caller == u"guest") token = tokenOf(apiCall("GET", "/api/yk_login", {}, {}, "guest-device"));
        if (!codeTo.isEmpty()) QCOMPARE(sendCode(codeTo.toStdString()), 0);
        const json answer = apiCall("POST", path, json::parse(body.toStdString()), token);
        JSON_COMPARE(answer["errCode"], errCode);
        JSON_COMPARE(answer["data"], nullptr);
        // A refusal changes nothing: the sample still signs in with its password.
        QVERIFY(!signIn("13800138000", "123456").isEmpty());
    }

    // A new account signs in at once; the code served once; the account text is taken.
    void registrationCreatesAnAccount()
    {
        for (const std::string account : {"13911112222", "new@tavrel.test"}) {
            QCOMPARE(sendCode(account), 0);
            const json body{{"account", account}, {"pwd", "secret-1"}, {"code", "2468"}};
            const json answer = apiCall("POST", "/api/register_code", body);
            JSON_COMPARE(answer["errCode"], 0);
            const bool email = account.find('@') != std::string::npos;
            const json user = answer["data"]["user"];
            JSON_COMPARE(user["tel"], email ? "" : account);
            JSON_COMPARE(user["email"], email ? account : "");
            JSON_COMPARE(user["is_guest"], false);
            JSON_COMPARE(user["info"], json::array());
            QVERIFY(std::stoi(user["uid"].get<std::string>()) >= 2001);
            JSON_COMPARE(apiCall("GET", "/api/get_userinfo", {}, tokenOf(answer))["data"], user);
            JSON_COMPARE(apiCall("POST", "/api/register_code", body)["errCode"], 1003); // spent
            QCOMPARE(sendCode(account), 0);
            JSON_COMPARE(apiCall("POST", "/api/register_code", body)["errCode"], 1008);
            QVERIFY(!signIn(account, "secret-1").isEmpty());
        }
        QCOMPARE(sendCode("13800138000"), 0);
        const json codeBody{{"account", "13800138000"}, {"code", "2468"}};
        JSON_COMPARE(apiCall("POST", "/api/login_code", codeBody)["data"]["user"]["uid"], "1001");
        JSON_COMPARE(apiCall("POST", "/api/login_code", codeBody)["errCode"], 1003);
    }

    void forgottenPasswordIsReplaced()
    {
        const QByteArray before = signIn("demo@tavrel.test", "demo1234");
        QCOMPARE(sendCode("demo@tavrel.test"), 0);
        const json answer = apiCall("POST", "/api/forget_pwd",
                                    {{"account", "demo@tavrel.test"}, {"pwd", "fresh-pw"}, {"code", "2468"}});
        JSON_COMPARE(answer, (json{{"errCode", 0}, {"msg", "ok"}, {"data", nullptr}}));
        JSON_COMPARE(login("demo@tavrel.test", "demo1234")["errCode"], 1001);
        QVERIFY(!signIn("demo@tavrel.test", "fresh-pw").isEmpty());
        QVERIFY(tokenValid(before)); // tokens untouched
    }

    void passwordChangeSignsOutOthersWhenAsked_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("offline") << true;
        QTest::newRow("stay signed in elsewhere") << false;
    }
    void passwordChangeSignsOutOthersWhenAsked()
    {
        QFETCH(bool, offline);
        const QByteArray mine = signIn("13800138000", "123456"), other = signIn("13800138000", "123456");
        const QByteArray stranger = signIn("demo@tavrel.test", "demo1234");
        const json body{
            {"old_pwd", "123456"}, {"new_pwd", "n3w-pw"}, {"new_pwd_again", "n3w-pw"}, {"offline", offline}};
        JSON_COMPARE(apiCall("POST", "/api/reset_pwd", body, mine)["errCode"], 0);
        QVERIFY(tokenValid(mine));
        QCOMPARE(tokenValid(other), !offline);
        QVERIFY(tokenValid(stranger));
        JSON_COMPARE(login("13800138000", "123456")["errCode"], 1001);
        QVERIFY(!signIn("13800138000", "n3w-pw").isEmpty());
    }

    // The guest keeps its id, tokens and membership and gains an account and a password.
    void bindingTurnsTheGuestIntoAUser()
    {
        const json guest = apiCall("GET", "/api/yk_login", {}, {}, "bind-device");
        const QByteArray token = tokenOf(guest);
        const json uid = guest["data"]["user"]["uid"];
        JSON_COMPARE(guest["data"]["user"]["is_guest"], true);
        JSON_COMPARE(apiCall("POST", "/api/free_member_claim", json::object(), token)["data"]["claimed"], true);
        QCOMPARE(sendCode("13922223333"), 0);
        const json bind{{"account", "13922223333"}, {"pwd", "bound-pw"}, {"code", "2468"}};
        JSON_COMPARE(apiCall("POST", "/api/yk_bind", bind, token)["errCode"], 0);
        const json user = apiCall("GET", "/api/get_userinfo", {}, token)["data"];
        JSON_COMPARE(user["uid"], uid);
        JSON_COMPARE(user["is_guest"], false);
        JSON_COMPARE(user["tel"], "13922223333");
        JSON_COMPARE(user["email"], "");
        JSON_COMPARE(user["info"][0]["vip_group"], 100);
        JSON_COMPARE(login("13922223333", "bound-pw")["data"]["user"]["uid"], uid);
        JSON_COMPARE(apiCall("POST", "/api/yk_bind", bind, token)["errCode"], 1012);
        // The device is free for a new guest.
        QVERIFY(apiCall("GET", "/api/yk_login", {}, {}, "bind-device")["data"]["user"]["uid"] != uid);
    }

    // The gift is offered only to who can claim it: not to a member (1001 holds a permanent
    // platinum membership), and not twice.
    void giftOnlyForUsersWithoutMembership()
    {
        const QByteArray member = tokenOf(login("13800138000", "123456"));
        JSON_COMPARE(apiCall("GET", "/api/free_member_claim_status", {}, member)["data"]["can_claim"], false);
        JSON_COMPARE(apiCall("POST", "/api/free_member_claim", json::object(), member)["data"]["claimed"], false);
        const QByteArray plain = tokenOf(login("demo@tavrel.test", "demo1234"));
        JSON_COMPARE(apiCall("GET", "/api/free_member_claim_status", {}, plain)["data"]["can_claim"], true);
        JSON_COMPARE(apiCall("POST", "/api/free_member_claim", json::object(), plain)["data"]["claimed"], true);
        JSON_COMPARE(apiCall("GET", "/api/free_member_claim_status", {}, plain)["data"]["can_claim"], false);
    }

    void closedAccountIsGone()
    {
        const QByteArray first = signIn("demo@tavrel.test", "demo1234"),
                         second = signIn("demo@tavrel.test", "demo1234");
        JSON_COMPARE(apiCall("GET", "/api/revoke_account", {}, first)["errCode"], 0);
        JSON_COMPARE(apiCall("GET", "/api/get_userinfo", {}, first)["errCode"], 3);
        JSON_COMPARE(apiCall("GET", "/api/get_userinfo", {}, second)["errCode"], 3);
        const json refused = login("demo@tavrel.test", "demo1234");
        JSON_COMPARE(refused, (json{{"errCode", 1013}, {"msg", "账号已注销"}, {"data", nullptr}}));
        QCOMPARE(sendCode("demo@tavrel.test"), 0);
        JSON_COMPARE(apiCall("POST", "/api/login_code", {{"account", "demo@tavrel.test"}, {"code", "2468"}})["errCode"],
                     1013);
        const json again =
            apiCall("POST", "/api/register_code", {{"account", "demo@tavrel.test"}, {"pwd", "x"}, {"code", "2468"}});
        JSON_COMPARE(again["errCode"], 1014);
        JSON_COMPARE(again["msg"], "该账号已注销，180天内无法重新注册");
    }

    void removedDeviceIsSignedOut()
    {
        const QByteArray mine = signIn("13800138000", "123456");
        JSON_COMPARE(
            apiCall("POST", "/api/report_device", {{"platform", "windows"}, {"deviceModel", "Desk"}}, mine)["errCode"],
            0);
        const Answer added = control(QStringLiteral("/control/account/add-device"), {{"userId", 1001}});
        QCOMPARE(added.status, 200);
        const json phone = added.envelope();
        const QByteArray theirs = QByteArray::fromStdString(phone["token"].get<std::string>());
        QVERIFY(!phone["deviceKey"].get<std::string>().empty());
        const json list = apiCall("GET", "/api/device_list", {}, mine)["data"];
        QCOMPARE(list.size(), size_t(2));
        JSON_COMPARE(list[1],
                     (json{{"id", phone["deviceId"]},
                           {"device_name", "Pixel 8"},
                           {"platform", "Android"},
                           {"last_seen_at", "刚刚"},
                           {"is_self", false}}));
        JSON_COMPARE(list[0]["is_self"], true);
        JSON_COMPARE(apiCall("GET", "/api/get_userinfo", {}, theirs)["errCode"], 0);
        const json id{{"id", std::to_string(phone["deviceId"].get<int>())}};
        JSON_COMPARE(apiCall("POST", "/api/revoke_device", id, mine)["errCode"], 0);
        JSON_COMPARE(apiCall("GET", "/api/get_userinfo", {}, theirs)["errCode"], 3);
        QVERIFY(tokenValid(mine));
        QCOMPARE(apiCall("GET", "/api/device_list", {}, mine)["data"].size(), size_t(1));
        QCOMPARE(control(QStringLiteral("/control/account/add-device"), {{"userId", "1001"}}).status, 400);
    }

    void restoreBringsBackTheSamples()
    {
        const QByteArray token = signIn("13800138000", "123456");
        QCOMPARE(sendCode("13933334444"), 0);
        JSON_COMPARE(apiCall("POST", "/api/register_code",
                             {{"account", "13933334444"}, {"pwd", "p"}, {"code", "2468"}})["errCode"],
                     0);
        JSON_COMPARE(apiCall("POST", "/api/reset_pwd",
                             {{"old_pwd", "123456"}, {"new_pwd", "n"}, {"new_pwd_again", "n"}, {"offline", false}},
                             token)["errCode"],
                     0);
        QCOMPARE(sendCode("13800138000"), 0);
        restore();
        QVERIFY(!tokenValid(token));
        JSON_COMPARE(login("13933334444", "p")["errCode"], 1001);
        JSON_COMPARE(apiCall("POST", "/api/login_code", {{"account", "13800138000"}, {"code", "2468"}})["errCode"],
                     1003);
        JSON_COMPARE(login("13800138000", "123456")["data"]["user"]["info"].size(), 3);
    }

    // A second run over the same state folder knows the first run's accounts and tokens.
    void storeOutlivesTheProcess()
    {
        QTemporaryDir state;
        for (const char* file : {"ca.pem", "ca-key.pem", "server.pem", "server-key.pem"}) // the CA we trust
            QVERIFY(QFile::copy(backend_.dir.filePath(file), state.filePath(file)));
        QByteArray token;
        {
            Backend first;
            QVERIFY(first.start({}, state.path()));
            QCOMPARE(sendCode("keep@tavrel.test", first.api(0)), 0);
            const json answer = apiCall("POST", "/api/register_code",
                                        {{"account", "keep@tavrel.test"}, {"pwd", "kept"}, {"code", "2468"}}, {},
                                        "9f86d081884c7d65", first.api(0));
            token = tokenOf(answer);
            QVERIFY(!token.isEmpty());
        }
        QVERIFY(QFile::exists(state.filePath("store.json")));
        QCOMPARE(QFile::permissions(state.filePath("store.json")) & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        {
            // Passwords are kept as salted hashes only.
            QFile stored(state.filePath("store.json"));
            QVERIFY(stored.open(QIODevice::ReadOnly));
            const QByteArray content = stored.readAll();
            QVERIFY(!content.contains("\"kept\""));
            QVERIFY(!content.contains("demo1234"));
            QVERIFY(content.contains("pbkdf2-sha256$"));
        }
        Backend second;
        QVERIFY(second.start({}, state.path()));
        JSON_COMPARE(apiCall("GET", "/api/get_userinfo", {}, token, "9f86d081884c7d65", second.api(0))["data"]["email"],
                     "keep@tavrel.test");
        JSON_COMPARE(apiCall("POST", "/api/login_pwd", {{"account", "keep@tavrel.test"}, {"pwd", "kept"}}, {},
                             "9f86d081884c7d65", second.api(0))["errCode"],
                     0);
    }

    void unreadableStoreIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{\"version\": 1, \"tok");
        QTest::newRow("wrong shape") << QByteArray(R"({"version": 1, "tokens": [], "data": {}})");
        QTest::newRow("bad token entry") << QByteArray(
            R"({"version": 1, "tokens": {"t": {"userId": "7"}}, "data": {}})");
        QTest::newRow("other version") << QByteArray(R"({"version": 2, "tokens": {}, "data": {}})");
    }
    void unreadableStoreIsSetAside()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir state;
        for (const char* file : {"ca.pem", "ca-key.pem", "server.pem", "server-key.pem"})
            QVERIFY(QFile::copy(backend_.dir.filePath(file), state.filePath(file)));
        QFile f(state.filePath("store.json"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
        f.close();
        Backend fresh;
        QVERIFY(fresh.start({}, state.path()));
        QFile aside(state.filePath("store.json.corrupt"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), content);
        JSON_COMPARE(apiCall("POST", "/api/login_pwd", {{"account", "13800138000"}, {"pwd", "123456"}}, {},
                             "9f86d081884c7d65", fresh.api(0))["errCode"],
                     0);
    }

    void badOptionsAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no state dir") << QStringList{};
        QTest::newRow("public address") << QStringList{"--state-dir", "@", "--listen", "0.0.0.0:0"};
        QTest::newRow("port out of range") << QStringList{"--state-dir", "@", "--control", "127.0.0.1:70000"};
        QTest::newRow("short response key") << QStringList{"--state-dir", "@", "--response-key", "short"};
        QTest::newRow("host name with blank") << QStringList{"--state-dir", "@", "--host-name", "a b"};
    }
    void badOptionsAreRefused()
    {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        args.replaceInStrings(QStringLiteral("@"), dir.path());
        QProcess p;
        p.start(QStringLiteral(TAVREL_BACKEND_EXE), args);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().startsWith("tavrel-backend: "));
    }

private:
    // An API call as the client makes it; the envelope with `data` decrypted.
    json apiCall(const QByteArray& method, const QString& path, const json& body = nullptr,
                 const QByteArray& token = {}, const QByteArray& deviceId = "9f86d081884c7d65",
                 const QString& base = {})
    {
        const Answer a = call(method, (base.isEmpty() ? backend_.api(0) : base) + path, clientHeaders(token, deviceId),
                              body.is_null() ? QByteArray() : text(body));
        json env = a.envelope();
        if (env.is_object() && env["data"].is_string()) env["data"] = decrypt(env["data"]);
        return env;
    }
    static QByteArray tokenOf(const json& signInAnswer)
    {
        const json& t = signInAnswer["data"]["token"];
        return t.is_string() ? QByteArray::fromStdString(t.get<std::string>()) : QByteArray();
    }
    int sendCode(const std::string& account, const QString& base = {})
    {
        return apiCall("POST", "/api/send_code", {{"account", account}}, {}, "9f86d081884c7d65", base)["errCode"];
    }
    json login(const std::string& account, const std::string& pwd)
    {
        return apiCall("POST", "/api/login_pwd", {{"account", account}, {"pwd", pwd}});
    }
    QByteArray signIn(const std::string& account, const std::string& pwd) { return tokenOf(login(account, pwd)); }
    bool tokenValid(const QByteArray& token)
    {
        return control(QStringLiteral("/control/account/token-valid"), {{"token", token.toStdString()}})
                   .envelope()["valid"]
            == true;
    }
    void restore() { QCOMPARE(control(QStringLiteral("/control/account/restore")).status, 200); }

    QByteArray issueTokenOn(const Backend& other, int userId)
    {
        const Answer a = call("POST", other.control() + "/control/token", {}, text({{"userId", userId}}));
        return QByteArray::fromStdString(a.envelope()["token"].get<std::string>());
    }
};

QTEST_GUILESS_MAIN(TestBackendStandin)
#include "test_backend_standin.moc"
