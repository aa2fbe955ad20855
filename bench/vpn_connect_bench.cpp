// Two figures of the VPN connection: building the run-time configuration for 1000 nodes, and
// the time from connect() to the connected state against the stand-ins (service, engine
// library, helper) with the helper already running. Run: build/<dir>/bench/vpn_connect_bench
// (as root, like the end-to-end test, so the helper starts without a prompt).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "app/core/api/domain_check_notifier.h"
#include "app/core/identity/app_info.h"
#include "base/platform/data_protection.h"
#include "app/core/preferences/auth_service.h"
#include "app/core/vpn/desktop_tun_platform_adapter.h"
#include "app/core/vpn/singbox_desktop_tun_runtime.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/core/vpn/vpn_runtime_config.h"
#include "host/desktop_tun_channel.h"
#include "host/posix/posix_tunnel_helper_platform.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/vpn/vpn_test_support.h"

using namespace tavrel;
using namespace tavrel::vpn;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void buildFigure()
{
    std::vector<NodePair> pairs;
    const char* kinds[] = {"shadowsocks", "vmess", "trojan", "vless"};
    for (int i = 1; i <= 1000; ++i) {
        node::NodeDetail n =
            test::sampleNode(i, QString::fromLatin1(kinds[i % 4]), QStringLiteral("n%1.example.com").arg(i));
        n.sni = i % 2 ? QStringLiteral("sni.example.com") : QString();
        pairs.push_back(NodePair{node::ConnectionConfig{n.cipher, n.wgKey, n.host, n.connPort, 0}, n});
    }
    std::vector<double> ms;
    size_t bytes = 0;
    for (int round = 0; round < 30; ++round) {
        QElapsedTimer t;
        t.start();
        const auto doc = buildRuntimeDocument(pairs, "auto", WindowsDnsSettings(), "Ab12Cd34Ef56Gh78");
        bytes = doc.dump().size();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("build configuration, 1000 nodes: median %.2f ms (min %.2f ms, %zu bytes, 30 rounds)\n", median(ms),
                *std::min_element(ms.begin(), ms.end()), bytes);
}

int connectFigure()
{
    if (::geteuid() != 0) {
        std::printf("connect figure skipped: the helper starts directly only as root\n");
        return 0;
    }
    test::BackendFixture backend;
    if (!backend.start()) return 1;
    QTemporaryDir dir;
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 helperPort = probe.serverPort();
    probe.close();
    qputenv("TAVREL_HELPER_PORT", QByteArray::number(helperPort));
    host::PosixTunnelHelperPlatform platform{TAVREL_BIN_DIR};
    vespral::BinaryMessenger messenger;
    host::DesktopTunChannel channel(&messenger, platform, helperPort);

    auto store = std::make_shared<MemoryPreferenceStore>();
    di::Container c(std::vector<di::Override>{
        environmentProvider.overrideWithValue(Environment::prod),
        appKeyFromBuildSettings(),
        buildSettingsProvider.overrideWithValue(backend.settings()),
        api::desktopTransportFactoryProvider.overrideWithValue(backend.transports(Clock::system())),
        preferenceStorageProvider.overrideWithValue(store),
        platform::dataProtectionProvider.overrideWithValue(
            std::make_shared<platform::KeyFileDataProtection>([] { return QString(); })),
        test::engineFoldersAt(dir.path()),
        engine::singboxLibraryPathProvider.overrideWithValue(QStringLiteral(LIBCORE_PATH)),
        engine::profileRepositoryProvider.overrideWithValue(std::make_shared<test::NoProfiles>()),
        engine::connectionPlatformSourceProvider.overrideWithValue(std::make_shared<test::ElevatedPlatform>()),
        vpnDesktopTunServiceProvider.overrideWith([&](di::Ref& ref) {
            auto environment = DesktopTunAdapterEnvironment::system();
            environment.executableDirectory = TAVREL_BIN_DIR;
            environment.invokeChannel = desktopTunChannelOn(&messenger);
            const auto adapter = std::make_shared<DesktopTunPlatformAdapter>(
                engine::requireDirectories(ref).workingDir, DesktopTunPlatform::linuxDesktop, environment);
            return std::make_shared<DesktopTunService>(
                DesktopTunPlatform::linuxDesktop,
                std::make_shared<SingboxDesktopTunRuntime>(ref.read(engine::singboxServiceProvider)),
                adapter->operations(), Clock::system(), helperPort);
        }),
    });
    test::await(c.future(sharedPreferencesProvider));
    test::await(c.future(engine::sharedPreferencesProvider));
    test::await(c.future(appInfoProvider));
    test::await(c.future(engine::appDirectoriesProvider));
    test::await(c.read(engine::singboxServiceProvider)->init());
    test::await(c.notifier(AuthService::accessToken)->update(backend.issueToken(7)));
    test::await(c.notifier(AuthService::userId)->update(QStringLiteral("7")));
    test::await(c.future(api::domainCheckNotifierProvider), 15000);
    test::await(c.read(vpnPersistenceServiceProvider)->saveSelectedServer("香港", "HK", "hk-100"));
    c.invalidate(vpnPersistenceServiceProvider);
    const auto vpn = c.notifier(vpnConnectionNotifierProvider);
    const auto connected = [&] { return c.read(vpnConnectionNotifierProvider).is<VpnConnectionState::Connected>(); };
    const auto disconnected = [&] {
        return c.read(vpnConnectionNotifierProvider).is<VpnConnectionState::Disconnected>();
    };

    std::vector<double> ms;
    for (int round = 0; round < 6; ++round) {
        QElapsedTimer t;
        t.start();
        test::await(vpn->connect(), 30000);
        if (!QTest::qWaitFor(connected, 15000)) {
            std::printf("round %d did not connect: %s\n", round,
                        qPrintable(c.read(vpnConnectionNotifierProvider).toString()));
            return 1;
        }
        // The first round starts the helper; the figure is for a running helper.
        if (round > 0) ms.push_back(t.nsecsElapsed() / 1e6);
        test::await(vpn->disconnect(), 15000);
        QTest::qWaitFor(disconnected, 10000);
    }
    std::printf("connect -> connected, helper running: median %.1f ms (min %.1f ms, max %.1f ms, %zu rounds)\n",
                median(ms), *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                ms.size());
    test::await(vpn->shutdownDesktopTun(), 15000);
    const auto pid = platform.findTcpListenerProcess(helperPort);
    if (pid != 0 && pid != host::kUnknownListenerProcess) ::kill(pid_t(pid), SIGTERM);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    buildFigure();
    return connectFigure();
}
