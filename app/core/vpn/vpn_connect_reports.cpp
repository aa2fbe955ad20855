#include "vpn_connect_reports.h"

#include <algorithm>

#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::vpn {

VpnConnectReports::VpnConnectReports(Source source, Persistence persistence)
    : m_source(std::move(source)), m_persistence(std::move(persistence))
{ }

VpnConnectReports::~VpnConnectReports()
{
    *m_alive = false;
    // Whoever waits is let go: nothing will report the end any more.
    if (m_idle) m_idle->fire();
    if (m_startsIdle) m_startsIdle->fire();
}

void VpnConnectReports::begin()
{
    ++m_inFlight;
}

void VpnConnectReports::end()
{
    if (--m_inFlight > 0 || !m_idle) return;
    const auto idle = std::exchange(m_idle, nullptr);
    idle->fire();
}

void VpnConnectReports::start(qint64 nodeId)
{
    m_pendingStarts.push_back({});
    runStart(nodeId, std::prev(m_pendingStarts.end()));
}

void VpnConnectReports::stop()
{
    // The session that ended is the latest one started.
    if (!m_pendingStarts.empty()) {
        m_pendingStarts.back().ended = true;
        return;
    }
    const auto persistence = m_persistence();
    const auto connectId = persistence ? persistence->getConnectId() : std::nullopt;
    if (!connectId || connectId->isEmpty()) return;
    // Already out (a session's end reported it before the engine got there): once is enough.
    if (std::find(m_stopsOut.begin(), m_stopsOut.end(), *connectId) != m_stopsOut.end()) return;
    runStop(*connectId);
}

QCoro::Task<> VpnConnectReports::settle()
{
    if (m_inFlight == 0) co_return;
    if (!m_idle) m_idle = std::make_shared<Latch>();
    const auto idle = m_idle;
    co_await idle->wait();
}

QCoro::Task<> VpnConnectReports::startsSettled()
{
    if (m_pendingStarts.empty()) co_return;
    if (!m_startsIdle) m_startsIdle = std::make_shared<Latch>();
    const auto idle = m_startsIdle;
    co_await idle->wait();
}

QCoro::Task<> VpnConnectReports::runStart(qint64 nodeId, std::list<PendingStart>::iterator pending)
{
    const auto alive = m_alive;
    begin();
    std::optional<QString> connectId;
    try {
        const auto source = m_source();
        if (source) {
            const auto result = co_await source->startConnect(nodeId);
            if (result && result->connectId != 0) connectId = QString::number(result->connectId);
        }
    } catch (...) {
        rethrowIfAbandoned();
        // A raised failure is ignored: no id, nothing to stop.
    }
    if (!*alive) co_return;
    // The start stays pending until its id is stored: a session that ends meanwhile marks it,
    // and its stop goes out below with that id.
    try {
        if (connectId && !pending->ended)
            if (const auto persistence = m_persistence()) co_await persistence->saveConnectId(*connectId);
    } catch (...) {
        rethrowIfAbandoned();
        // Not stored, the id is not reported when this session stops: the log says why.
        logging::Logger::app().caught(QStringLiteral("[VpnConnect] connection id not stored"));
    }
    if (!*alive) co_return;
    const bool ended = pending->ended;
    m_pendingStarts.erase(pending);
    if (connectId && ended) runStop(*connectId);
    if (m_pendingStarts.empty() && m_startsIdle) {
        std::exchange(m_startsIdle, nullptr)->fire();
        if (!*alive) co_return;
    }
    end();
}

void VpnConnectReports::quit()
{
    m_quitting = true;
    for (const QString& connectId : m_stopsOut) auto forgetting = _forget(connectId);
}

QCoro::Task<> VpnConnectReports::_forget(QString connectId)
{
    // A later session may have stored its own id meanwhile: only this one is cleared.
    if (const auto persistence = m_persistence(); persistence && persistence->getConnectId() == connectId)
        co_await persistence->clearConnectId();
}

QCoro::Task<> VpnConnectReports::runStop(QString connectId)
{
    const auto alive = m_alive;
    begin();
    const auto out = m_stopsOut.insert(m_stopsOut.end(), connectId);
    try {
        const auto source = m_source();
        if (source) {
            // The quit may end before the answer: the report counts as made once it goes out.
            if (m_quitting) co_await _forget(connectId);
            const auto answered = co_await source->stopConnect(connectId);
            // Given up on this side (its client closed under it), the report may never have
            // gone out: the id stays for a later report, as after a raised failure.
            if (!*alive) co_return;
            if (!answered && answered.error().isCancelled())
                logging::Logger::app().warning(QStringLiteral("[VpnConnect] stop report cancelled; the id is kept"));
            else co_await _forget(connectId);
        }
    } catch (...) {
        rethrowIfAbandoned();
        // A raised failure keeps the id for the next report.
    }
    if (!*alive) co_return;
    m_stopsOut.erase(out);
    end();
}

} // namespace tavrel::vpn
