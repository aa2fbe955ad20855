#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include "host/desktop_tun_channel.h"
#include "host/desktop_tun_channel_logic.h"
#include "host/posix/posix_tunnel_helper_platform.h"
#include "tests/support/tun_helper_fixtures.h"
#include "vespral.h"

using namespace tavrel::host;

namespace {

// Each flag turns one check's answer; every call is recorded in order.
struct FakePlatform final : TunnelHelperPlatform {
    PathStyle style = PathStyle::windows;
    std::u16string directory = u"C:\\Program Files\\Tavrel";
    bool helperExists = true;
    bool helperX64 = true;
    bool folderExists = true;
    std::uint32_t listener = 0;
    bool listenerIsHelper = false;
    bool listenerHasRights = true;
    LaunchOutcome outcome{true, 0};
    std::vector<std::string> calls;
    std::optional<HelperLaunch> launched;

    PathStyle pathStyle() const override { return style; }
    std::u16string helperFileName() const override
    {
        return style == PathStyle::windows ? u"TavrelCli.exe" : u"TavrelCli";
    }
    std::u16string executableDirectory() override { return directory; }
    bool isRegularFile(const std::u16string&) override
    {
        calls.push_back("file");
        return helperExists;
    }
    bool isX64Executable(const std::u16string&) override
    {
        calls.push_back("x64");
        return helperX64;
    }
    bool isDirectory(const std::u16string&) override
    {
        calls.push_back("folder");
        return folderExists;
    }
    std::uint32_t findTcpListenerProcess(std::uint16_t port) override
    {
        calls.push_back("port " + std::to_string(port));
        return listener;
    }
    bool isProcessImage(std::uint32_t, const std::u16string& path) override
    {
        calls.push_back("image");
        return listenerIsHelper && path == u"C:\\Program Files\\Tavrel\\TavrelCli.exe";
    }
    bool runsWithHelperRights(std::uint32_t) override
    {
        calls.push_back("rights");
        return listenerHasRights;
    }
    LaunchOutcome startElevated(const HelperLaunch& launch) override
    {
        calls.push_back("start");
        launched = launch;
        if (duringStart) duringStart();
        return outcome;
    }
    bool startWaitsForLauncher() const override { return waitsForLauncher; }
    bool waitsForLauncher = false;
    std::function<void()> duringStart;
};

QVariantMap dispatch(const QString& method, const QVariant& arguments, FakePlatform& platform,
                     bool* notImplemented = nullptr)
{
    vespral::MethodReply reply;
    DispatchDesktopTunCall(
        method, arguments, [&](vespral::MethodReply r) { reply = std::move(r); }, platform);
    if (notImplemented) *notImplemented = reply.kind == vespral::MethodReply::Kind::NotImplemented;
    return reply.value.toMap();
}

QString q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

QVariantMap wd(const QVariant& value)
{
    return {{QStringLiteral("workingDirectory"), value}};
}

} // namespace

class TestDesktopTunChannel : public QObject {
    Q_OBJECT
private slots:
    // The eight checks in order: the first failing one answers, whatever fails after it.
    void checksAnswerInOrder_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QVariantMap>("reply");
        QTest::addColumn<QString>("calls");
        const QVariant ok = wd(QStringLiteral("C:\\Users\\Ann\\AppData\\Roaming\\Tavrel"));
        const QVariantMap required{{"status", "failed"}, {"message", "workingDirectory is required"}};
        const QVariantMap invalid{{"status", "failed"}, {"message", "workingDirectory is invalid"}};
        const QVariantMap started{{"status", "started"}};
        const QString all = "file x64 folder port 18020 start";

        QTest::newRow("no argument") << QVariant() << "" << required << "";
        QTest::newRow("list argument") << QVariant(QVariantList{"C:\\tun"}) << "" << required << "";
        QTest::newRow("map without the key")
            << QVariant(QVariantMap{{"working_directory", "C:\\tun"}}) << "" << required << "";
        QTest::newRow("number") << QVariant(wd(7)) << "" << invalid << "";
        QTest::newRow("empty text") << QVariant(wd("")) << "" << invalid << "";
        QTest::newRow("double quote") << QVariant(wd("C:\\a\"b")) << "" << invalid << "";
        QTest::newRow("relative") << QVariant(wd("tun")) << "" << invalid << "";
        QTest::newRow("drive relative") << QVariant(wd("C:tun")) << "" << invalid << "";
        QTest::newRow("rooted without drive") << QVariant(wd("\\tun")) << "" << invalid << "";
        QTest::newRow("network path") << QVariant(wd("\\\\server\\share\\tavrel")) << "" << started << all;
        QTest::newRow("forward slashes") << QVariant(wd("C:/Users/Ann/Tavrel")) << "" << started << all;
        QTest::newRow("helper and folder missing")
            << ok << "noHelper noFolder"
            << QVariantMap{{"status", "missing"}, {"message", "Windows TUN helper is missing"}, {"errorCode", 2}}
            << "file";
        QTest::newRow("32-bit helper") << ok << "x86"
                                       << QVariantMap{{"status", "failed"},
                                                      {"message", "Windows TUN helper is not x64"},
                                                      {"errorCode", 193}}
                                       << "file x64";
        QTest::newRow("folder missing while the port is held")
            << ok << "noFolder listener"
            << QVariantMap{{"status", "failed"}, {"message", "workingDirectory does not exist"}, {"errorCode", 3}}
            << "file x64 folder";
        QTest::newRow("helper already listening")
            << ok << "listener helper" << QVariantMap{{"status", "alreadyRunning"}}
            << "file x64 folder port 18020 image rights";
        QTest::newRow("a copy of the helper without its rights")
            << ok << "listener helper ordinaryRights"
            << QVariantMap{{"status", "failed"}, {"message", "Port 18020 is already occupied"}, {"errorCode", 183}}
            << "file x64 folder port 18020 image rights";
        QTest::newRow("port held by another program")
            << ok << "listener"
            << QVariantMap{{"status", "failed"}, {"message", "Port 18020 is already occupied"}, {"errorCode", 183}}
            << "file x64 folder port 18020 image";
        QTest::newRow("prompt declined") << ok << "declined"
                                         << QVariantMap{{"status", "cancelled"},
                                                        {"message", "Administrator authorization was cancelled"},
                                                        {"errorCode", 1223}}
                                         << all;
        QTest::newRow("start failed") << ok << "startFails"
                                      << QVariantMap{{"status", "failed"},
                                                     {"message", "Unable to start Windows TUN helper"},
                                                     {"errorCode", 5}}
                                      << all;
        QTest::newRow("started: the status only") << ok << "" << started << all;
    }
    void checksAnswerInOrder()
    {
        QFETCH(QVariant, arguments);
        QFETCH(QString, setup);
        QFETCH(QVariantMap, reply);
        QFETCH(QString, calls);
        FakePlatform platform;
        platform.helperExists = !setup.contains("noHelper");
        platform.helperX64 = !setup.contains("x86");
        platform.folderExists = !setup.contains("noFolder");
        platform.listener = setup.contains("listener") ? 4242 : 0;
        platform.listenerIsHelper = setup.contains("helper");
        platform.listenerHasRights = !setup.contains("ordinaryRights");
        if (setup.contains("declined")) platform.outcome = {false, 1223};
        if (setup.contains("startFails")) platform.outcome = {false, 5};

        QCOMPARE(dispatch("startTunnelHelper", arguments, platform), reply);
        QStringList made;
        for (const auto& c : platform.calls) made << QString::fromStdString(c);
        QCOMPARE(made.join(' '), calls);
    }

    void aLauncherThatWaitsDoesNotHoldTheWindowThread()
    {
        FakePlatform platform;
        platform.style = PathStyle::posix;
        platform.directory = u"/opt/tavrel";
        platform.waitsForLauncher = true;
        std::promise<void> release;
        const std::shared_future<void> released = release.get_future().share();
        std::thread::id startedOn;
        // Stands in for an authentication dialog the user has not answered yet.
        platform.duringStart = [&]() {
            startedOn = std::this_thread::get_id();
            released.wait_for(std::chrono::seconds(5));
        };
        std::optional<vespral::MethodReply> reply;
        std::thread::id repliedOn;
        QElapsedTimer clock;
        clock.start();
        DispatchDesktopTunCall(
            "startTunnelHelper", wd("/tmp/work"),
            [&](vespral::MethodReply r) {
                reply = std::move(r);
                repliedOn = std::this_thread::get_id();
            },
            platform);
        QVERIFY(clock.elapsed() < 1000);
        bool ticked = false;
        QTimer::singleShot(20, [&]() { ticked = true; });
        QTRY_VERIFY(ticked); // the window thread's loop runs meanwhile
        QVERIFY(!reply);
        release.set_value();
        QTRY_VERIFY(reply.has_value());
        QCOMPARE(repliedOn, std::this_thread::get_id());
        QVERIFY(startedOn != std::this_thread::get_id());
        QCOMPARE(reply->value.toMap().value("status").toString(), QStringLiteral("started"));
    }

    void otherMethodNamesAreNotImplemented()
    {
        FakePlatform platform;
        bool notImplemented = false;
        dispatch("StartTunnelHelper", wd("C:\\tun"), platform, &notImplemented);
        QVERIFY(notImplemented);
        QVERIFY(platform.calls.empty());
        dispatch("startTunnelHelper", wd("C:\\tun"), platform, &notImplemented);
        QVERIFY(!notImplemented);
    }

    void invalidUtf8IsAnInvalidFolder()
    {
        FakePlatform platform;
        const WorkingDirectoryArgument bad{WorkingDirectoryArgument::Kind::text, "C:\\\xff\xfe"};
        QCOMPARE(HandleStartTunnelHelper(bad, platform),
                 (TunnelHelperReply{TunnelHelperStatus::failed, "workingDirectory is invalid", 0}));
    }

    // A folder ending in a backslash must not swallow the closing quote and shift the arguments.
    void theHelperCommandLineKeepsItsArguments()
    {
        FakePlatform platform;
        dispatch("startTunnelHelper", wd("C:\\Tavrel data\\"), platform);
        QVERIFY(platform.launched);
        QCOMPARE(q(platform.launched->helperPath), QStringLiteral("C:\\Program Files\\Tavrel\\TavrelCli.exe"));
        QCOMPARE(q(platform.launched->tokenPath), QStringLiteral("C:\\Tavrel data\\tunnel-auth-token"));
        QCOMPARE(
            q(platform.launched->parameterText),
            QStringLiteral(
                "-D \"C:\\Tavrel data\\\\\" tunnel install --auth-token-file \"C:\\Tavrel data\\tunnel-auth-token\""));
        QCOMPARE(q(platform.launched->workingDirectory), QStringLiteral("C:\\Tavrel data\\"));

        const HelperLaunch plain = BuildHelperLaunch(u"C:\\x\\TavrelCli.exe", u"C:\\Users\\a", PathStyle::windows);
        QCOMPARE(q(plain.tokenPath), QStringLiteral("C:\\Users\\a\\tunnel-auth-token"));
        QCOMPARE(
            q(plain.parameterText),
            QStringLiteral("-D \"C:\\Users\\a\" tunnel install --auth-token-file \"C:\\Users\\a\\tunnel-auth-token\""));
        const HelperLaunch posix =
            BuildHelperLaunch(u"/opt/t/TavrelCli", u"/home/a/.local/share/Tavrel/", PathStyle::posix);
        QCOMPARE(q(posix.tokenPath), QStringLiteral("/home/a/.local/share/Tavrel/tunnel-auth-token"));
        QCOMPARE(posix.arguments.size(), std::size_t(6));
        QCOMPARE(q(posix.arguments[1]), QStringLiteral("/home/a/.local/share/Tavrel/"));
    }

    void windowsArgumentQuoting_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "C:\\a b"
                               << "\"C:\\a b\"";
        QTest::newRow("trailing backslash") << "C:\\a\\"
                                            << "\"C:\\a\\\\\"";
        QTest::newRow("two trailing backslashes") << "C:\\a\\\\"
                                                  << "\"C:\\a\\\\\\\\\"";
        QTest::newRow("quote inside") << "a\"b"
                                      << "\"a\\\"b\"";
        QTest::newRow("backslash before quote") << "a\\\"b"
                                                << "\"a\\\\\\\"b\"";
        QTest::newRow("empty") << ""
                               << "\"\"";
    }
    void windowsArgumentQuoting()
    {
        QFETCH(QString, argument);
        QFETCH(QString, quoted);
        QCOMPARE(q(QuoteWindowsArgument(argument.toStdU16String())), quoted);
    }

    void utf8ToWide_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QString>("wide");
        QTest::newRow("ascii") << QByteArray("C:\\tun") << "C:\\tun";
        QTest::newRow("chinese") << QStringLiteral("C:\\用户").toUtf8() << QStringLiteral("C:\\用户");
        QTest::newRow("outside the BMP") << QByteArray("\xf0\x9f\x98\x80") << QString::fromUtf16(u"\U0001F600");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("overlong") << QByteArray("\xc0\xaf") << QString();
        QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf") << QString();
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QString();
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QString();
        QTest::newRow("truncated") << QByteArray("a\xe4\xb8") << QString();
        QTest::newRow("lone continuation") << QByteArray("a\x80") << QString();
    }
    void utf8ToWide()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(QString, wide);
        QCOMPARE(q(Utf8ToWide(std::string_view(utf8.constData(), std::size_t(utf8.size())))), wide);
    }

    void absolutePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("windows");
        QTest::addColumn<bool>("posix");
        QTest::newRow("drive and backslash") << "C:\\tun" << true << false;
        QTest::newRow("drive and slash") << "c:/tun" << true << false;
        QTest::newRow("drive root") << "C:\\" << true << false;
        QTest::newRow("drive relative") << "C:tun" << false << false;
        QTest::newRow("drive only") << "C:" << false << false;
        QTest::newRow("rooted") << "\\tun" << false << false;
        QTest::newRow("network") << "\\\\server\\share" << true << false;
        QTest::newRow("device") << "\\\\?\\C:\\tun" << true << false;
        QTest::newRow("relative") << "tun\\x" << false << false;
        QTest::newRow("posix absolute") << "/home/a" << false << true;
    }
    void absolutePaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, windows);
        QFETCH(bool, posix);
        QCOMPARE(IsWindowsAbsolutePath(path.toStdU16String()), windows);
        QCOMPARE(IsPosixAbsolutePath(path.toStdU16String()), posix);
    }

    void modulePathDirectory_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("directory");
        QTest::newRow("program") << "C:\\Program Files\\Tavrel\\Tavrel.exe"
                                 << "C:\\Program Files\\Tavrel";
        QTest::newRow("doubled separators") << "C:\\Tavrel\\\\Tavrel.exe"
                                            << "C:\\Tavrel";
        QTest::newRow("drive root") << "C:\\Tavrel.exe"
                                    << "C:\\";
        QTest::newRow("no folder") << "Tavrel.exe"
                                   << "";
    }
    void modulePathDirectory()
    {
        QFETCH(QString, module);
        QFETCH(QString, directory);
        QCOMPARE(q(DirectoryOfModulePath(module.toStdU16String(), PathStyle::windows)), directory);
        QCOMPARE(q(DirectoryOfModulePath(u"/opt/tavrel/bin/Tavrel", PathStyle::posix)),
                 QStringLiteral("/opt/tavrel/bin"));
    }

    // The real /proc owner lookup: this process's own listener.
    void posixListenerOwnerIsFound()
    {
        tavrel::test::LoopbackListener socket;
        const std::uint16_t port = socket.port();
        QVERIFY(port != 0);

        PosixTunnelHelperPlatform platform;
        const std::uint32_t owner = platform.findTcpListenerProcess(port);
        QCOMPARE(owner, std::uint32_t(::getpid()));
        const std::u16string self = Utf8ToWide(QCoreApplication::applicationFilePath().toStdString());
        QVERIFY(platform.isProcessImage(owner, self));
        QVERIFY(!platform.isProcessImage(owner, u"/bin/sh"));
        socket.close();
        QCOMPARE(platform.findTcpListenerProcess(port), 0u);
    }

    // The elevation prompt's answer, through a stand-in for pkexec.
    void posixElevationOutcome_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("errorCode");
        QTest::newRow("allowed") << 0 << true << 0;
        QTest::newRow("dismissed") << 126 << false << 1223;
        QTest::newRow("not authorised") << 127 << false << 127;
    }
    void posixElevationOutcome()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, ok);
        QFETCH(int, errorCode);
        QTemporaryDir dir;
        const QString elevator = dir.filePath("elevate");
        const QString record = dir.filePath("argv");
        QFile script(elevator);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\nexit %2\n")
                         .arg(record)
                         .arg(exitCode)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        PosixTunnelHelperPlatform platform(dir.path().toStdString(), elevator.toStdString());
        const HelperLaunch launch =
            BuildHelperLaunch(u"/opt/t/TavrelCli", dir.path().toStdU16String(), PathStyle::posix);
        const LaunchOutcome outcome = platform.startElevated(launch);
        QCOMPARE(outcome.ok, ok);
        QCOMPARE(outcome.errorCode, errorCode);
        QFile args(record);
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(args.readAll()),
                 "/opt/t/TavrelCli\n-D\n" + dir.path() + "\ntunnel\ninstall\n--auth-token-file\n" + dir.path()
                     + "/tunnel-auth-token\n");
    }
};

QTEST_GUILESS_MAIN(TestDesktopTunChannel)
#include "tst_desktop_tun_channel.moc"
