// The stand-in helper started for real through the POSIX layer (this machine runs the tests
// as root, so the start is direct), on a test port so suites can run side by side; then the
// application's TUN service readies the same helper through the channel.

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

#include "app/core/vpn/desktop_tun_platform_adapter.h"
#include "app/core/vpn/desktop_tun_service.h"
#include "host/desktop_tun_channel.h"
#include "host/posix/posix_tunnel_helper_platform.h"
#include "tests/support/await.h"
#include "tests/support/busy_machine.h"
#include "tests/support/log_capture.h"
#include "vespral.h"

using namespace tavrel;
using namespace tavrel::vpn;
using tavrel::test::kSettleLimitMs;

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

struct NoEngine final : DesktopTunRuntime {
    QStringList calls;
    QCoro::Task<std::optional<QString>> start(QString path) override
    {
        calls << "start " + path;
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        calls << "stop";
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> stopWithoutHelper() override
    {
        calls << "stopWithoutHelper";
        co_return std::nullopt;
    }
};

// One request line to the helper, one answer line back.
QJsonObject request(quint16 port, const QByteArray& token, const QString& command, QJsonObject fields = {})
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000)) return {};
    fields.insert("token", QString::fromUtf8(token));
    fields.insert("command", command);
    socket.write(QJsonDocument(fields).toJson(QJsonDocument::Compact) + "\n");
    while (!socket.canReadLine() && socket.waitForReadyRead(2000)) { }
    return QJsonDocument::fromJson(socket.readLine()).object();
}

bool portOpen(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(300);
}

} // namespace

class TestTunnelHelperEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    quint16 m_port = 0;
    QString m_bin = QStringLiteral(TAVREL_BIN_DIR);
    host::PosixTunnelHelperPlatform m_platform{TAVREL_BIN_DIR};
    vespral::BinaryMessenger m_messenger;
    std::unique_ptr<host::DesktopTunChannel> m_channel;

    QVariantMap callHost()
    {
        std::optional<vespral::MethodReply> reply;
        m_messenger.invokeMethod("com.kestro.dovrem/desktop_tun", "startTunnelHelper",
                                 QVariantMap{{"workingDirectory", m_dir.path()}},
                                 [&](vespral::MethodReply r) { reply = r; });
        if (!QTest::qWaitFor([&] { return reply.has_value(); }, 10000)) return {};
        return reply->value.toMap();
    }

    std::shared_ptr<DesktopTunPlatformAdapter> adapter()
    {
        auto environment = DesktopTunAdapterEnvironment::system();
        environment.executableDirectory = m_bin;
        environment.invokeChannel = desktopTunChannelOn(&m_messenger);
        return std::make_shared<DesktopTunPlatformAdapter>(m_dir.path(), DesktopTunPlatform::linuxDesktop, environment);
    }

    QByteArray token() const
    {
        QFile file(m_dir.filePath("tunnel-auth-token"));
        file.open(QIODevice::ReadOnly);
        return file.readAll().trimmed();
    }

    void stopHelper()
    {
        if (!portOpen(m_port)) return;
        request(m_port, token(), "shutdown");
        if (QTest::qWaitFor([&] { return !portOpen(m_port); }, kSettleLimitMs)) return;
        // A helper that did not end by request ends by signal.
        const auto pid = m_platform.findTcpListenerProcess(m_port);
        if (pid != 0 && pid != host::kUnknownListenerProcess) ::kill(pid_t(pid), SIGTERM);
        QVERIFY(QTest::qWaitFor([&] { return !portOpen(m_port); }, kSettleLimitMs));
    }

private slots:
    void initTestCase()
    {
        // Without root the POSIX layer asks pkexec, which needs a person to answer.
        if (::geteuid() != 0) QSKIP("the helper starts directly only as root");
    }
    void init()
    {
        QVERIFY(QFileInfo(m_bin + "/TavrelCli").isExecutable());
        m_port = freePort();
        qputenv("TAVREL_HELPER_PORT", QByteArray::number(m_port));
        m_channel = std::make_unique<host::DesktopTunChannel>(&m_messenger, m_platform, m_port);
    }
    void cleanup()
    {
        stopHelper();
        m_channel.reset();
    }

    void firstCallStartsSecondFindsItRunning()
    {
        QVERIFY(!adapter()->_ensureAuthToken());
        QCOMPARE(callHost(), (QVariantMap{{"status", "started"}}));
        // The helper listens before its launcher returns.
        QVERIFY(portOpen(m_port));
        QCOMPARE(callHost(), (QVariantMap{{"status", "alreadyRunning"}}));

        // Every request needs the token from the file.
        const QJsonObject status = request(m_port, token(), "status");
        QCOMPARE(status.value("ok").toBool(), true);
        QCOMPARE(status.value("helper").toString(), QStringLiteral("TavrelCli"));
        QCOMPARE(request(m_port, QByteArray(43, 'x'), "status").value("error").toString(),
                 QStringLiteral("unauthorized"));
        QCOMPARE(request(m_port, token().left(42), "status").value("error").toString(), QStringLiteral("unauthorized"));

        // No device: the helper records what it was asked for and reports it.
        const QJsonObject options{{"interface_name", "tavrel-tun"}, {"mtu", 9000}};
        QCOMPARE(request(m_port, token(), "tunStart", {{"options", options}}).value("ok").toBool(), true);
        QCOMPARE(request(m_port, token(), "status").value("tun").toObject().value("options").toObject(), options);
        QCOMPARE(request(m_port, token(), "tunStop").value("wasStarted").toBool(), true);
        QVERIFY(request(m_port, token(), "status").value("tun").isNull());
        QCOMPARE(request(m_port, token(), "reboot").value("error").toString(),
                 QStringLiteral("unknown command: reboot"));
        QFile log(m_dir.filePath("TavrelCli.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(!log.readAll().contains(token()));
    }

    void aForeignListenerOccupiesThePort()
    {
        QVERIFY(!adapter()->_ensureAuthToken());
        QTcpServer foreign;
        QVERIFY(foreign.listen(QHostAddress::LocalHost, m_port));
        QCOMPARE(callHost(),
                 (QVariantMap{{"status", "failed"},
                              {"message", QStringLiteral("Port %1 is already occupied").arg(m_port)},
                              {"errorCode", 183}}));

        // The application looks at the owner too: this test program is not the helper.
        test::LogCapture logs;
        auto engine = std::make_shared<NoEngine>();
        auto service = std::make_shared<DesktopTunService>(DesktopTunPlatform::linuxDesktop, engine,
                                                           adapter()->operations(), Clock::system(), m_port);
        const DesktopTunOperationResult result = test::await(service->ensureReady());
        QCOMPARE(result.failureCode, std::optional(DesktopTunFailureCode::portOccupied));
        QVERIFY(logs.messages("app").contains("[DesktopTun] helper port is owned by another process"));
        // Disconnecting still stops the engine, locally: the stranger is not the helper.
        QCOMPARE(test::await(service->disconnect()).failureCode, std::optional(DesktopTunFailureCode::portOccupied));
        QCOMPARE(engine->calls, QStringList{"stopWithoutHelper"});
    }

    // The shipped helper's own file, started by hand by an ordinary user with a token of its
    // own: neither the host nor the application takes it for the helper, and the client's
    // token goes nowhere (the engine stops without the helper).
    void aCopyOfTheHelperWithOrdinaryRightsGetsNothing()
    {
        QVERIFY(!adapter()->_ensureAuthToken());
        QTemporaryDir own;
        QVERIFY(QFile::setPermissions(own.path(), QFile::Permissions(0x7777)));
        QFile ownToken(own.filePath("token"));
        QVERIFY(ownToken.open(QIODevice::WriteOnly));
        ownToken.write(QByteArray(43, 'a'));
        ownToken.close();
        QVERIFY(QFile::setPermissions(ownToken.fileName(), QFile::Permissions(0x4444)));
        const int started =
            QProcess::execute("setpriv",
                              {"--reuid=65534", "--regid=65534", "--clear-groups", m_bin + "/TavrelCli", "-D",
                               own.path(), "tunnel", "install", "--auth-token-file", ownToken.fileName()});
        QCOMPARE(started, 0);
        QVERIFY(QTest::qWaitFor([&] { return portOpen(m_port); }, 5000));
        QCOMPARE(callHost(),
                 (QVariantMap{{"status", "failed"},
                              {"message", QStringLiteral("Port %1 is already occupied").arg(m_port)},
                              {"errorCode", 183}}));

        test::LogCapture logs;
        auto engine = std::make_shared<NoEngine>();
        auto service = std::make_shared<DesktopTunService>(DesktopTunPlatform::linuxDesktop, engine,
                                                           adapter()->operations(), Clock::system(), m_port);
        QCOMPARE(test::await(service->connect("/tmp/tavrel_runtime.json")).failureCode,
                 std::optional(DesktopTunFailureCode::portOccupied));
        QVERIFY(logs.messages("app").join('\n').contains("helper=true"));
        QVERIFY(logs.messages("app").join('\n').contains("runs without the helper's rights"));
        QCOMPARE(test::await(service->disconnect()).failureCode, std::optional(DesktopTunFailureCode::portOccupied));
        QCOMPARE(engine->calls, QStringList{"stopWithoutHelper"});
    }

    void theServiceReadiesTheHelperThroughTheHost()
    {
        test::LogCapture logs;
        auto engine = std::make_shared<NoEngine>();
        auto service = std::make_shared<DesktopTunService>(DesktopTunPlatform::linuxDesktop, engine,
                                                           adapter()->operations(), Clock::system(), m_port);
        const DesktopTunOperationResult first = test::await(service->connect("/tmp/tavrel_runtime.json"), 20000);
        QVERIFY2(first.ok(), qPrintable(first.message.value_or("")));
        const QStringList lines = logs.messages("app");
        QVERIFY(lines.contains("[DesktopTun] helper launch result: started"));
        QVERIFY(lines.contains("[DesktopTun] helper port owner verified"));
        QCOMPARE(engine->calls, QStringList{"start /tmp/tavrel_runtime.json"});
        QCOMPARE(token().size(), 43);
        const auto permissions = QFile::permissions(m_dir.filePath("tunnel-auth-token"));
        QCOMPARE(permissions & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner),
                 QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());

        // The helper stays: the next readiness only verifies its owner.
        logs.clear();
        QVERIFY(test::await(service->ensureReady(), 10000).ok());
        QVERIFY(!logs.messages("app").join('\n').contains("helper launch result"));
        QVERIFY(test::await(service->shutdown()).ok());
        QVERIFY(portOpen(m_port));
        QVERIFY(!logs.messages().join('\n').contains(QString::fromUtf8(token())));
    }
};

QTEST_GUILESS_MAIN(TestTunnelHelperEndToEnd)
#include "tst_tunnel_helper_e2e.moc"
