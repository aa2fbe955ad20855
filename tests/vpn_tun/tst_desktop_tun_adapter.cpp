#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/core/vpn/desktop_tun_platform_adapter.h"
#include "tests/support/await.h"
#include "tests/support/fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/tun_helper_fixtures.h"

using namespace tavrel;
using namespace tavrel::vpn;
using tavrel::test::peImage;

namespace {

DesktopTunProcessResult exited(const QString& out, int code = 0)
{
    return {DesktopTunProcessCompletion::exited, code, out, {}, false};
}

// An adapter whose commands, channel and process table are scripted by the test.
struct Rig {
    QTemporaryDir dir;
    QString work = dir.filePath("work");
    QString bin = dir.filePath("bin");
    QMap<QString, DesktopTunProcessResult> outputs; // by program
    QStringList commands;
    QList<QVariant> channelArguments;
    vespral::MethodReply channelReply = vespral::MethodReply::success(QVariantMap{{"status", "started"}});
    std::optional<QString> imagePath;
    std::optional<qint64> listener;
    std::optional<bool> helperRights = true;
    QMap<QString, QString> systemTexts;
    QString systemDirectory = "C:\\Windows\\System32\\";
    std::function<bool(int)> portListens = linuxSystemPortListens;

    std::shared_ptr<DesktopTunPlatformAdapter> last;

    // Paths follow the adapter's platform: a Windows adapter here joins with backslashes,
    // which name plain files in the temporary folder.
    std::shared_ptr<DesktopTunPlatformAdapter> adapter(DesktopTunPlatform platform = DesktopTunPlatform::windows)
    {
        QDir().mkpath(bin);
        DesktopTunAdapterEnvironment environment;
        environment.executableDirectory = bin;
        environment.systemDirectory = systemDirectory;
        environment.processRunner = [this](QString program, QStringList arguments,
                                           Millis limit) -> QCoro::Task<DesktopTunProcessResult> {
            commands << (QStringList{program} + arguments).join(' ') + QStringLiteral(" [%1ms]").arg(limit.count());
            // Outputs are scripted by command name; the program itself is recorded as started.
            QString name = program.mid(program.lastIndexOf(QRegularExpression("[\\\\/]")) + 1);
            if (name.endsWith(".exe")) name.chop(4);
            if (!outputs.contains(name)) throw std::runtime_error("cannot start " + program.toStdString());
            co_return outputs.value(name);
        };
        environment.invokeChannel = [this](QString method, QVariant arguments) -> QCoro::Task<vespral::MethodReply> {
            channelArguments.append(QVariant(QVariantList{method, arguments}));
            co_return vespral::MethodReply(channelReply); // a copy: co_return moves from a named value
        };
        environment.processImagePath = [this](qint64) { return imagePath; };
        environment.listenerProcess = [this](int) { return listener; };
        environment.portListens = portListens;
        environment.processRunsWithHelperRights = [this](qint64) { return helperRights; };
        environment.readSystemText = [this](QString path) -> std::optional<QString> {
            if (!systemTexts.contains(path)) return std::nullopt;
            return systemTexts.value(path);
        };
        last = std::make_shared<DesktopTunPlatformAdapter>(work, platform, environment);
        return last;
    }
    void writeHelper(const QByteArray& bytes)
    {
        QFile file(last->helperPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray token() const
    {
        QFile file(last->tokenPath());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
};

} // namespace

class TestDesktopTunAdapter : public QObject {
    Q_OBJECT
private slots:
    void tokenIsCreatedOwnerOnlyAndNeverLogged()
    {
        test::LogCapture logs;
        Rig rig;
        auto adapter = rig.adapter(DesktopTunPlatform::linuxDesktop);
        QVERIFY(!adapter->_ensureAuthToken());
        const QByteArray token = rig.token();
        QCOMPARE(token.size(), 43);
        QVERIFY(QRegularExpression("^[A-Za-z0-9_-]{43}$").match(QString::fromLatin1(token)).hasMatch());
        const auto permissions = QFile::permissions(rig.work + "/tunnel-auth-token");
        QCOMPARE(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        // Reused as long as it is long enough.
        QVERIFY(!adapter->_ensureAuthToken());
        QCOMPARE(rig.token(), token);
        for (const auto& record : logs.records()) QVERIFY(!QByteArray::fromStdString(record.message).contains(token));
    }

    void tokenReuseAndReplacement_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("kept");
        QTest::newRow("40 characters between blank lines") << "\n\n" + QByteArray(40, 'k') + "\r\n\n" << true;
        QTest::newRow("exactly 32") << QByteArray(32, 'k') << true;
        QTest::newRow("31 characters") << QByteArray(31, 'k') << false;
        QTest::newRow("blank") << QByteArray("   \n") << false;
    }
    void tokenReuseAndReplacement()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, kept);
        Rig rig;
        QDir().mkpath(rig.work);
        QFile file(rig.work + "/tunnel-auth-token");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        QVERIFY(!rig.adapter(DesktopTunPlatform::linuxDesktop)->_ensureAuthToken());
        if (kept) {
            QCOMPARE(rig.token(), content);
        } else {
            QCOMPARE(rig.token().size(), 43);
        }
        QVERIFY(!(QFile::permissions(rig.work + "/tunnel-auth-token") & QFile::ReadOther));
    }

    void tokenFailureIsAMessage()
    {
        test::LogCapture logs;
        Rig rig;
        QFile blocker(rig.work); // a file where the working folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(rig.adapter()->_ensureAuthToken(), std::optional<QString>("无法初始化 TUN 服务凭据，请重试"));
        QVERIFY(logs.messages("app").first().startsWith("[DesktopTun] auth token initialization failed: "));
        const auto inspection = test::await(rig.adapter()->inspectHelper());
        QCOMPARE(inspection,
                 (DesktopTunHelperInspection{DesktopTunHelperInspectionStatus::incompatible,
                                             "无法初始化 TUN 服务凭据，请重试"}));
    }

    void tokenPathHasOneSeparator()
    {
        Rig rig;
        auto windows = rig.adapter(DesktopTunPlatform::windows);
        QCOMPARE(windows->_joinDesktopTunPath("C:\\Users\\a\\Tavrel\\", "tunnel-auth-token"),
                 QStringLiteral("C:\\Users\\a\\Tavrel\\tunnel-auth-token"));
        QCOMPARE(windows->_joinDesktopTunPath("C:/Users/a/Tavrel//", "tunnel-auth-token"),
                 QStringLiteral("C:/Users/a/Tavrel\\tunnel-auth-token"));
        auto mac = rig.adapter(DesktopTunPlatform::macos);
        QCOMPARE(mac->_joinDesktopTunPath("/Users/a/Tavrel/", "tunnel-auth-token"),
                 QStringLiteral("/Users/a/Tavrel/tunnel-auth-token"));
    }

    void helperInspection()
    {
        Rig rig;
        auto adapter = rig.adapter();
        QCOMPARE(test::await(adapter->inspectHelper()),
                 (DesktopTunHelperInspection{DesktopTunHelperInspectionStatus::missing, "TUN 提权组件缺失"}));
        rig.writeHelper(peImage(0x14C));
        QCOMPARE(test::await(adapter->inspectHelper()),
                 (DesktopTunHelperInspection{DesktopTunHelperInspectionStatus::incompatible,
                                             "Windows TUN 提权组件不是 x64 PE 可执行文件"}));
        rig.writeHelper(peImage(0x8664, 8192));
        QCOMPARE(test::await(adapter->inspectHelper()).status, DesktopTunHelperInspectionStatus::ready);
        QCOMPARE(rig.token().size(), 43); // prepared on the way

        // On Linux the helper is an ELF x86-64 program.
        auto linuxAdapter = rig.adapter(DesktopTunPlatform::linuxDesktop);
        QFile self(QCoreApplication::applicationFilePath());
        QVERIFY(self.open(QIODevice::ReadOnly));
        rig.writeHelper(self.read(4096));
        QCOMPARE(test::await(linuxAdapter->inspectHelper()).status, DesktopTunHelperInspectionStatus::ready);
        rig.writeHelper(peImage(0x8664));
        QCOMPARE(test::await(linuxAdapter->inspectHelper()).status, DesktopTunHelperInspectionStatus::incompatible);
    }

    void launchResultParsing_data()
    {
        using S = DesktopTunHelperLaunchStatus;
        QTest::addColumn<QVariant>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // "<none>": no message
        QTest::addColumn<int>("code"); // 0: no code
        const QString invalid = "Windows TUN 提权组件返回数据无效";
        QTest::newRow("started") << QVariant(QVariantMap{{"status", "started"}, {"message", "x"}, {"errorCode", 5}})
                                 << int(S::started) << "<none>" << 0;
        QTest::newRow("alreadyRunning") << QVariant(QVariantMap{{"status", "alreadyRunning"}}) << int(S::alreadyRunning)
                                        << "<none>" << 0;
        QTest::newRow("cancelled with code") << QVariant(QVariantMap{
            {"status", "cancelled"}, {"message", "Administrator authorization was cancelled"}, {"errorCode", 1223}})
                                             << int(S::cancelled) << "Administrator authorization was cancelled"
                                             << 1223;
        QTest::newRow("missing keeps no code") << QVariant(
            QVariantMap{{"status", "missing"}, {"message", "Windows TUN helper is missing"}, {"errorCode", 2}})
                                               << int(S::missing) << "Windows TUN helper is missing" << 0;
        QTest::newRow("failed") << QVariant(
            QVariantMap{{"status", "failed"}, {"message", "Port 18020 is already occupied"}, {"errorCode", 183}})
                                << int(S::failed) << "Port 18020 is already occupied" << 183;
        QTest::newRow("code that is no integer")
            << QVariant(QVariantMap{{"status", "failed"}, {"errorCode", "183"}}) << int(S::failed) << "<none>" << 0;
        QTest::newRow("message as text form")
            << QVariant(QVariantMap{{"status", "failed"}, {"message", 42}}) << int(S::failed) << "42" << 0;
        QTest::newRow("no status") << QVariant(QVariantMap{{"message", "x"}}) << int(S::failed) << invalid << 0;
        QTest::newRow("unknown status") << QVariant(QVariantMap{{"status", "STARTED"}}) << int(S::failed) << invalid
                                        << 0;
        QTest::newRow("not a map") << QVariant(QStringLiteral("started")) << int(S::failed) << invalid << 0;
        QTest::newRow("nothing") << QVariant() << int(S::failed) << invalid << 0;
    }
    void launchResultParsing()
    {
        QFETCH(QVariant, reply);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(int, code);
        const DesktopTunHelperLaunchResult result = parseWindowsHelperLaunchResult(reply);
        QCOMPARE(int(result.status), status);
        QCOMPARE(result.message, message == "<none>" ? std::nullopt : std::optional<QString>(message));
        QCOMPARE(result.errorCode, code == 0 ? std::nullopt : std::optional<int>(code));
    }

    void launchGoesThroughTheChannel()
    {
        using S = DesktopTunHelperLaunchStatus;
        Rig rig;
        auto adapter = rig.adapter();
        QCOMPARE(
            test::await(adapter->launchHelper()),
            (DesktopTunHelperLaunchResult{S::missing, "Windows TUN 提权组件缺失，请重新安装应用后重试", std::nullopt}));
        QVERIFY(rig.channelArguments.isEmpty());

        rig.writeHelper(peImage(0x8664));
        QCOMPARE(test::await(adapter->launchHelper()).status, S::started);
        QCOMPARE(rig.channelArguments.size(), 1);
        QCOMPARE(rig.channelArguments[0].toList(),
                 (QVariantList{"startTunnelHelper", QVariantMap{{"workingDirectory", rig.work}}}));
        QCOMPARE(rig.token().size(), 43); // the token exists before the host is asked

        rig.channelReply = {vespral::MethodReply::Kind::Error, {}, "ERROR_ACCESS", "Access denied"};
        QCOMPARE(test::await(adapter->launchHelper()),
                 (DesktopTunHelperLaunchResult{S::failed, "Access denied", std::nullopt}));
        rig.channelReply = {vespral::MethodReply::Kind::Error, {}, "ERROR_ACCESS", ""};
        QCOMPARE(test::await(adapter->launchHelper()),
                 (DesktopTunHelperLaunchResult{S::failed, "ERROR_ACCESS", std::nullopt}));
        rig.channelReply = vespral::MethodReply::notImplemented();
        QCOMPARE(test::await(adapter->launchHelper()),
                 (DesktopTunHelperLaunchResult{
                     S::failed,
                     "No implementation found for method startTunnelHelper on channel com.kestro.dovrem/desktop_tun",
                     std::nullopt}));
    }

    void netstatParsing()
    {
        const QString sample = test::fixtureText("netstat-ano-tcp.txt");
        QCOMPARE(std::get<QSet<qint64>>(parseWindowsNetstatListenerPids(sample, 18020)), QSet<qint64>{5124});
        QCOMPARE(std::get<QSet<qint64>>(parseWindowsNetstatListenerPids(sample, 445)), QSet<qint64>{4});
        QVERIFY(std::get<QSet<qint64>>(parseWindowsNetstatListenerPids(sample, 8020)).isEmpty());
        QVERIFY(std::get<QSet<qint64>>(
                    parseWindowsNetstatListenerPids("  TCP    127.0.0.1:118020   0.0.0.0:0   LISTENING   77\n", 18020))
                    .isEmpty());
        const QString both = "  TCP    0.0.0.0:18020     0.0.0.0:0   LISTENING   77\r\n  TCP    127.0.0.1:18020   "
                             "0.0.0.0:0   LISTENING   77\r\n";
        QCOMPARE(std::get<QSet<qint64>>(parseWindowsNetstatListenerPids(both, 18020)), QSet<qint64>{77});
        QCOMPARE(std::get<QString>(parseWindowsNetstatListenerPids("  TCP  127.0.0.1:18020  0.0.0.0:0\n", 18020)),
                 QStringLiteral("netstat listener malformed"));
        QCOMPARE(std::get<QString>(parseWindowsNetstatListenerPids(
                     QString("  TCP 127.0.0.1:18020 0.0.0.0:0 LISTENING 77 ") + QChar(0xFFFD), 18020)),
                 QStringLiteral("netstat listener malformed"));
        QCOMPARE(
            std::get<QString>(parseWindowsNetstatListenerPids("  TCP 127.0.0.1:18020 0.0.0.0:0 LISTENING 0\n", 18020)),
            QStringLiteral("invalid listener PID"));
    }

    void portOwnerOnWindows_data()
    {
        QTest::addColumn<QString>("netstat");
        QTest::addColumn<QString>("tasklist");
        QTest::addColumn<QString>("image"); // "<none>": unreadable
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("tasklistCalls");
        const QString helperPath = "<helper>";
        const QString sample = test::fixtureText("netstat-ano-tcp.txt");
        QTest::newRow("the helper") << sample << test::fixtureText("tasklist-helper.csv") << helperPath
                                    << int(DesktopTunPortOwner::helper) << 1;
        QTest::newRow("helper path in other letter case") << sample << test::fixtureText("tasklist-helper.csv")
                                                          << "<HELPER>" << int(DesktopTunPortOwner::helper) << 1;
        QTest::newRow("helper name in upper case") << sample << "\"TAVRELCLI.EXE\",\"5124\",\"Services\",\"0\",\"1 K\""
                                                   << helperPath << int(DesktopTunPortOwner::helper) << 1;
        // The image name alone proves nothing: a copy elsewhere is another program.
        QTest::newRow("helper name from another folder")
            << sample << test::fixtureText("tasklist-helper.csv") << "C:\\Temp\\TavrelCli.exe"
            << int(DesktopTunPortOwner::other) << 1;
        QTest::newRow("helper name, image unreadable")
            << sample << test::fixtureText("tasklist-helper.csv") << "<none>" << int(DesktopTunPortOwner::unknown) << 1;
        QTest::newRow("another program") << sample << test::fixtureText("tasklist-foreign.csv") << "<none>"
                                         << int(DesktopTunPortOwner::other) << 1;
        QTest::newRow("process gone") << sample << test::fixtureText("tasklist-none.txt") << "<none>"
                                      << int(DesktopTunPortOwner::unknown) << 1;
        QTest::newRow("other process in the row") << sample << "\"TavrelCli.exe\",\"999\",\"Services\",\"0\",\"1 K\""
                                                  << helperPath << int(DesktopTunPortOwner::unknown) << 1;
        QTest::newRow("two rows") << sample
                                  << test::fixtureText("tasklist-helper.csv") + "\r\n"
                + test::fixtureText("tasklist-helper.csv")
                                  << helperPath << int(DesktopTunPortOwner::unknown) << 1;
        QTest::newRow("no listener") << "  TCP    0.0.0.0:135   0.0.0.0:0   LISTENING   1088\n"
                                     << "" << helperPath << int(DesktopTunPortOwner::unknown) << 0;
        QTest::newRow("two listeners")
            << "  TCP 0.0.0.0:18020 0.0.0.0:0 LISTENING 1\n  TCP 127.0.0.1:18020 0.0.0.0:0 LISTENING 2\n"
            << "" << helperPath << int(DesktopTunPortOwner::unknown) << 0;
    }
    void portOwnerOnWindows()
    {
        QFETCH(QString, netstat);
        QFETCH(QString, tasklist);
        QFETCH(QString, image);
        QFETCH(int, owner);
        QFETCH(int, tasklistCalls);
        Rig rig;
        auto adapter = rig.adapter();
        rig.outputs["netstat"] = exited(netstat);
        rig.outputs["tasklist"] = exited(tasklist);
        if (image == "<helper>") rig.imagePath = adapter->helperPath();
        else if (image == "<HELPER>") rig.imagePath = adapter->helperPath().toUpper().replace('/', '\\');
        else if (image != "<none>") rig.imagePath = image;
        QCOMPARE(int(test::await(adapter->inspectPortOwner(18020))), owner);
        QCOMPARE(rig.commands.first(), QStringLiteral("C:\\Windows\\System32\\netstat.exe -ano -p tcp [2000ms]"));
        QCOMPARE(rig.commands.size(), 1 + tasklistCalls);
        if (tasklistCalls)
            QCOMPARE(rig.commands[1],
                     QStringLiteral("C:\\Windows\\System32\\tasklist.exe /FI PID eq 5124 /FO CSV /NH [2000ms]"));
    }

    void failedProbesAreUnknown()
    {
        test::LogCapture logs;
        Rig rig;
        auto adapter = rig.adapter();
        rig.outputs["netstat"] = exited("", 1);
        QCOMPARE(test::await(adapter->inspectPortOwner(18020)), DesktopTunPortOwner::unknown);
        QVERIFY(logs.messages("app").contains(
            "[DesktopTun] owner probe command=netstat completion=exited exitCode=1 outputReadFailed=false"));
        rig.outputs["netstat"] = {DesktopTunProcessCompletion::timedOut, std::nullopt, {}, {}, false};
        QCOMPARE(test::await(adapter->inspectPortOwner(18020)), DesktopTunPortOwner::unknown);
        QVERIFY(logs.messages("app").contains(
            "[DesktopTun] owner probe command=netstat completion=timedOut exitCode=null outputReadFailed=false"));
        rig.outputs.remove("netstat"); // cannot be started
        QCOMPARE(test::await(adapter->inspectPortOwner(18020)), DesktopTunPortOwner::unknown);
        QVERIFY(logs.messages("app").contains("[DesktopTun] port inspection failed: std::runtime_error"));
    }

    void withoutTheSystemFolderNoWindowsCommandIsStarted()
    {
        // A bare name would be searched for in the program's and the current folder first.
        test::LogCapture logs;
        Rig rig;
        rig.systemDirectory.clear();
        auto adapter = rig.adapter();
        rig.outputs["netstat"] = exited(test::fixtureText("netstat-ano-tcp.txt"));
        rig.outputs["route"] = exited("table");
        QCOMPARE(test::await(adapter->inspectPortOwner(18020)), DesktopTunPortOwner::unknown);
        QCOMPARE(test::await(adapter->readRouteTable()), std::nullopt);
        QVERIFY(rig.commands.isEmpty());
        QVERIFY(logs.messages("app").contains("[DesktopTun] owner probe inconclusive: system folder unknown"));
    }

    void portOwnerOnLinux()
    {
        Rig rig;
        auto adapter = rig.adapter(DesktopTunPlatform::linuxDesktop);
        rig.writeHelper("x");
        QCOMPARE(test::await(adapter->inspectPortOwner(18020)), DesktopTunPortOwner::unknown);
        rig.listener = 77;
        QCOMPARE(test::await(adapter->inspectPortOwner(18020)), DesktopTunPortOwner::unknown);
        rig.imagePath = adapter->helperPath();
        QCOMPARE(test::await(adapter->inspectPortOwner(18020)), DesktopTunPortOwner::helper);
        rig.imagePath = "/tmp/TavrelCli";
        QCOMPARE(test::await(adapter->inspectPortOwner(18020)), DesktopTunPortOwner::other);
    }

    // A copy of the helper's file started by hand (the right path, ordinary rights) is another
    // program; so is any listener but the helper this client started, once it started one.
    void theOwnerNeedsTheHelpersRightsAndIdentity_data()
    {
        QTest::addColumn<int>("platform");
        QTest::newRow("linux") << int(DesktopTunPlatform::linuxDesktop);
        QTest::newRow("windows") << int(DesktopTunPlatform::windows);
    }
    void theOwnerNeedsTheHelpersRightsAndIdentity()
    {
        QFETCH(int, platform);
        test::LogCapture logs;
        Rig rig;
        auto adapter = rig.adapter(DesktopTunPlatform(platform));
        rig.writeHelper("x");
        rig.imagePath = adapter->helperPath();
        // Windows names its listener through netstat and tasklist (pid 5124), Linux through /proc.
        rig.outputs["netstat"] = exited(test::fixtureText("netstat-ano-tcp.txt"));
        rig.outputs["tasklist"] = exited(test::fixtureText("tasklist-helper.csv"));
        const qint64 pid = platform == int(DesktopTunPlatform::windows) ? 5124 : 77;
        rig.listener = pid;
        const auto owner = [&] { return test::await(adapter->inspectPortOwner(18020)); };

        rig.helperRights = false;
        QCOMPARE(owner(), DesktopTunPortOwner::other);
        QVERIFY(logs.messages("app").contains(
            QStringLiteral("[DesktopTun] owner probe pid=%1 runs without the helper's rights").arg(pid)));
        rig.helperRights = std::nullopt;
        QCOMPARE(owner(), DesktopTunPortOwner::unknown);
        rig.helperRights = true;
        QCOMPARE(owner(), DesktopTunPortOwner::helper);

        // Started by this client: the first owner verified after the start is that helper.
        rig.channelReply = vespral::MethodReply::success(QVariantMap{{"status", "started"}});
        QCOMPARE(test::await(adapter->launchHelper()).status, DesktopTunHelperLaunchStatus::started);
        QCOMPARE(owner(), DesktopTunPortOwner::helper);
        QCOMPARE(owner(), DesktopTunPortOwner::helper);
        // It went away and another copy, even one with the rights, took the port.
        rig.listener = 4242;
        rig.outputs["netstat"] = exited("  TCP    127.0.0.1:18020   0.0.0.0:0   LISTENING   4242\n");
        rig.outputs["tasklist"] = exited("\"TavrelCli.exe\",\"4242\",\"Services\",\"0\",\"1 K\"");
        QCOMPARE(owner(), DesktopTunPortOwner::other);
        QVERIFY(logs.messages("app").contains(
            QStringLiteral("[DesktopTun] owner probe pid=4242 is not the helper this client started (pid=%1)")
                .arg(pid)));
        // A helper found running needs no start and changes nothing; a new start of ours does.
        rig.channelReply = vespral::MethodReply::success(QVariantMap{{"status", "alreadyRunning"}});
        test::await(adapter->launchHelper());
        QCOMPARE(owner(), DesktopTunPortOwner::other);
        rig.channelReply = vespral::MethodReply::success(QVariantMap{{"status", "started"}});
        test::await(adapter->launchHelper());
        QCOMPARE(owner(), DesktopTunPortOwner::helper);
    }

    void routeTableReading()
    {
        Rig rig;
        auto adapter = rig.adapter();
        rig.outputs["route"] = exited(test::fixtureText("route-print-plain.txt"));
        QCOMPARE(test::await(adapter->readRouteTable()), std::optional(test::fixtureText("route-print-plain.txt")));
        QCOMPARE(rig.commands.last(), QStringLiteral("C:\\Windows\\System32\\route.exe print -4 [2000ms]"));
        rig.outputs["route"] = exited("partial", 1);
        QCOMPARE(test::await(adapter->readRouteTable()), std::nullopt);
        rig.outputs["route"] = {DesktopTunProcessCompletion::timedOut, std::nullopt, "partial", {}, false};
        QCOMPARE(test::await(adapter->readRouteTable()), std::nullopt);
        rig.outputs.remove("route");
        QCOMPARE(test::await(adapter->readRouteTable()), std::nullopt);

        auto linuxAdapter = rig.adapter(DesktopTunPlatform::linuxDesktop);
        rig.systemTexts["/proc/net/route"] = "Iface\tDestination\n";
        QCOMPARE(test::await(linuxAdapter->readRouteTable()), std::optional<QString>("Iface\tDestination\n"));
    }

    void portProbe()
    {
        Rig rig;
        auto adapter = rig.adapter();
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QVERIFY(test::await(adapter->isPortOpen(server.serverPort())));
        const quint16 port = server.serverPort();
        server.close();
        QVERIFY(!test::await(adapter->isPortOpen(port)));
        QCOMPARE(test::await(adapter->readHelperLogTail()), std::nullopt);
    }

    // A frozen helper whose listen queue is full takes no connection, yet it listens (and may
    // hold our tunnel): a connection that is neither taken nor refused is not a closed port.
    void aListenerWhoseQueueIsFullStillListens()
    {
        Rig rig;
        auto adapter = rig.adapter(DesktopTunPlatform::linuxDesktop);
        int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(listener >= 0);
        std::vector<int> callers;
        const auto closing = qScopeGuard([&] {
            for (const int fd : callers) ::close(fd);
            if (listener >= 0) ::close(listener);
        });
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(listener, 0) == 0);
        QCOMPARE(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        // It never accepts: connections fill its queue until the system takes no more. One the
        // system takes completes at once on loopback; one it drops waits for a retry a second on.
        bool full = false;
        for (int i = 0; i < 16 && !full; ++i) {
            const int caller = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            QVERIFY(caller >= 0);
            callers.push_back(caller);
            if (::connect(caller, reinterpret_cast<sockaddr*>(&address), length) == 0) continue;
            QCOMPARE(errno, EINPROGRESS);
            pollfd watched{caller, POLLOUT, 0};
            full = ::poll(&watched, 1, 200) == 0;
        }
        QVERIFY2(full, "the listen queue never filled");
        QVERIFY(test::await(adapter->isPortOpen(ntohs(address.sin_port))));
        // Closed, it refuses: nobody listens.
        ::close(std::exchange(listener, -1));
        QVERIFY(!test::await(adapter->isPortOpen(ntohs(address.sin_port))));
    }

    // The helper is asked with the token this client holds: the file's, else the one this run
    // knew (the file emptied or removed since, and then written back before a start). Only with
    // no token file and none known can no tunnel of ours be up; an empty file, with none known,
    // does not say that none is: the helper cannot be asked, and nothing is sent.
    void theHelperIsAskedWithTheTokenItKnows_data()
    {
        QTest::addColumn<QString>("file"); // the token file when the helper is asked
        QTest::addColumn<bool>("knownBefore"); // this run made the token before
        QTest::addColumn<int>("stop"); // HelperTunnelStop
        QTest::addColumn<int>("state"); // HelperTunnelState, -1: no answer
        QTest::addColumn<int>("release"); // HelperTunnelStop
        using S = HelperTunnelStop;
        using T = HelperTunnelState;
        QTest::newRow("no token file") << "missing" << false << int(S::none) << int(T::down) << int(S::none);
        QTest::newRow("an empty token file") << "empty" << false << int(S::failed) << -1 << int(S::failed);
        QTest::newRow("a blank token file") << "blank" << false << int(S::failed) << -1 << int(S::failed);
        QTest::newRow("emptied after this run knew it")
            << "empty" << true << int(S::none) << int(T::down) << int(S::stopped);
        QTest::newRow("removed after this run knew it")
            << "missing" << true << int(S::none) << int(T::down) << int(S::stopped);
    }
    void theHelperIsAskedWithTheTokenItKnows()
    {
        QFETCH(QString, file);
        QFETCH(bool, knownBefore);
        QFETCH(int, stop);
        QFETCH(int, state);
        QFETCH(int, release);
        Rig rig;
        auto adapter = rig.adapter(DesktopTunPlatform::linuxDesktop);
        // A helper that holds no tunnel and confirms every stop; it records the tokens it hears.
        QTcpServer helper;
        QStringList tokens;
        QObject::connect(&helper, &QTcpServer::newConnection, &helper, [&] {
            while (QTcpSocket* caller = helper.nextPendingConnection()) {
                QObject::connect(caller, &QTcpSocket::readyRead, caller, [&tokens, caller] {
                    if (!caller->canReadLine()) return;
                    const auto request = nlohmann::json::parse(caller->readLine().toStdString());
                    tokens << QString::fromStdString(request.at("token").get<std::string>());
                    caller->write(request.at("command") == "status" ? "{\"ok\":true,\"tun\":null}\n"
                                                                    : "{\"ok\":true}\n");
                });
            }
        });
        QVERIFY(helper.listen(QHostAddress::LocalHost, 0));
        const int port = helper.serverPort();
        QByteArray known;
        if (knownBefore) {
            QVERIFY(!adapter->_ensureAuthToken());
            known = rig.token();
        }
        QDir().mkpath(rig.work);
        if (file == "missing") QFile::remove(adapter->tokenPath());
        else {
            QFile token(adapter->tokenPath());
            QVERIFY(token.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (file == "blank") token.write(" \n");
        }
        QCOMPARE(int(test::await(adapter->stopHelperTunnel(port))), stop);
        const std::optional<HelperTunnelState> asked = test::await(adapter->askHelperTunnel(port));
        QCOMPARE(asked ? int(*asked) : -1, state);
        QCOMPARE(int(test::await(adapter->releaseHelperTunnel(port))), release);
        // Status, then status and stop: all with the token known, or nothing at all.
        QCOMPARE(tokens, knownBefore ? QStringList(3, QString::fromLatin1(known)) : QStringList());
        // The start after it makes the file hold the token the helper knows.
        QVERIFY(!adapter->_ensureAuthToken());
        if (knownBefore) QCOMPARE(rig.token(), known);
        else QCOMPARE(rig.token().size(), 43);
    }

    // The exchange of the exit step runs while a session's end sends its signals: each one cuts
    // a wait short, and the exchange still waits for the answer within its one bound. The
    // helper here answers only once a good number of signals have hit the waiting thread.
    void theExitExchangeOutlastsSignals()
    {
        struct sigaction quiet { };
        quiet.sa_handler = [](int) {};
        sigemptyset(&quiet.sa_mask);
        struct sigaction before { };
        QCOMPARE(::sigaction(SIGUSR1, &quiet, &before), 0);
        const auto restore = qScopeGuard([&before] { ::sigaction(SIGUSR1, &before, nullptr); });
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(listener, 1) == 0);
        QCOMPARE(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        std::atomic<int> signalsSent{0};
        std::atomic<bool> done{false};
        std::thread helper([&] {
            const int fd = ::accept(listener, nullptr, nullptr);
            char request[256];
            [[maybe_unused]] const ssize_t got = ::recv(fd, request, sizeof request, 0);
            while (signalsSent < 20 && !done) ::usleep(1000);
            const char answer[] = "{\"ok\":true}\n";
            [[maybe_unused]] const ssize_t sent = ::send(fd, answer, sizeof answer - 1, MSG_NOSIGNAL);
            ::close(fd);
        });
        const pthread_t waiting = ::pthread_self();
        std::thread signaller([&] {
            while (!done) {
                ::pthread_kill(waiting, SIGUSR1);
                ++signalsSent;
                ::usleep(2000);
            }
        });
        const auto answer = exchangeHelperLineNow(ntohs(address.sin_port), "{\"command\":\"tunStop\"}\n",
                                                  std::chrono::steady_clock::now() + std::chrono::seconds(30));
        done = true;
        signaller.join();
        helper.join();
        ::close(listener);
        QCOMPARE(answer, std::optional<std::string>("{\"ok\":true}"));
        QVERIFY(signalsSent >= 20);
    }
};

QTEST_GUILESS_MAIN(TestDesktopTunAdapter)
#include "tst_desktop_tun_adapter.moc"
