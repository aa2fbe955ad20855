#include "connection_statistics_service.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "base/logging/logger.h"
#include "engine/service/singbox_service.h"
#include "engine/status/singbox_status.h"
#include "base/async/latch.h"

namespace tavrel::statistics {

namespace {

constexpr double kBytesPerMb = 1024.0 * 1024.0;

double megabytes(qint64 bytes)
{
    return double(bytes) / kBytesPerMb;
}

// Bytes counted since the last sample: a total that went down means the engine started again
// and counts from zero.
qint64 counted(qint64 latest, qint64 already)
{
    return latest >= already ? latest - already : latest;
}

template <class T>
void keepNewest(std::vector<T>& list, std::size_t cap)
{
    if (list.size() > cap) list.erase(list.begin(), list.begin() + std::ptrdiff_t(list.size() - cap));
}

void log(const QString& line)
{
    logging::Logger::app().info(line);
}

} // namespace

ConnectionStatisticsService::ConnectionStatisticsService(Clock& clock, std::shared_ptr<PreferenceStore> store)
    : m_clock(clock), m_store(std::move(store))
{
    loadStored();
}

ConnectionStatisticsService::~ConnectionStatisticsService() = default;

template <class T>
std::vector<T>
ConnectionStatisticsService::loadList(const char* key,
                                      std::expected<std::vector<T>, std::string> (*decode)(std::string_view))
{
    if (!m_store) return {};
    const auto raw = m_store->get(QString::fromLatin1(key));
    if (!raw) return {};
    const std::string text = raw->toString().toStdString();
    auto list = decode(text);
    if (list) return std::move(*list);
    // Kept aside for a look later; the next recorded session starts the list afresh.
    m_store->set(QString::fromLatin1(key) + QStringLiteral(".corrupt"), raw->toString());
    logging::Logger::app().warning(QStringLiteral("statistics: stored ") + QString::fromLatin1(key)
                                   + QStringLiteral(" unreadable, kept aside: ")
                                   + QString::fromStdString(list.error()));
    return {};
}

void ConnectionStatisticsService::loadStored()
{
    m_sessions = loadList<ConnectionSession>(kSessionsKey, &decodeStoredSessions);
    m_samples = loadList<NetworkStats>(kSamplesKey, &decodeStoredSamples);
    m_days = loadList<DataUsageStats>(kDaysKey, &decodeStoredDays);
}

void ConnectionStatisticsService::startSession(SessionTarget target)
{
    if (m_open) endSession();
    OpenSession s;
    s.target = std::move(target);
    s.start = m_clock.now();
    s.lastSampleMonotonic = m_clock.monotonicMs();
    // The engine's totals count from its start, which is this session's start.
    m_latestUp = 0;
    m_latestDown = 0;
    m_open = std::move(s);
    log(QStringLiteral("📊 开始连接会话: ") + m_open->target.serverName + QStringLiteral(" (") + m_open->target.location
        + QStringLiteral(")"));
    scheduleTick();
}

void ConnectionStatisticsService::scheduleTick()
{
    QPointer<ConnectionStatisticsService> self(this);
    m_timer = m_clock.schedule(kSampleInterval, [self]() {
        if (!self || !self->m_open) return;
        self->takeSample(false);
        self->scheduleTick();
    });
}

void ConnectionStatisticsService::takeEngineStats(const engine::SingboxStats& stats)
{
    m_latestUp = std::max<qint64>(0, stats.uplinkTotal);
    m_latestDown = std::max<qint64>(0, stats.downlinkTotal);
}

void ConnectionStatisticsService::takeSample(bool final)
{
    OpenSession& s = *m_open;
    const qint64 up = counted(m_latestUp, s.countedUp);
    const qint64 down = counted(m_latestDown, s.countedDown);
    const qint64 nowMono = m_clock.monotonicMs();
    const qint64 elapsed = nowMono - s.lastSampleMonotonic;
    // The closing sample only carries bytes the periodic ones have not counted yet.
    if (final && up == 0 && down == 0) return;
    s.countedUp = m_latestUp;
    s.countedDown = m_latestDown;
    s.sessionUp += up;
    s.sessionDown += down;
    s.lastSampleMonotonic = nowMono;
    const double seconds = elapsed > 0 ? double(elapsed) / 1000.0 : 0.0;
    const auto mbps = [seconds](qint64 bytes) { return seconds > 0 ? double(bytes) * 8.0 / seconds / 1e6 : 0.0; };

    NetworkStats sample;
    sample.downloadSpeed = mbps(down);
    sample.uploadSpeed = mbps(up);
    sample.ping = m_ping.value_or(0);
    sample.dataUsage = megabytes(up + down);
    sample.timestamp = m_clock.now();
    sample.serverId = s.target.sessionKey.isEmpty() ? QStringLiteral("unknown") : s.target.sessionKey;
    m_samples.push_back(sample);
    keepNewest(m_samples, kMaxSamples);
    emit sampleTaken(sample);
}

void ConnectionStatisticsService::endSession()
{
    if (!m_open) return;
    m_timer.reset();
    takeSample(true);
    const OpenSession s = *m_open;
    m_open.reset();

    ConnectionSession session;
    session.endTime = m_clock.now();
    session.startTime = s.start;
    session.duration = std::chrono::duration_cast<std::chrono::microseconds>(session.endTime - session.startTime);
    session.id = QStringLiteral("session_") + QString::number(m_clock.epochMs());
    session.serverId = s.target.sessionKey;
    session.serverLocation = s.target.location.isEmpty() ? QStringLiteral("未知") : s.target.location;
    session.serverCountry = s.target.countryCode.isEmpty() ? QStringLiteral("未知") : s.target.countryCode;
    session.serverName = s.target.serverName;
    session.dataTransferred = megabytes(s.sessionUp + s.sessionDown);
    double speedSum = 0;
    int speedCount = 0;
    qint64 pingSum = 0;
    int pingCount = 0;
    for (const auto& sample : m_samples) {
        if (sample.timestamp <= s.start || sample.serverId != session.serverId) continue;
        speedSum += sample.downloadSpeed;
        ++speedCount;
        // Samples taken before the first delay test carry no ping and do not pull the mean down.
        if (sample.ping > 0) {
            pingSum += sample.ping;
            ++pingCount;
        }
    }
    session.averageSpeed = speedCount ? speedSum / speedCount : 0.0;
    session.averagePing = pingCount ? qint64(std::llround(double(pingSum) / pingCount)) : 0;
    session.quality = speedCount ? rateSession(session.averageSpeed, session.averagePing) : ConnectionQuality::unknown;

    m_sessions.push_back(session);
    keepNewest(m_sessions, kMaxSessions);
    addDay(session, s.sessionUp, s.sessionDown);
    storeAll(session);
    const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(session.duration).count();
    log(QStringLiteral("📊 结束连接会话: ") + QString::number(minutes) + QStringLiteral(" 分钟, ")
        + QString::number(session.dataTransferred, 'f', 2) + QStringLiteral(" MB"));
    emit sessionRecorded(session);
}

void ConnectionStatisticsService::addDay(const ConnectionSession& session, qint64 up, qint64 down)
{
    const WallTime day = localMidnight(session.startTime);
    const double total = session.dataTransferred;
    auto it = std::find_if(m_days.begin(), m_days.end(), [day](const DataUsageStats& d) { return d.date == day; });
    if (it == m_days.end()) {
        DataUsageStats d;
        d.date = day;
        m_days.push_back(d);
        it = m_days.end() - 1;
    }
    DataUsageStats next = *it;
    next.totalUsage += total;
    next.uploadUsage += megabytes(up);
    next.downloadUsage += megabytes(down);
    addUsage(next.appUsage, QStringLiteral("VPN"), total);
    addUsage(next.serverUsage, session.serverLocation, total);
    *it = std::move(next);
    keepNewest(m_days, kMaxDays);
}

void ConnectionStatisticsService::storeAll(const ConnectionSession& session)
{
    if (!m_store) return;
    // Every write is synchronous and made from the lists in memory, so two sessions that end
    // one right after the other cannot overwrite each other's entry.
    bool ok = m_store->set(QString::fromLatin1(kSessionsKey), QString::fromStdString(encodeStoredSessions(m_sessions)));
    ok = m_store->set(QString::fromLatin1(kSamplesKey), QString::fromStdString(encodeStoredSamples(m_samples))) && ok;
    ok = m_store->set(QString::fromLatin1(kDaysKey), QString::fromStdString(encodeStoredDays(m_days))) && ok;
    QStringList texts;
    if (const auto stored = m_store->get(QString::fromLatin1(kSessionTextsKey))) texts = stored->toStringList();
    texts.append(sessionSummaryText(session));
    while (std::size_t(texts.size()) > kMaxSessionTexts) texts.removeFirst();
    ok = m_store->set(QString::fromLatin1(kSessionTextsKey), texts) && ok;
    if (!ok)
        logging::Logger::app().error(QStringLiteral("❌ 保存会话失败: ")
                                     + QStringLiteral("preference store refused the write"));
}

std::vector<DataUsageStats> ConnectionStatisticsService::getDailyDataUsage(WallTime since) const
{
    std::vector<DataUsageStats> out;
    for (const auto& d : m_days)
        if (d.date > since) out.push_back(d);
    return out;
}

std::vector<ConnectionSession> ConnectionStatisticsService::getCompletedSessions(WallTime since) const
{
    std::vector<ConnectionSession> out;
    for (const auto& s : m_sessions)
        if (s.startTime > since) out.push_back(s);
    return out;
}

std::vector<NetworkStats> ConnectionStatisticsService::getNetworkStatsHistory(WallTime since) const
{
    std::vector<NetworkStats> out;
    for (const auto& s : m_samples)
        if (s.timestamp > since) out.push_back(s);
    return out;
}

std::optional<SessionTarget> sessionTargetOf(const vpn::VpnConnectionState& state, const std::optional<QString>& lineId)
{
    const auto* connected = state.as<vpn::VpnConnectionState::Connected>();
    if (!connected) return std::nullopt;
    SessionTarget t;
    const QString line = lineId.value_or(QString());
    if (connected->selectedRegion) {
        const node::Region& region = *connected->selectedRegion;
        t.countryCode = region.isoCode;
        t.location = region.countryName;
        t.serverName = region.countryName;
        for (const auto& l : region.lines)
            if (l.lineId == line && !l.name.isEmpty())
                t.serverName = region.countryName + QStringLiteral(" - ") + l.name;
        t.sessionKey = QString::number(region.id) + u':' + (line.isEmpty() ? QStringLiteral("auto") : line);
    } else {
        t.sessionKey = QStringLiteral("auto");
    }
    return t;
}

ConnectionStatisticsRecorder::ConnectionStatisticsRecorder(di::Container& container,
                                                           std::shared_ptr<ConnectionStatisticsService> service)
    : m_container(&container), m_service(std::move(service))
{
    QPointer<ConnectionStatisticsRecorder> self(this);
    m_connection = container.listen(
        vpn::vpnConnectionNotifierProvider,
        [self](const vpn::VpnConnectionState& state) {
            if (self) self->follow(state);
        },
        true);
}

void ConnectionStatisticsRecorder::follow(const vpn::VpnConnectionState& state)
{
    if (!m_container) return;
    std::optional<QString> lineId;
    try {
        lineId = m_container->read(vpn::selectedLineIdProvider);
    } catch (...) {
        rethrowIfAbandoned();
        // No readable choice: the session is named after its region alone.
    }
    const auto target = sessionTargetOf(state, lineId);
    if (!target) {
        if (m_service->sessionOpen()) m_service->endSession();
        m_stats = {};
        return;
    }
    if (const auto* c = state.as<vpn::VpnConnectionState::Connected>()) m_service->setPing(c->delay);
    if (m_service->sessionOpen()) {
        // A delay that arrives later changes the state but not the session.
        if (*m_service->openTarget() == *target) return;
        m_service->endSession();
    }
    m_service->startSession(*target);
    QPointer<ConnectionStatisticsRecorder> self(this);
    try {
        const auto stream = m_container->read(engine::singboxServiceProvider)->watchStats();
        m_stats = stream->listen([self](const engine::Stream<engine::SingboxStats>::Event& event) {
            if (self && event) self->m_service->takeEngineStats(*event);
        });
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::app().error(QStringLiteral("statistics: engine statistics unavailable"),
                                     describeError(std::current_exception()));
    }
}

const di::Provider<std::shared_ptr<ConnectionStatisticsService>>
    connectionStatisticsServiceProvider("connectionStatisticsServiceProvider", [](di::Ref& ref) {
        std::shared_ptr<PreferenceStore> store;
        if (const auto s = ref.read(sharedPreferencesProvider).valueOrNull()) store = *s;
        return std::make_shared<ConnectionStatisticsService>(*ref.read(clockProvider), store);
    });

const di::Provider<std::shared_ptr<ConnectionStatisticsRecorder>>
    connectionStatisticsRecorderProvider("connectionStatisticsRecorderProvider", [](di::Ref& ref) {
        return std::make_shared<ConnectionStatisticsRecorder>(ref.container(),
                                                              ref.read(connectionStatisticsServiceProvider));
    });

} // namespace tavrel::statistics
