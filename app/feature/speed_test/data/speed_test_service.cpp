#include "speed_test_service.h"

#include <cmath>

#include "app/core/api/http_transport.h"
#include "app/core/settings/build_settings.h"
#include "base/logging/logger.h"
#include "app/feature/speed_test/data/throughput_sampler.h"
#include "base/time/container_clock.h"

namespace tavrel::speed_test {

namespace {

const QString kPing = QStringLiteral("ping");
const QString kDownload = QStringLiteral("download");
const QString kUpload = QStringLiteral("upload");

std::optional<ProbeTarget> targetOfUrl(const QString& address)
{
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const int fallback = url.scheme() == u"http" ? 80 : 443;
    return ProbeTarget{url.host(), quint16(url.port(fallback))};
}

QString hostPort(const ProbeTarget& t)
{
    return t.host.contains(u':') ? QStringLiteral("[%1]:%2").arg(t.host).arg(t.port)
                                 : QStringLiteral("%1:%2").arg(t.host).arg(t.port);
}

logging::Logger& speedLog()
{
    return logging::Logger::named("speed_test");
}

} // namespace

SpeedTestEndpoints SpeedTestEndpoints::from(const BuildSettings& settings)
{
    return {settings.toolEndpoint(QStringLiteral("speedTestDownload")),
            settings.toolEndpoint(QStringLiteral("speedTestWebsite")),
            settings.toolEndpoint(QStringLiteral("speedTestVideo")),
            settings.toolEndpoint(QStringLiteral("speedTestFile")),
            settings.toolEndpoint(QStringLiteral("speedTestGaming")),
            settings.toolEndpoint(QStringLiteral("speedTestUpload"))};
}

std::optional<QString> SpeedTestEndpoints::testUrl(SpeedTestType type) const
{
    switch (type) {
    case SpeedTestType::comprehensive: return std::nullopt;
    case SpeedTestType::website: return website;
    case SpeedTestType::video: return video;
    case SpeedTestType::download: return file;
    case SpeedTestType::gaming: {
        // A game server is a host and port, no web address.
        const QUrl url(gaming);
        if (url.host().isEmpty()) return gaming;
        return hostPort(ProbeTarget{url.host(), quint16(url.port(9999))});
    }
    }
    return std::nullopt;
}

QUrl SpeedTestEndpoints::downloadUrl(SpeedTestType type) const
{
    switch (type) {
    case SpeedTestType::website: return QUrl(website);
    case SpeedTestType::video: return QUrl(video);
    case SpeedTestType::download: return QUrl(file);
    case SpeedTestType::comprehensive:
    case SpeedTestType::gaming: return QUrl(download);
    }
    return QUrl(download);
}

std::optional<ProbeTarget> SpeedTestEndpoints::pingTarget(SpeedTestType type) const
{
    if (type == SpeedTestType::gaming) {
        const QUrl url(gaming);
        if (url.host().isEmpty()) return std::nullopt;
        return ProbeTarget{url.host(), quint16(url.port(9999))};
    }
    return targetOfUrl(downloadUrl(type).toString());
}

SpeedTestService::SpeedTestService(std::shared_ptr<PreferenceStore> store, std::shared_ptr<SpeedTestNetwork> network,
                                   std::shared_ptr<SystemFactsSource> facts, SpeedTestEndpoints endpoints, Clock& clock,
                                   SpeedTestTiming timing)
    : m_store(std::move(store)), m_network(std::move(network)), m_facts(std::move(facts)),
      m_endpoints(std::move(endpoints)), m_clock(&clock), m_timing(timing)
{ }

QCoro::Task<std::optional<double>> SpeedTestService::probe(QHostAddress address, quint16 port)
{
    auto self = shared_from_this();
    co_return co_await m_network->connectOnce(address, port, m_timing.probeTimeout);
}

QCoro::Task<SpeedTestService::PhaseOutcome> SpeedTestService::measurePhase(TransferDirection direction, QUrl url,
                                                                           double base, SpeedTestProgress progress,
                                                                           SpeedTestStopped stopped)
{
    auto self = shared_from_this();
    const bool down = direction == TransferDirection::download;
    const QString phase = down ? kDownload : kUpload;
    PhaseOutcome out;
    if (!url.isValid() || url.host().isEmpty()) {
        out.error = down ? QStringLiteral("未配置下载测速地址") : QStringLiteral("未配置上传测速地址");
        co_return out;
    }
    ThroughputSampler sampler(*m_clock);
    std::optional<QString> failure;
    auto onBytes = [&sampler](qint64 n) { sampler.add(n); };
    auto onError = [&failure](const QString& reason) {
        if (!failure) failure = reason;
    };
    auto transfer = m_network->start(direction, url, onBytes, onError);
    // The phase's figure is what it sustains: every byte after its first window over the time
    // since that window ended. The first window holds the connection's start and whatever the
    // buffers gave at once, and no single short window stands for the phase. Each sample is
    // that figure so far, so the chart ends on the figure the result reports.
    qint64 steadyFromMs = 0;
    qint64 steadyFromBytes = 0;
    for (int i = 0; i < m_timing.samplesPerPhase; ++i) {
        co_await m_clock->sleep(m_timing.sampleWindow);
        if (stopped && stopped()) {
            out.error = QString::fromUtf8(kStoppedMessage);
            co_return out;
        }
        if (failure) {
            out.error = (down ? QStringLiteral("下载失败: ") : QStringLiteral("上传失败: ")) + *failure;
            co_return out;
        }
        const double window = sampler.take();
        const qint64 now = m_clock->monotonicMs();
        double v = window;
        if (i == 0) {
            steadyFromMs = now;
            steadyFromBytes = sampler.total();
        } else {
            v = megabitsPerSecond(sampler.total() - steadyFromBytes, now - steadyFromMs);
        }
        out.rate = v;
        SpeedDataPoint point;
        point.timestamp = QDateTime::fromMSecsSinceEpoch(m_clock->epochMs());
        point.downloadSpeed = down ? v : 0;
        point.uploadSpeed = down ? 0 : v;
        m_samples->addValue(point);
        const double f = double(i) / double(m_timing.samplesPerPhase);
        progress(base + 0.4 * f, phase);
    }
    transfer.reset();
    if (sampler.total() == 0)
        out.error = down ? QStringLiteral("下载失败: 没有收到数据") : QStringLiteral("上传失败: 没有发出数据");
    co_return out;
}

QCoro::Task<std::expected<SpeedTestResult, QString>>
SpeedTestService::startSpeedTest(SpeedTestType type, SpeedTestProgress progress, SpeedTestStopped stopped)
{
    auto self = shared_from_this();
    const Stopwatch watch(*m_clock);
    const QString stopText = QString::fromUtf8(kStoppedMessage);
    const std::optional<ProbeTarget> target = m_endpoints.pingTarget(type);
    if (!target) co_return std::unexpected(QStringLiteral("未配置测速服务器"));
    progress(0.0, kPing);

    const auto resolved = co_await m_network->resolve(target->host);
    if (stopped && stopped()) co_return std::unexpected(stopText);
    if (!resolved)
        co_return std::unexpected(QStringLiteral("无法解析测速服务器 %1: %2").arg(target->host, resolved.error()));
    std::vector<std::optional<double>> roundTrips;
    for (int i = 0; i < m_timing.pingProbes; ++i) {
        const qint64 started = m_clock->monotonicMs();
        roundTrips.push_back(co_await probe(*resolved, target->port));
        if (stopped && stopped()) co_return std::unexpected(stopText);
        // Three probes in a row that nothing answered: the server is not there.
        if (i == 2 && probeStats(roundTrips).connected == 0) break;
        const qint64 left = m_timing.pingGap.count() - (m_clock->monotonicMs() - started);
        if (left > 0) co_await m_clock->sleep(Millis(left));
        if (stopped && stopped()) co_return std::unexpected(stopText);
    }
    const ProbeStats latency = probeStats(roundTrips);
    if (latency.connected == 0) {
        speedLog().warning(QStringLiteral("speed test: %1 unreachable").arg(hostPort(*target)));
        co_return std::unexpected(QStringLiteral("无法连接测速服务器 %1").arg(hostPort(*target)));
    }
    progress(0.2, kPing);
    progress(0.2, kDownload);

    const PhaseOutcome down =
        co_await measurePhase(TransferDirection::download, m_endpoints.downloadUrl(type), 0.2, progress, stopped);
    if (down.error) co_return std::unexpected(*down.error);
    progress(0.6, kDownload);
    progress(0.6, kUpload);
    const PhaseOutcome up =
        co_await measurePhase(TransferDirection::upload, QUrl(m_endpoints.upload), 0.6, progress, stopped);
    if (up.error) co_return std::unexpected(*up.error);
    progress(1.0, kUpload);

    SpeedTestResult result;
    result.id = QString::number(m_clock->epochMs());
    result.timestamp = QDateTime::fromMSecsSinceEpoch(m_clock->epochMs());
    result.type = type;
    result.downloadSpeed = down.rate;
    result.uploadSpeed = up.rate;
    result.ping = latency.ping;
    result.jitter = latency.jitter;
    result.packetLoss = latency.packetLoss;
    result.serverName = serverName(type);
    result.serverLocation = target->host;
    result.testUrl = m_endpoints.testUrl(type);
    result.duration = int(std::lround(double(watch.elapsedMs()) / 1000.0));
    if (auto stored = store(result); !stored) co_return std::unexpected(stored.error());
    co_return result;
}

std::expected<std::vector<SpeedTestResult>, QString> SpeedTestService::getTestRecords()
{
    const std::optional<QVariant> value = m_store->get(QString::fromUtf8(kSpeedTestRecordsKey));
    if (!value) return std::vector<SpeedTestResult>{};
    const QString text = value->toString();
    if (value->typeId() == QMetaType::QString && text.isEmpty()) return std::vector<SpeedTestResult>{};
    if (value->typeId() == QMetaType::QString) {
        auto decoded = decodeSpeedTestRecords(text.toStdString());
        if (decoded) return decoded;
        speedLog().warning(QStringLiteral("speed test records unreadable, kept aside: ") + decoded.error());
    }
    // Kept aside rather than overwritten by the next run's list.
    if (!m_store->set(QString::fromUtf8(kSpeedTestRecordsAsideKey), *value))
        return std::unexpected(QStringLiteral("无法保留无法读取的测速记录"));
    m_store->remove(QString::fromUtf8(kSpeedTestRecordsKey));
    return std::vector<SpeedTestResult>{};
}

std::expected<void, QString> SpeedTestService::store(const SpeedTestResult& result)
{
    auto records = getTestRecords();
    if (!records) return std::unexpected(records.error());
    const auto list = withNewRecord(std::move(*records), result);
    if (!m_store->set(QString::fromUtf8(kSpeedTestRecordsKey), encodeSpeedTestRecords(list)))
        return std::unexpected(QStringLiteral("无法保存测速记录"));
    return {};
}

bool SpeedTestService::clearRecords()
{
    return m_store->remove(QString::fromUtf8(kSpeedTestRecordsKey));
}

QCoro::Task<std::expected<NetworkDiagnostics, QString>> SpeedTestService::runDiagnostics(QString address, QString name)
{
    auto self = shared_from_this();
    const std::optional<ProbeTarget> target = parseProbeTarget(address);
    if (!target) co_return std::unexpected(QStringLiteral("地址无效: ") + address);
    const auto resolved = co_await m_network->resolve(target->host);
    if (!resolved) co_return std::unexpected(QStringLiteral("无法解析 %1: %2").arg(target->host, resolved.error()));
    const int count = std::max(1, m_timing.diagnosticsProbes);
    const Millis gap(m_timing.diagnosticsSpan.count() / count);
    // Spread over the span; each probe runs while the next ones start.
    std::vector<QCoro::Task<std::optional<double>>> probes;
    probes.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        probes.push_back(probe(*resolved, target->port));
        if (i + 1 < count) co_await m_clock->sleep(gap);
    }
    std::vector<std::optional<double>> roundTrips;
    for (auto& p : probes) roundTrips.push_back(co_await p);
    const ProbeStats stats = probeStats(roundTrips);
    NetworkDiagnostics out;
    out.ping = stats.ping;
    out.jitter = stats.jitter;
    out.packetLoss = stats.packetLoss;
    out.testCount = count;
    out.timestamp = QDateTime::fromMSecsSinceEpoch(m_clock->epochMs());
    out.serverName = name;
    const QString ip = resolved->toString();
    out.serverIp = target->port == 53 ? ip : hostPort(ProbeTarget{ip, target->port});
    co_return out;
}

SystemInfo SpeedTestService::getSystemInfo() const
{
    return systemInfoFrom(m_facts->read());
}

const di::Provider<std::shared_ptr<SpeedTestNetwork>>
    speedTestNetworkProvider("speedTestNetworkProvider", [](di::Ref& ref) -> std::shared_ptr<SpeedTestNetwork> {
        return std::make_shared<QtSpeedTestNetwork>(
            api::verifiedTlsConfiguration(ref.watch(buildSettingsProvider).extraCaFile));
    });

const di::Provider<std::shared_ptr<SystemFactsSource>>
    systemFactsSourceProvider("systemFactsSourceProvider", [](di::Ref&) -> std::shared_ptr<SystemFactsSource> {
        return std::make_shared<LocalSystemFactsSource>();
    });

const di::Provider<std::shared_ptr<SpeedTestService>>
    speedTestServiceProvider("speedTestServiceProvider", [](di::Ref& ref) {
        return std::make_shared<SpeedTestService>(
            loadedStore(ref, sharedPreferencesProvider), ref.watch(speedTestNetworkProvider),
            ref.watch(systemFactsSourceProvider), SpeedTestEndpoints::from(ref.watch(buildSettingsProvider)),
            clockOf(&ref.container()));
    });

} // namespace tavrel::speed_test
