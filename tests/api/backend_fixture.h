#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include "app/core/api/http_transport.h"
#include "app/core/settings/build_settings.h"

/// Compares JSON values by their text (member order counts); QCOMPARE cannot take them.
#define JSON_COMPARE(actual, expected)                                                                                 \
    QCOMPARE(QString::fromStdString(nlohmann::ordered_json(actual).dump()),                                            \
             QString::fromStdString(nlohmann::ordered_json(expected).dump()))

namespace tavrel::test {

/// The real service stand-in on loopback: three API hosts, a page host and its control
/// interface, a test CA of its own. It ends with the test (its stdin is our pipe).
class BackendFixture {
public:
    using json = nlohmann::ordered_json;

    ~BackendFixture()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }

    bool start(const QStringList& extra = {})
    {
        const QString portFile = m_dir.filePath(QStringLiteral("ports.json"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TAVREL_BACKEND_EXE),
                        QStringList{QStringLiteral("--state-dir"), m_dir.path(), QStringLiteral("--port-file"), portFile,
                                    QStringLiteral("--exit-with-stdin"), QStringLiteral("--listen"),
                                    QStringLiteral("127.0.0.1:0"), QStringLiteral("--listen"),
                                    QStringLiteral("127.0.0.1:0"), QStringLiteral("--listen"),
                                    QStringLiteral("127.0.0.1:0")}
                            + extra);
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(portFile) && t.elapsed() < 15000 && m_process.state() != QProcess::NotRunning)
            QTest::qWait(20);
        QFile f(portFile);
        if (!f.open(QIODevice::ReadOnly)) return false;
        m_ports = json::parse(f.readAll().toStdString());
        m_nam.setProxy(QNetworkProxy::NoProxy);
        return true;
    }

    QString api(int host) const { return QStringLiteral("https://127.0.0.1:%1").arg(int(m_ports["api"][host])); }
    QStringList apiBaseUrls() const { return {api(0), api(1), api(2)}; }
    QString pages() const { return QStringLiteral("https://127.0.0.1:%1").arg(int(m_ports["pages"])); }
    int pagesPort() const { return int(m_ports["pages"]); }
    QString caFile() const { return QString::fromStdString(m_ports["caFile"].get<std::string>()); }

    /// The defaults with the stand-in's hosts and CA.
    BuildSettings settings() const
    {
        BuildSettings s = BuildSettings::defaults();
        s.apiBaseUrls = apiBaseUrls();
        s.extraCaFile = caFile();
        return s;
    }
    /// Transports that trust the stand-in's CA.
    std::shared_ptr<api::DesktopTransportFactory> transports(Clock& clock, quint16 proxyPort = api::kLocalProxyPort) const
    {
        return api::DesktopTransportFactory::fromSettings(settings(), clock, proxyPort);
    }

    /// A control request; the answer's JSON (null when none).
    json control(const QString& path, const json& body = json::object(), const QByteArray& method = "POST")
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(int(m_ports["control"])) + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = method == "GET" ? m_nam.get(request)
                                               : m_nam.sendCustomRequest(request, method, QByteArray::fromStdString(body.dump()));
        QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000);
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        return json::parse(answer.toStdString(), nullptr, false);
    }
    void reset() { control(QStringLiteral("/control/reset")); }
    void failNext(const json& rule) { control(QStringLiteral("/control/fail-next"), rule); }
    void hostDown(int host, const char* mode = "refuse")
    {
        control(QStringLiteral("/control/host/%1/down").arg(host), json{{"mode", mode}});
    }
    QString issueToken(int userId = 7)
    {
        return QString::fromStdString(control(QStringLiteral("/control/token"), json{{"userId", userId}})["token"].get<std::string>());
    }
    json log() { return control(QStringLiteral("/control/log"), json::object(), "GET"); }
    /// API requests seen for `path` (any host when `host` is -1).
    int count(const std::string& path, int host = -1)
    {
        int n = 0;
        for (const auto& entry : log())
            if (entry["server"] == "api" && entry["path"] == path && (host < 0 || entry["host"] == host)) ++n;
        return n;
    }
    /// Waits until at least `n` requests for `path` arrived.
    bool waitForCount(const std::string& path, int n, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return count(path) >= n; }, timeoutMs);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    json m_ports;
    QNetworkAccessManager m_nam;
};

} // namespace tavrel::test
