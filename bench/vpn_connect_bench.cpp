// Figures of the VPN connection: building the run-time configuration for 1000 nodes; the time
// from connect() to the connected state against the stand-ins (service, engine library,
// helper) with the helper already running, with the log lines of the median round on a time
// line (where the time goes: API calls, configuration, helper probe, engine start); and the
// wake-ups of this process and of the helper over an idle stretch, connected and not
// (BENCH_IDLE_SECONDS, 60 by default, 0 to skip), then connected with the usage statistics
// recorded as the program records them, each beside the share that the program's own periodic
// work accounts for. Run: build/<dir>/bench/vpn_connect_bench (as root, like the end-to-end
// test, so the helper starts without a prompt).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "app/core/api/domain_check_notifier.h"
#include "event_wait.h"
#include "thread_switches.h"
#include "app/core/identity/app_info.h"
#include "base/logging/logger.h"
#include "base/platform/data_protection.h"
#include "base/platform/preference_storage.h"
#include "app/core/session/auth_service.h"
#include "app/core/statistics/connection_statistics_service.h"
#include "app/core/vpn/desktop_tun_platform_adapter.h"
#include "app/core/vpn/singbox_desktop_tun_runtime.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/core/vpn/vpn_runtime_config.h"
#include "host/desktop_tun_channel.h"
#include "host/posix/posix_tunnel_helper_platform.h"
#include "tests/fixtures/backend_fixture.h"
#include "tests/support/fake_folders.h"
#include "tests/vpn/vpn_test_support.h"

using namespace tavrel;
using namespace tavrel::vpn;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The log lines (the application's and the connection's console lines) of one round, each
// with the milliseconds since the round began.
struct TimeLine {
    QElapsedTimer clock;
    bool recording = false;
    std::vector<std::pair<double, QString>> marks;
    void mark(const QString& line)
    {
        if (recording) marks.emplace_back(clock.nsecsElapsed() / 1e6, line.left(110));
    }
};
TimeLine g_timeLine;

class TimeLinePrinter final : public logging::LogPrinter {
public:
    void onLog(const logging::LogRecord& record) override { g_timeLine.mark(QString::fromStdString(record.message)); }
};

// Wake-ups of this process and of `helper` while the event loop idles for `seconds`.
// This process's context switches, those of threads that have ended included (a sum over the
// live threads loses theirs, and went negative when a worker ended during the idle stretch).
long ownContextSwitches()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// The wake-ups that the program's periodic work accounts for over `seconds`. The connection
// itself runs nothing periodic, connected or not, and neither does the helper between requests.
// Recording the usage takes a sample every 2 s and follows the engine's statistics, which the
// engine library reports each second from a thread of its own: a wake-up there, and one on the
// event loop that receives the report.
long expectedWakeups(bool recordingUsage, int seconds)
{
    if (!recordingUsage) return 0;
    const long samples = seconds * 1000L / statistics::ConnectionStatisticsService::kSampleInterval.count();
    const long engineReports = seconds;
    return samples + 2 * engineReports;
}

// `baseline`: the figure over 60 s before the idle work was cut, or null where none was taken.
void printIdleWakeups(const char* state, long expected, const char* baseline, int seconds, pid_t helper)
{
    const long ownBefore = ownContextSwitches();
    const auto threadsBefore = bench::switchesByThread(::getpid());
    const auto helperSwitches = [helper] { return helper > 0 ? bench::total(bench::switchesByThread(helper)) : 0L; };
    const long helperBefore = helperSwitches();
    // An event loop that sleeps until something is due (QTest::qWait would wake every 10 ms).
    QEventLoop idle;
    QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
    idle.exec();
    std::printf("idle wake-ups over %d s, %s: client %ld, helper %ld (periodic work accounts for client %ld,"
                " helper 0; baseline over 60 s: %s)\n",
                seconds, state, ownContextSwitches() - ownBefore, helperSwitches() - helperBefore, expected,
                baseline ? baseline : "none taken");
    // By thread, for the ones alive at both ends: where the wake-ups come from.
    for (const auto& [name, count] : bench::switchesByThread(::getpid())) {
        const auto before = threadsBefore.find(name);
        const long delta = count - (before == threadsBefore.end() ? 0 : before->second);
        if (delta > 0) std::printf("  client thread %-16s %ld\n", name.c_str(), delta);
    }
}

// BENCH_OLD_HARNESS=1 measures as the first version of this benchmark did, only to compare with
// figures taken that way: it waited with QTest::qWaitFor, whose 10 ms sleeps between passes of
// the event loop inflated the connect figure, and kept the preferences in memory, so the
// program's own preference writes (each a whole file written and synced) went unmeasured.
bool oldHarness()
{
    static const bool old = qEnvironmentVariableIntValue("BENCH_OLD_HARNESS") == 1;
    return old;
}

// The program's own preference file, counting the writes (each rewrites and syncs the file).
class CountingStore final : public PreferenceStore {
public:
    explicit CountingStore(std::shared_ptr<PreferenceStore> inner) : m_inner(std::move(inner)) { }
    std::optional<QVariant> get(const QString& key) const override { return m_inner->get(key); }
    bool set(const QString& key, const QVariant& value) override { return ++writes, m_inner->set(key, value); }
    bool remove(const QString& key) override { return ++writes, m_inner->remove(key); }
    bool clear() override { return ++writes, m_inner->clear(); }
    QStringList keys() const override { return m_inner->keys(); }
    QCoro::Task<> open() override { return m_inner->open(); }
    QCoro::Task<bool> setAsideUnreadable() override { return m_inner->setAsideUnreadable(); }
    QString folder() const override { return m_inner->folder(); }
    int writes = 0;

private:
    std::shared_ptr<PreferenceStore> m_inner;
};

bool waitFor(const std::function<bool()>& predicate, int timeoutMs,
             std::chrono::steady_clock::time_point* metAt = nullptr)
{
    if (!oldHarness()) return bench::waitUntil(predicate, timeoutMs, metAt);
    const bool met = QTest::qWaitFor(predicate, timeoutMs);
    if (metAt) *metAt = std::chrono::steady_clock::now();
    return met;
}

// Runs `task` to its end; gives the moment its end was seen.
std::chrono::steady_clock::time_point runToEnd(QCoro::Task<> task, int timeoutMs)
{
    if (oldHarness()) {
        test::await(std::move(task), timeoutMs);
        return std::chrono::steady_clock::now();
    }
    return bench::await(std::move(task), timeoutMs);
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
        bytes = size_t(runtimeDocumentText(pairs, "auto", WindowsDnsSettings(), "Ab12Cd34Ef56Gh78").size());
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("build configuration, 1000 nodes: median %.2f ms (min %.2f ms, %zu bytes, 30 rounds)"
                " (target at most 2 ms, baseline median 10.2 ms, min 5.7 ms)\n",
                median(ms), *std::min_element(ms.begin(), ms.end()), bytes);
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

    std::shared_ptr<PreferenceStore> inner = std::make_shared<MemoryPreferenceStore>();
    if (!oldHarness())
        inner = std::make_shared<platform::FilePreferenceStore>(
            std::make_shared<test::FakeApplicationFolders>(dir.filePath(QStringLiteral("support"))));
    const auto store = std::make_shared<CountingStore>(inner);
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

    logging::LogRoot::instance().setPrinter(std::make_shared<TimeLinePrinter>(), {});
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) { g_timeLine.mark(line); });
    std::vector<double> ms;
    std::vector<std::vector<std::pair<double, QString>>> timeLines;
    std::vector<int> writes;
    // Eleven timed rounds: the machine is shared, and the median of more rounds moves less.
    for (int round = 0; round < 12; ++round) {
        const int writesBefore = store->writes;
        g_timeLine.marks.clear();
        g_timeLine.clock.start();
        g_timeLine.recording = true;
        // Until connect() has returned and the state is connected, whichever comes last.
        const auto start = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point connectedAt;
        const auto returnedAt = runToEnd(vpn->connect(), 30000);
        if (!waitFor(connected, 15000, &connectedAt)) {
            std::printf("round %d did not connect: %s\n", round,
                        qPrintable(c.read(vpnConnectionNotifierProvider).toString()));
            return 1;
        }
        // The first round starts the helper; the figure is for a running helper.
        if (round > 0) {
            ms.push_back(std::chrono::duration<double, std::milli>(std::max(returnedAt, connectedAt) - start).count());
            writes.push_back(store->writes - writesBefore);
            g_timeLine.mark(QStringLiteral("connected"));
            timeLines.push_back(g_timeLine.marks);
        }
        g_timeLine.recording = false;
        runToEnd(vpn->disconnect(), 15000);
        if (!waitFor(disconnected, 10000)) std::fprintf(stderr, "round %d: still not disconnected\n", round);
    }
    std::printf("connect -> connected, helper running: median %.1f ms (min %.1f ms, max %.1f ms, %zu rounds)"
                " (target at most 40 ms, baseline median 74 ms)\n",
                median(ms), *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                ms.size());
    // The median round's time line: each line's time since connect(), and since the line before.
    const double middle = median(ms);
    const size_t at = size_t(std::find(ms.begin(), ms.end(), middle) - ms.begin());
    std::printf("connect figure: preference writes asked for in the median round: %d (%s)\n", writes[at],
                oldHarness() ? "kept in memory" : "each that changes a value rewrites and syncs the file");
    double previous = 0;
    for (const auto& [when, line] : timeLines[at]) {
        std::printf("connect figure: %7.1f ms (+%5.1f) %s\n", when, when - previous, qPrintable(line));
        previous = when;
    }
    qInstallMessageHandler(nullptr);

    const auto pid = platform.findTcpListenerProcess(helperPort);
    const pid_t helper = pid != 0 && pid != host::kUnknownListenerProcess ? pid_t(pid) : 0;
    if (const int idle =
            qEnvironmentVariableIsSet("BENCH_IDLE_SECONDS") ? qEnvironmentVariableIntValue("BENCH_IDLE_SECONDS") : 60;
        idle > 0) {
        printIdleWakeups("disconnected", 0, "client 5, helper 300", idle, helper);
        runToEnd(vpn->connect(), 30000);
        if (waitFor(connected, 15000)) {
            printIdleWakeups("connected", 0, "client 715, helper 300", idle, helper);
            // The program starts the usage recorder at start-up; from here on it follows this
            // connection as it does there.
            c.read(statistics::connectionStatisticsRecorderProvider);
            printIdleWakeups("connected, usage recorded", expectedWakeups(true, idle), nullptr, idle, helper);
        }
        runToEnd(vpn->disconnect(), 15000);
        if (!waitFor(disconnected, 10000)) std::fprintf(stderr, "still not disconnected after the idle figures\n");
    }
    test::await(vpn->shutdownDesktopTun(), 15000);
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
