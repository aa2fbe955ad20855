// The speed test's download throughput against the stand-in's tools host on loopback, beside
// curl fetching the same endpoint over the same TLS in the same run. The client's figure is the
// mean of its 20 download windows of one run; curl's its average over 4 s of the same file.
// Rounds alternate between the two; medians are printed with their ratio. Run:
// build/<dir>/bench/speed_test_bench [rounds]
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <qcoro/qcorotask.h>

#include "app/core/api/http_transport.h"
#include "app/feature/speed_test/data/speed_test_service.h"
#include "tests/fixtures/backend_fixture.h"

using namespace tavrel;
using namespace tavrel::speed_test;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

/// Megabits per second curl reached on `url` in 4 s; 0 when it could not run.
double curlMbps(const QString& url, const QString& caFile)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {"-s", "-o", "/dev/null", "--cacert", caFile, "--max-time", "4", "-w", "%{speed_download}", url});
    if (!curl.waitForFinished(15000)) return 0;
    return curl.readAllStandardOutput().trimmed().toDouble() * 8 / 1e6;
}

using RunResult = std::expected<SpeedTestResult, QString>;

/// One run on an event loop that waits for its events, as the program's does. (The tests' await
/// polls the loop every 10 ms, which let the socket's data pile up between rounds: the figure
/// was the poll's, not the reader's.)
RunResult runOnce(SpeedTestService& service)
{
    QEventLoop loop;
    std::optional<RunResult> result;
    const auto run = [&]() -> QCoro::Task<> {
        const SpeedTestProgress progress = [](double, const QString&) {};
        result = co_await service.startSpeedTest(SpeedTestType::comprehensive, progress);
        loop.quit();
    };
    QCoro::Task<> running = run();
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (!result) loop.exec();
    if (!result) {
        // Still running: its frame refers to this one, so nothing may return past it.
        std::fprintf(stderr, "the run did not end in 60 s\n");
        std::exit(1);
    }
    return *result;
}

/// The mean of one run's download windows, in Mbps.
double clientMbps(SpeedTestService& service)
{
    std::vector<double> down;
    auto sub = service.speedStream()->listen([&](const engine::Stream<SpeedDataPoint>::Event& e) {
        if (e && e->downloadSpeed > 0) down.push_back(e->downloadSpeed);
    });
    const RunResult result = runOnce(service);
    if (!result) {
        std::fprintf(stderr, "run failed: %s\n", qPrintable(result.error()));
        return 0;
    }
    double sum = 0;
    for (double v : down) sum += v;
    // BENCH_WINDOWS=1: each window's figure, to see a run's ramp and plateau.
    if (qEnvironmentVariableIsSet("BENCH_WINDOWS")) {
        for (double v : down) std::fprintf(stderr, "%.0f ", v);
        std::fprintf(stderr, "\n");
    }
    return down.empty() ? 0 : sum / double(down.size());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    test::BackendFixture backend;
    if (!backend.start()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    const BuildSettings settings = backend.settings();
    const SpeedTestEndpoints endpoints = SpeedTestEndpoints::from(settings);
    auto service = std::make_shared<SpeedTestService>(
        std::make_shared<MemoryPreferenceStore>(),
        std::make_shared<QtSpeedTestNetwork>(api::verifiedTlsConfiguration(settings.extraCaFile)),
        std::make_shared<LocalSystemFactsSource>(), endpoints, Clock::system());

    std::vector<double> client, curl;
    for (int i = 0; i < rounds; ++i) {
        client.push_back(clientMbps(*service));
        curl.push_back(curlMbps(endpoints.download, backend.caFile()));
    }
    const double c = median(client), k = median(curl);
    std::printf("speed test download, loopback stand-in: client %.0f Mbps, curl %.0f Mbps, ratio %.2f (median of %d "
                "rounds)\n",
                c, k, k > 0 ? c / k : 0.0, rounds);
    return 0;
}
