// The build settings: compiled-in defaults, overridden by the data folder's file and then by
// the file TAVREL_SETTINGS names; a bad file is skipped as a whole, with an error line.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/api/domain_check_notifier.h"
#include "app/core/settings/build_settings.h"
#include "tests/support/log_capture.h"

using namespace tavrel;

namespace {

void write(const QString& path, const QByteArray& text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

class TestBuildSettings : public QObject {
    Q_OBJECT

private slots:
    void defaults()
    {
        const BuildSettings s = BuildSettings::defaults();
        QCOMPARE(s.apiBaseUrls.size(), 3);
        for (const QString& url : s.apiBaseUrls) QVERIFY(url.startsWith(u"https://"));
        // The stand-in service expects these two.
        QCOMPARE(s.appKey, QStringLiteral("Tv7Kq2Xr9Lm4Pz8W"));
        QCOMPARE(s.responseKey, QStringLiteral("k3v9x2m7q4w8z1p6"));
        QCOMPARE(s.controlApiSecret.size(), 16);
        QVERIFY(s.extraCaFile.isEmpty());
        QCOMPARE(s.pingProbePorts, (std::vector<int>{80, 443}));
        // The four API host names the tunnel keeps outside itself.
        QCOMPARE(api::appApiHosts(s).size(), 4);
        QVERIFY(api::appApiHosts(s).contains(QUrl(s.testApiBaseUrl).host()));
    }

    void overlay_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("problem"); // empty: applies
        QTest::newRow("empty object") << QByteArray("{}") << "";
        QTest::newRow("hosts") << QByteArray(
            "{\"apiBaseUrls\": [\"https://127.0.0.1:4001\", \"https://localhost:4002\"]}")
                               << "";
        QTest::newRow("plain-HTTP host") << QByteArray("{\"apiBaseUrls\": [\"http://127.0.0.1:4001\"]}")
                                         << "apiBaseUrls";
        QTest::newRow("no hosts") << QByteArray("{\"apiBaseUrls\": []}") << "apiBaseUrls";
        QTest::newRow("host with query") << QByteArray("{\"apiBaseUrls\": [\"https://a.test/?x=1\"]}") << "apiBaseUrls";
        QTest::newRow("host not text") << QByteArray("{\"apiBaseUrls\": [5]}") << "apiBaseUrls";
        QTest::newRow("keys") << QByteArray("{\"appKey\": \"Ab3Ab3Ab3Ab3Ab3A\", \"responseKey\": \"abcdefgh12345678\"}")
                              << "";
        QTest::newRow("short app key") << QByteArray("{\"appKey\": \"abc\"}") << "appKey";
        QTest::newRow("upper-case response key")
            << QByteArray("{\"responseKey\": \"ABCDEFGH12345678\"}") << "responseKey";
        QTest::newRow("secret with symbol")
            << QByteArray("{\"controlApiSecret\": \"abcdefgh1234567!\"}") << "controlApiSecret";
        QTest::newRow("tool endpoints") << QByteArray(
            "{\"toolEndpoints\": {\"whois\": \"https://whois.example.test/v1\"}}")
                                        << "";
        QTest::newRow("bad tool endpoint")
            << QByteArray("{\"toolEndpoints\": {\"whois\": \"not a url\"}}") << "toolEndpoints";
        QTest::newRow("ping ports") << QByteArray("{\"pingProbePorts\": [8080, 8443]}") << "";
        QTest::newRow("one ping port") << QByteArray("{\"pingProbePorts\": [7]}") << "";
        QTest::newRow("no ping port") << QByteArray("{\"pingProbePorts\": []}") << "pingProbePorts";
        QTest::newRow("three ping ports") << QByteArray("{\"pingProbePorts\": [1, 2, 3]}") << "pingProbePorts";
        QTest::newRow("ping port 0") << QByteArray("{\"pingProbePorts\": [0]}") << "pingProbePorts";
        QTest::newRow("ping port too high") << QByteArray("{\"pingProbePorts\": [65536]}") << "pingProbePorts";
        QTest::newRow("ping port text") << QByteArray("{\"pingProbePorts\": [\"80\"]}") << "pingProbePorts";
        QTest::newRow("unknown key") << QByteArray("{\"apiKey\": \"x\"}") << "unknown setting";
        QTest::newRow("not an object") << QByteArray("[1]") << "JSON object";
    }
    void overlay()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, problem);
        const auto out = BuildSettings::overlay(BuildSettings::defaults(), json::Json::parse(json.toStdString()));
        if (problem.isEmpty()) {
            QVERIFY2(out.has_value(), out ? "" : qPrintable(out.error()));
        } else {
            QVERIFY(!out);
            QVERIFY2(out.error().contains(problem), qPrintable(out.error()));
        }
    }

    void filesLayerOverTheDefaults()
    {
        QTemporaryDir data, elsewhere;
        write(data.filePath("settings.json"),
              "{\"apiBaseUrls\": [\"https://127.0.0.1:1\"], \"appKey\": \"Ab3Ab3Ab3Ab3Ab3A\", \"extraCaFile\": "
              "\"ca.pem\"}");
        write(elsewhere.filePath("run.json"), "{\"apiBaseUrls\": [\"https://127.0.0.1:2\", \"https://127.0.0.1:3\"]}");
        std::vector<SettingsSource> sources;
        const BuildSettings s = loadBuildSettings(data.path(), elsewhere.filePath("run.json"), &sources);
        QCOMPARE(s.apiBaseUrls, QStringList({"https://127.0.0.1:2", "https://127.0.0.1:3"}));
        QCOMPARE(s.appKey, QStringLiteral("Ab3Ab3Ab3Ab3Ab3A"));
        QCOMPARE(s.responseKey, BuildSettings::defaults().responseKey);
        // Relative to the file that names it.
        QCOMPARE(s.extraCaFile, QDir(data.path()).absoluteFilePath("ca.pem"));
        QCOMPARE(sources.size(), std::size_t(2));
        QVERIFY(sources[0].applied && sources[1].applied);
    }

    void badFilesAreSkippedWhole_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not JSON") << QByteArray("{oops");
        QTest::newRow("one bad key") << QByteArray(
            "{\"apiBaseUrls\": [\"https://127.0.0.1:9\"], \"responseKey\": \"short\"}");
    }
    void badFilesAreSkippedWhole()
    {
        QFETCH(QByteArray, text);
        QTemporaryDir data;
        write(data.filePath("settings.json"), text);
        test::LogCapture log;
        const BuildSettings s = loadBuildSettings(data.path(), {});
        QCOMPARE(s, BuildSettings::defaults());
        const QStringList lines = log.messages("settings");
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].startsWith("settings file " + data.filePath("settings.json") + " ignored: "));
        // The file holds keys; the line never quotes its content.
        QVERIFY(!lines[0].contains("127.0.0.1:9"));
    }

    void missingFiles()
    {
        QTemporaryDir data;
        test::LogCapture log;
        // No file in the data folder is normal; a named file that is missing is a mistake.
        QCOMPARE(loadBuildSettings(data.path(), {}), BuildSettings::defaults());
        QVERIFY(log.messages("settings").isEmpty());
        QCOMPARE(loadBuildSettings(data.path(), data.filePath("nowhere.json")), BuildSettings::defaults());
        QCOMPARE(log.messages("settings").size(), 1);
    }

    void dataFolderIsWhereTheCodeWasLoadedFrom()
    {
        // The folder of the application library, wherever the program that loaded it lies.
        QCOMPARE(applicationDataDir(), QFileInfo(QStringLiteral(TAVREL_APP_LIB_FILE)).absolutePath());
        QVERIFY(applicationDataDir() != QCoreApplication::applicationDirPath());
    }
};

QTEST_GUILESS_MAIN(TestBuildSettings)
#include "tst_build_settings.moc"
