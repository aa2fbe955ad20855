#include "whois_controller.h"

#include "app/core/share/share_service.h"
#include "app/feature/network_tools/model/tool_input.h"

namespace tavrel::tools {

namespace {

QVariantMap row(const QString& label, const QString& value)
{
    return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

void addRow(QVariantList& rows, const char* label, const std::optional<QString>& value)
{
    if (value && !value->isEmpty()) rows.append(row(QString::fromUtf8(label), *value));
}

QString orDash(const std::optional<QString>& v)
{
    return v ? *v : QStringLiteral("-");
}

} // namespace

QVariantList whoisInfoRows(const WhoisResult& r)
{
    QVariantList rows;
    addRow(rows, "注册商", r.registrar);
    addRow(rows, "注册人", r.registrant);
    addRow(rows, "创建日期", r.creationDate);
    addRow(rows, "到期日期", r.expirationDate);
    addRow(rows, "更新日期", r.updatedDate);
    addRow(rows, "状态", r.status);
    return rows;
}

QVariantList ipInfoRows(const IpInfo& i)
{
    QVariantList rows;
    rows.append(row(QStringLiteral("国家"),
                    orDash(i.country) + QStringLiteral(" (") + orDash(i.countryCode) + QLatin1Char(')')));
    addRow(rows, "地区", i.region);
    addRow(rows, "城市", i.city);
    addRow(rows, "ISP", i.isp);
    addRow(rows, "组织", i.org);
    addRow(rows, "ASN", i.asn);
    addRow(rows, "时区", i.timezone);
    if (i.latitude && i.longitude)
        rows.append(
            row(QStringLiteral("坐标"),
                QString::number(*i.latitude, 'f', 4) + QStringLiteral(", ") + QString::number(*i.longitude, 'f', 4)));
    return rows;
}

QString ipHistoryPlace(const IpInfo& i)
{
    QStringList parts;
    if (i.country) parts << *i.country;
    if (i.city) parts << *i.city;
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> whoisInputProblem(const QString& text, int tab)
{
    if (text.isEmpty()) return QStringLiteral("请输入查询内容");
    if (tab == 0) return domainNameProblem(text);
    return ipAddressOf(text) ? std::nullopt : std::optional<QString>(invalidIpText());
}

WhoisController::WhoisController(QObject* parent) : ToolPageController(parent)
{ }

void WhoisController::start()
{
    loadService(whoisServiceProvider, m_service);
}

void WhoisController::setInput(const QString& input)
{
    if (input == m_input) return;
    m_input = input;
    emit inputChanged();
}

void WhoisController::setTab(int tab)
{
    if ((tab != 0 && tab != 1) || tab == m_tab) return;
    m_tab = tab;
    setInput(QString());
    m_domain.reset();
    m_ip.reset();
    emit tabChanged();
    emit resultChanged();
}

void WhoisController::query()
{
    const QString text = m_input.trimmed();
    if (const auto problem = whoisInputProblem(text, m_tab)) {
        emit message(*problem);
        return;
    }
    if (!m_service || m_busy) return;
    run(text, m_tab);
}

QCoro::Task<> WhoisController::run(QString text, int tab)
{
    QPointer<WhoisController> self(this);
    auto service = m_service;
    m_busy = true;
    emit busyChanged();
    if (tab == 0) {
        WhoisResult result = co_await service->queryDomain(text);
        if (!self) co_return;
        m_domain = std::move(result);
    } else {
        IpInfo info = co_await service->queryIp(text);
        if (!self) co_return;
        m_ip = std::move(info);
    }
    emit resultChanged();
    m_busy = false;
    emit busyChanged();
}

QVariantMap WhoisController::result() const
{
    if (m_tab == 0 && m_domain) {
        const WhoisResult& r = *m_domain;
        QStringList servers;
        if (r.nameServers) servers = QStringList(r.nameServers->begin(), r.nameServers->end());
        return QVariantMap{{QStringLiteral("kind"), QStringLiteral("domain")},
                           {QStringLiteral("ok"), !r.error},
                           {QStringLiteral("title"), r.domain},
                           {QStringLiteral("queryTime"), QStringLiteral("%1ms").arg(r.queryTime)},
                           {QStringLiteral("error"), r.error.value_or(QString())},
                           {QStringLiteral("rows"), r.error ? QVariantList() : whoisInfoRows(r)},
                           {QStringLiteral("nameServers"), r.error ? QStringList() : servers}};
    }
    if (m_tab == 1 && m_ip) {
        const IpInfo& i = *m_ip;
        return QVariantMap{{QStringLiteral("kind"), QStringLiteral("ip")},
                           {QStringLiteral("ok"), !i.error},
                           {QStringLiteral("title"), i.ip},
                           {QStringLiteral("queryTime"), QStringLiteral("%1ms").arg(i.queryTime)},
                           {QStringLiteral("error"), i.error.value_or(QString())},
                           {QStringLiteral("rows"), i.error ? QVariantList() : ipInfoRows(i)},
                           {QStringLiteral("nameServers"), QStringList()}};
    }
    return {};
}

QString WhoisController::hint() const
{
    return m_tab == 0 ? QStringLiteral("例如：example.com") : QStringLiteral("例如：8.8.8.8");
}

QStringList WhoisController::presets() const
{
    if (m_tab == 0)
        return {QStringLiteral("google.com"), QStringLiteral("github.com"), QStringLiteral("baidu.com"),
                QStringLiteral("cloudflare.com")};
    return {QStringLiteral("8.8.8.8"), QStringLiteral("1.1.1.1"), QStringLiteral("114.114.114.114")};
}

void WhoisController::openHistory()
{
    m_domainHistory.clear();
    m_ipHistory.clear();
    if (m_service) {
        for (const WhoisResult& r : m_service->getDomainHistory())
            m_domainHistory.append(QVariantMap{{QStringLiteral("ok"), !r.error},
                                               {QStringLiteral("title"), r.domain},
                                               {QStringLiteral("line"), r.registrar.value_or(QString())},
                                               {QStringLiteral("extra"), QString()},
                                               {QStringLiteral("trailing"), QStringLiteral("%1ms").arg(r.queryTime)}});
        for (const IpInfo& i : m_service->getIpHistory())
            m_ipHistory.append(QVariantMap{{QStringLiteral("ok"), !i.error},
                                           {QStringLiteral("title"), i.ip},
                                           {QStringLiteral("line"), ipHistoryPlace(i)},
                                           {QStringLiteral("extra"), i.isp.value_or(QString())},
                                           {QStringLiteral("trailing"), QString()}});
    }
    emit historyChanged();
}

void WhoisController::clearHistory()
{
    askAndClear();
}

QCoro::Task<> WhoisController::askAndClear()
{
    QPointer<WhoisController> self(this);
    const bool yes = co_await confirmClearHistory();
    if (!self || !yes || !m_service) co_return;
    m_service->clearHistory();
    m_domainHistory.clear();
    m_ipHistory.clear();
    emit historyChanged();
    emit historyClosed();
    emit message(QStringLiteral("历史记录已清空"));
}

void WhoisController::copyText(const QString& text)
{
    if (text.isEmpty()) return;
    ShareService::clipboard().setText(text);
    emit message(QStringLiteral("已复制"));
}

} // namespace tavrel::tools
