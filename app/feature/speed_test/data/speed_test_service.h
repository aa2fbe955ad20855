#pragma once

#include <QString>
#include <QUrl>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/feature/speed_test/data/speed_test_network.h"
#include "app/feature/speed_test/data/system_facts.h"
#include "app/feature/speed_test/model/network_diagnostics.h"
#include "app/feature/speed_test/model/speed_test_models.h"
#include "app/feature/speed_test/model/system_info.h"
#include "base/async/stream.h"
#include "base/di/container.h"
#include "base/preferences/preference_store.h"
#include "base/time/clock.h"

namespace tavrel {
struct BuildSettings;
}

namespace tavrel::speed_test {

/// The addresses a run measures against, from the build settings' tool endpoints.
struct SpeedTestEndpoints {
    QString download; ///< "speedTestDownload": fetched by the comprehensive and gaming runs
    QString website; ///< "speedTestWebsite"
    QString video; ///< "speedTestVideo", ends in "/test.mp4"
    QString file; ///< "speedTestFile", ends in "/testfile.zip"
    QString gaming; ///< "speedTestGaming": its host and port are the gaming test address
    QString upload; ///< "speedTestUpload": takes the upload's POST bodies
    bool operator==(const SpeedTestEndpoints&) const = default;

    static SpeedTestEndpoints from(const BuildSettings& settings);

    /// The address a result names: none for comprehensive, "host:port" for gaming.
    std::optional<QString> testUrl(SpeedTestType type) const;
    /// The address the download phase fetches.
    QUrl downloadUrl(SpeedTestType type) const;
    /// Where the latency probes connect.
    std::optional<ProbeTarget> pingTarget(SpeedTestType type) const;
};

/// The figures of a run's phases and their timing.
struct SpeedTestTiming {
    int pingProbes = 10;
    Millis pingGap{250};
    Millis probeTimeout{1000};
    Millis sampleWindow{200};
    int samplesPerPhase = 20;
    int diagnosticsProbes = 100;
    Millis diagnosticsSpan{3000};
};

/// The progress calls of a run: progress from 0 to 1 and "ping", "download" or "upload".
using SpeedTestProgress = std::function<void(double progress, const QString& phase)>;
/// Asked after every wait; a run that is told to stop ends at once with kStoppedMessage.
using SpeedTestStopped = std::function<bool()>;

/// The speed test, its stored records, the diagnostics and the system facts, for the four
/// pages. Everything measured is measured: TCP connects for latency, streamed HTTP for speeds.
class SpeedTestService : public std::enable_shared_from_this<SpeedTestService> {
public:
    SpeedTestService(std::shared_ptr<PreferenceStore> store, std::shared_ptr<SpeedTestNetwork> network,
                     std::shared_ptr<SystemFactsSource> facts, SpeedTestEndpoints endpoints, Clock& clock,
                     SpeedTestTiming timing = {});

    /// Every sample of every run, to whoever listens while it is taken.
    std::shared_ptr<engine::Stream<SpeedDataPoint>> speedStream() const { return m_samples; }

    /// Runs the test of `type` (46 progress calls when it completes), stores the result and
    /// gives it; a failure gives the reason and stores nothing.
    QCoro::Task<std::expected<SpeedTestResult, QString>> startSpeedTest(SpeedTestType type, SpeedTestProgress progress,
                                                                        SpeedTestStopped stopped = {});
    /// The stored runs, newest first. A stored text that cannot be read is moved aside and the
    /// list starts empty; the failure is a store that cannot keep it aside.
    std::expected<std::vector<SpeedTestResult>, QString> getTestRecords();
    /// Removes every stored run; false when the store could not.
    bool clearRecords();
    /// `testCount` TCP connects to `address` ("host" or "host:port", port 53 by default).
    QCoro::Task<std::expected<NetworkDiagnostics, QString>> runDiagnostics(QString address, QString name);
    /// This machine's facts.
    SystemInfo getSystemInfo() const;

    const SpeedTestEndpoints& endpoints() const { return m_endpoints; }

    static constexpr auto kStoppedMessage = "测速已停止";

private:
    struct PhaseOutcome {
        double rate = 0; ///< Mbps sustained after the first window (that window's own with one window)
        std::optional<QString> error;
    };
    QCoro::Task<PhaseOutcome> measurePhase(TransferDirection direction, QUrl url, double base,
                                           SpeedTestProgress progress, SpeedTestStopped stopped);
    QCoro::Task<std::optional<double>> probe(QHostAddress address, quint16 port);
    std::expected<void, QString> store(const SpeedTestResult& result);

    std::shared_ptr<PreferenceStore> m_store;
    std::shared_ptr<SpeedTestNetwork> m_network;
    std::shared_ptr<SystemFactsSource> m_facts;
    SpeedTestEndpoints m_endpoints;
    Clock* m_clock;
    SpeedTestTiming m_timing;
    std::shared_ptr<engine::StreamController<SpeedDataPoint>> m_samples =
        engine::StreamController<SpeedDataPoint>::broadcast();
};

/// How the service reaches the network; tests override it with a fake.
extern const di::Provider<std::shared_ptr<SpeedTestNetwork>> speedTestNetworkProvider;
/// Where the system facts come from; tests override it with a fake.
extern const di::Provider<std::shared_ptr<SystemFactsSource>> systemFactsSourceProvider;
/// The one service of the process, kept for its life (needs the opened preference store).
extern const di::Provider<std::shared_ptr<SpeedTestService>> speedTestServiceProvider;

} // namespace tavrel::speed_test
