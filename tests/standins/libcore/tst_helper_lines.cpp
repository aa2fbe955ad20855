// The two ends of the helper's control protocol, line by line: the helper stand-in's reading
// of a request and the engine stand-in's reading of the answer.
#include <QTest>

#include "standins/helper/helper_server.h"
#include "standins/libcore/src/helper_answer.h"

namespace {
const std::string kToken = "TavrelTestToken-0123456789abcdefghijklmnopq";
const std::string kWhere = "helper on 127.0.0.1:18020";
} // namespace

class TestHelperLines : public QObject {
    Q_OBJECT
private slots:
    void answersAreRead_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("problem");
        QTest::newRow("ok") << QByteArray("{\"ok\":true,\"tun\":null}") << "";
        QTest::newRow("unauthorized") << QByteArray("{\"ok\":false,\"error\":\"unauthorized\"}")
                                      << "helper on 127.0.0.1:18020 refused the token (unauthorized)";
        QTest::newRow("refused with a reason") << QByteArray("{\"ok\":false,\"error\":\"bad request: no command\"}")
                                               << "helper on 127.0.0.1:18020 refused tunStart: bad request: no command";
        QTest::newRow("refused, reason not a text") << QByteArray("{\"ok\":false,\"error\":7}")
                                                    << "helper on 127.0.0.1:18020 refused tunStart: no reason given";
        QTest::newRow("ok not a boolean")
            << QByteArray("{\"ok\":\"true\"}") << "helper on 127.0.0.1:18020 gave an answer that is not understood";
        QTest::newRow("not JSON") << QByteArray("\xff{")
                                  << "helper on 127.0.0.1:18020 gave an answer that is not understood";
        QTest::newRow("empty") << QByteArray() << "helper on 127.0.0.1:18020 gave an answer that is not understood";
    }
    void answersAreRead()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, problem);
        const std::string got = libcore::helperAnswerProblem(line.toStdString(), "tunStart", kWhere);
        QCOMPARE(QString::fromStdString(got), problem);
    }

    void requestsAreAnswered_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("closeAfter");
        const QByteArray token = QByteArray::fromStdString(kToken);
        QTest::newRow("status") << "{\"token\":\"" + token + "\",\"command\":\"status\"}"
                                << QByteArray("{\"ok\":true,\"helper\":\"TavrelCli\",\"version\":1,\"tun\":null}")
                                << false;
        QTest::newRow("start")
            << "{\"token\":\"" + token + "\",\"command\":\"tunStart\",\"options\":{\"mtu\":9000}}"
            << QByteArray(
                   "{\"ok\":true,\"tun\":{\"name\":\"tavrel-tun\",\"startedAtMs\":5,\"options\":{\"mtu\":9000}}}")
            << false;
        QTest::newRow("options not an object")
            << "{\"token\":\"" + token + "\",\"command\":\"tunStart\",\"options\":[]}"
            << QByteArray("{\"ok\":false,\"error\":\"bad request: options must be an object\"}") << false;
        QTest::newRow("wrong token") << QByteArray("{\"token\":\"x\",\"command\":\"status\"}")
                                     << QByteArray("{\"ok\":false,\"error\":\"unauthorized\"}") << true;
        QTest::newRow("not JSON") << QByteArray("{\"token\":")
                                  << QByteArray("{\"ok\":false,\"error\":\"bad request: not JSON\"}") << true;
        QTest::newRow("unknown command") << "{\"token\":\"" + token + "\",\"command\":\"reboot\"}"
                                         << QByteArray("{\"ok\":false,\"error\":\"unknown command: reboot\"}") << false;
    }
    void requestsAreAnswered()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, answer);
        QFETCH(bool, closeAfter);
        tavrel::helper::RequestHandler handler(kToken);
        bool close = !closeAfter;
        QCOMPARE(QByteArray::fromStdString(handler.handle(line.toStdString(), 5, &close).dump()), answer);
        QCOMPARE(close, closeAfter);
        for (const std::string& logged : handler.takeLog()) QVERIFY(logged.find(kToken) == std::string::npos);
    }
};

QTEST_GUILESS_MAIN(TestHelperLines)
#include "tst_helper_lines.moc"
