#include "dns_test_controller.h"

#include <algorithm>

#include "base/time/container_clock.h"

#include "app/core/share/share_service.h"
#include "app/feature/network_tools/model/tool_input.h"
#include "base/logging/logger.h"

namespace tavrel::tools {

DnsTestController::DnsTestController(QObject* parent) : ToolPageController(parent)
{ }

void DnsTestController::start()
{
    loadService(dnsTestServiceProvider, m_service);
}

void DnsTestController::setDomain(const QString& domain)
{
    if (domain == m_domain) return;
    m_domain = domain;
    emit domainChanged();
}

void DnsTestController::setSelectedType(int index)
{
    if (index < 0 || index >= int(std::size(kDnsRecordTypes)) || index == m_type) return;
    m_type = index;
    emit selectedTypeChanged();
}

void DnsTestController::query()
{
    const QString domain = m_domain.trimmed();
    if (const auto problem = dnsInputProblem(domain, kDnsRecordTypes[m_type])) {
        // The result on screen is of another name: it goes with the notice, not beside it.
        if (!busy() && m_result) {
            m_result.reset();
            emit resultChanged();
        }
        emit message(*problem);
        return;
    }
    if (!m_service) return;
    auto ticket = m_sendGate.enter(clockOf(container()));
    if (!ticket) return;
    run(domain, kDnsRecordTypes[m_type], std::move(ticket));
}

QCoro::Task<> DnsTestController::run(QString domain, DnsRecordType type, widgets::ActionGate::Ticket ticket)
{
    QPointer<DnsTestController> self(this);
    auto service = m_service;
    DnsQueryResult result = co_await service->queryDns(domain, type);
    if (!self) co_return;
    m_result = std::move(result);
    emit resultChanged();
    ticket.release();
}

std::optional<QString> dnsInputProblem(const QString& domain, DnsRecordType type)
{
    if (domain.isEmpty()) return QStringLiteral("请输入域名");
    // A reverse lookup takes the address itself.
    if (type == DnsRecordType::ptr && ipAddressOf(domain)) return std::nullopt;
    return domainNameProblem(domain);
}

void DnsTestController::openHistory()
{
    m_history.clear();
    m_historyRecords = m_service ? m_service->getHistory() : std::vector<DnsQueryResult>{};
    for (const DnsQueryResult& r : m_historyRecords)
        m_history.append(QVariantMap{{QStringLiteral("type"), dnsWireName(r.queryType)},
                                     {QStringLiteral("ok"), !r.error.has_value()},
                                     {QStringLiteral("domain"), r.domain},
                                     {QStringLiteral("responseTime"), r.responseTime},
                                     {QStringLiteral("count"), int(r.records.size())}});
    emit historyChanged();
}

void DnsTestController::showHistoryEntry(int index)
{
    if (index < 0 || index >= int(m_historyRecords.size())) return;
    m_result = m_historyRecords[std::size_t(index)];
    // The field and the lit chip name what the shown result answers, as after a query of it:
    // the next query asks the same again.
    setDomain(m_result->domain);
    const auto type = std::find(std::begin(kDnsRecordTypes), std::end(kDnsRecordTypes), m_result->queryType);
    if (type != std::end(kDnsRecordTypes)) setSelectedType(int(type - std::begin(kDnsRecordTypes)));
    emit resultChanged();
    emit historyClosed();
}

void DnsTestController::clearHistory()
{
    askClearHistory([this] {
        if (!m_service) return false;
        m_service->clearHistory();
        m_historyRecords.clear();
        m_history.clear();
        return true;
    });
}

void DnsTestController::copyRecord(int index)
{
    if (!m_result || index < 0 || index >= int(m_result->records.size())) return;
    copyAndTell(m_result->records[std::size_t(index)].value, QStringLiteral("已复制"),
                [this](const QString& m) { emit message(m); });
}

QVariantMap DnsTestController::result() const
{
    if (!m_result) return {};
    const DnsQueryResult& r = *m_result;
    QVariantList records;
    for (const DnsRecord& rec : r.records)
        records.append(
            QVariantMap{{QStringLiteral("type"), dnsWireName(rec.type)},
                        {QStringLiteral("ttl"), rec.ttl ? QStringLiteral("TTL: %1s").arg(*rec.ttl) : QString()},
                        {QStringLiteral("name"), rec.name},
                        {QStringLiteral("value"), rec.value},
                        {QStringLiteral("priority"),
                         rec.priority ? QStringLiteral("Priority: %1").arg(*rec.priority) : QString()}});
    return QVariantMap{{QStringLiteral("domain"), r.domain},
                       {QStringLiteral("ok"), !r.error.has_value()},
                       {QStringLiteral("queryType"), dnsDisplayLabel(r.queryType)},
                       {QStringLiteral("dnsServer"), r.dnsServer},
                       {QStringLiteral("responseTime"), QStringLiteral("%1ms").arg(r.responseTime)},
                       {QStringLiteral("count"), int(r.records.size())},
                       {QStringLiteral("error"), r.error.value_or(QString())},
                       // A success without records says so; a failure shows only its error.
                       {QStringLiteral("empty"), r.records.empty() && !r.error},
                       {QStringLiteral("records"), records}};
}

QStringList DnsTestController::typeLabels() const
{
    QStringList out;
    for (const DnsRecordType t : kDnsRecordTypes) out << dnsWireName(t);
    return out;
}

QStringList DnsTestController::presetDomains() const
{
    return {QStringLiteral("google.com"), QStringLiteral("github.com"), QStringLiteral("cloudflare.com"),
            QStringLiteral("apple.com"),  QStringLiteral("baidu.com"),  QStringLiteral("qq.com")};
}

} // namespace tavrel::tools
