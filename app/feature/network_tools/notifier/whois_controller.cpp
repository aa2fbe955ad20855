#include "whois_controller.h"

#include "base/time/container_clock.h"

#include <QRegularExpression>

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
    const auto date = [](const std::optional<QString>& v) {
        return v ? std::optional<QString>(whoisDisplayDate(*v)) : std::nullopt;
    };
    QVariantList rows;
    addRow(rows, "注册商", r.registrar);
    addRow(rows, "注册人", r.registrant);
    addRow(rows, "创建日期", date(r.creationDate));
    addRow(rows, "到期日期", date(r.expirationDate));
    addRow(rows, "更新日期", date(r.updatedDate));
    addRow(rows, "状态", r.status);
    return rows;
}

std::optional<QString> whoisDomainProblem(const WhoisResult& result)
{
    if (result.error) return whoisErrorText(*result.error, false);
    const bool servers = result.nameServers && !result.nameServers->empty();
    if (whoisInfoRows(result).isEmpty() && !servers) return kWhoisNoDataText;
    return std::nullopt;
}

QString whoisDisplayDate(const QString& text)
{
    const QString t = text.trimmed();
    // Year, month and day, then perhaps a time of day with its fraction and zone.
    static const QRegularExpression numeric(
        QStringLiteral(R"(^([+-]?\d{4,6})[-/.](\d{1,2})[-/.](\d{1,2})(?:[T ]\d{1,2}:\d{2}(?::\d{2}(?:[.,]\d+)?)?)?)"
                       R"(\s*(?:Z|UTC|GMT|[+-]\d{2}:?\d{2})?$)"));
    if (const auto m = numeric.match(t); m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (d.isValid()) {
            const int year = d.year();
            const QString yearText =
                year >= 0 && year <= 9999 ? QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) : m.captured(1);
            return yearText + d.toString(QStringLiteral("-MM-dd"));
        }
    }
    // "07-Aug-2026", as some registries write it.
    static const QRegularExpression named(QStringLiteral(R"(^(\d{1,2})-([A-Za-z]{3})-(\d{4})(?:[T ].*)?$)"));
    if (const auto m = named.match(t); m.hasMatch()) {
        static const QStringList months{"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
        const int month = int(months.indexOf(m.captured(2).toLower())) + 1;
        const QDate d(m.captured(3).toInt(), month, m.captured(1).toInt());
        if (month > 0 && d.isValid()) return d.toString(QStringLiteral("yyyy-MM-dd"));
    }
    return text;
}

QString whoisErrorText(const QString& error, bool ipLookup)
{
    // "HTTP 404" and what the service said with it.
    static const QRegularExpression http(QStringLiteral(R"(^HTTP (\d{3})(?:: (.*))?$)"));
    const QString failed = QString::fromLatin1(kIpLookupFailed);
    if (ipLookup && (error == failed || error.startsWith(failed + QStringLiteral(": ")))) {
        const QString reason = error.mid(failed.size() + 2).trimmed();
        const QString said = reason.isEmpty() ? QString() : QStringLiteral("（%1）").arg(reason);
        if (const auto m = http.match(reason); m.hasMatch()) {
            const int status = m.captured(1).toInt();
            return (status >= 500 ? QStringLiteral("IP 查询服务暂时不可用，请稍后再试")
                                  : QStringLiteral("IP 查询服务拒绝了这次查询"))
                + said;
        }
        const QString key = reason.toLower();
        if (key == u"private range") return QStringLiteral("这是内网（私有）地址，查不到地理位置") + said;
        if (key == u"reserved range") return QStringLiteral("这是保留地址，查不到地理位置") + said;
        if (key == u"invalid query") return QStringLiteral("查询服务认为这不是有效的 IP 地址") + said;
        if (key.contains(u"quota") || key.contains(u"limit")) return QStringLiteral("查询过于频繁，请稍后再试") + said;
        return QStringLiteral("IP 查询服务未能查到这个地址") + said;
    }
    if (!ipLookup) {
        if (const auto m = http.match(error); m.hasMatch()) {
            const int status = m.captured(1).toInt();
            const QString reason = m.captured(2).trimmed();
            const QString said = QStringLiteral("（HTTP %1%2）")
                                     .arg(status)
                                     .arg(reason.isEmpty() ? QString() : QStringLiteral("：") + reason);
            QString sentence = QStringLiteral("WHOIS 查询失败");
            if (status == 404) sentence = QStringLiteral("没有查到这个域名的注册信息");
            else if (status == 400 || status == 422) sentence = QStringLiteral("WHOIS 服务无法识别这个域名");
            else if (status == 401 || status == 403)
                sentence = QStringLiteral("WHOIS 服务拒绝了查询（API 密钥无效或无权使用）");
            else if (status == 429) sentence = QStringLiteral("查询过于频繁，请稍后再试");
            else if (status >= 500) sentence = QStringLiteral("WHOIS 服务暂时不可用，请稍后再试");
            return sentence + said;
        }
    }
    return error;
}

QString whoisHeading(int openedTab)
{
    return openedTab == 1 ? QStringLiteral("IP 查询") : QStringLiteral("Whois 查询");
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

void WhoisController::openOn(int tab)
{
    if (tab != 0 && tab != 1) return;
    setTab(tab);
    if (tab == m_openedTab) return;
    m_openedTab = tab;
    emit headingChanged();
}

void WhoisController::query()
{
    const QString text = m_input.trimmed();
    if (const auto problem = whoisInputProblem(text, m_tab)) {
        // The result on screen is of another input: it goes with the notice, not beside it.
        if (!busy() && hasResult()) {
            if (m_tab == 0) m_domain.reset();
            else m_ip.reset();
            emit resultChanged();
        }
        emit message(*problem);
        return;
    }
    if (!m_service) return;
    auto ticket = m_sendGate.enter(clockOf(container()));
    if (!ticket) return;
    run(text, m_tab, std::move(ticket));
}

QCoro::Task<> WhoisController::run(QString text, int tab, widgets::ActionGate::Ticket ticket)
{
    QPointer<WhoisController> self(this);
    auto service = m_service;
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
    ticket.release();
}

QVariantMap WhoisController::result() const
{
    if (m_tab == 0 && m_domain) {
        const WhoisResult& r = *m_domain;
        QStringList servers;
        if (r.nameServers) servers = QStringList(r.nameServers->begin(), r.nameServers->end());
        const std::optional<QString> problem = whoisDomainProblem(r);
        return QVariantMap{{QStringLiteral("kind"), QStringLiteral("domain")},
                           {QStringLiteral("ok"), !problem},
                           {QStringLiteral("title"), r.domain},
                           {QStringLiteral("queryTime"), QStringLiteral("%1ms").arg(r.queryTime)},
                           {QStringLiteral("error"), problem.value_or(QString())},
                           {QStringLiteral("rows"), problem ? QVariantList() : whoisInfoRows(r)},
                           {QStringLiteral("nameServers"), problem ? QStringList() : servers}};
    }
    if (m_tab == 1 && m_ip) {
        const IpInfo& i = *m_ip;
        return QVariantMap{{QStringLiteral("kind"), QStringLiteral("ip")},
                           {QStringLiteral("ok"), !i.error},
                           {QStringLiteral("title"), i.ip},
                           {QStringLiteral("queryTime"), QStringLiteral("%1ms").arg(i.queryTime)},
                           {QStringLiteral("error"), i.error ? whoisErrorText(*i.error, true) : QString()},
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

void WhoisController::setHistoryTab(int tab)
{
    if (tab < 0 || tab > 1 || tab == m_historyTab) return;
    m_historyTab = tab;
    emit historyTabChanged();
}

void WhoisController::openHistory()
{
    // The sheet opens on the kind the page looks up (the addresses from "IP 查询"), whichever
    // tab it was left on.
    setHistoryTab(m_tab);
    m_domainHistory.clear();
    m_ipHistory.clear();
    m_domainRecords.clear();
    m_ipRecords.clear();
    if (m_service) {
        m_domainRecords = m_service->getDomainHistory();
        m_ipRecords = m_service->getIpHistory();
        for (const WhoisResult& r : m_domainRecords)
            m_domainHistory.append(QVariantMap{{QStringLiteral("ok"), !whoisDomainProblem(r)},
                                               {QStringLiteral("title"), r.domain},
                                               {QStringLiteral("line"), r.registrar.value_or(QString())},
                                               {QStringLiteral("extra"), QString()},
                                               {QStringLiteral("trailing"), QStringLiteral("%1ms").arg(r.queryTime)}});
        for (const IpInfo& i : m_ipRecords)
            m_ipHistory.append(QVariantMap{{QStringLiteral("ok"), !i.error},
                                           {QStringLiteral("title"), i.ip},
                                           {QStringLiteral("line"), ipHistoryPlace(i)},
                                           {QStringLiteral("extra"), i.isp.value_or(QString())},
                                           {QStringLiteral("trailing"), QString()}});
    }
    emit historyChanged();
}

void WhoisController::showHistoryEntry(int tab, int index)
{
    // A lookup under way would put its own answer over the entry's.
    if (busy()) return;
    // The tab first: changing it clears the field and the results.
    if (tab == 0 && index >= 0 && index < int(m_domainRecords.size())) {
        setTab(0);
        m_domain = m_domainRecords[std::size_t(index)];
        setInput(m_domain->domain);
    } else if (tab == 1 && index >= 0 && index < int(m_ipRecords.size())) {
        setTab(1);
        m_ip = m_ipRecords[std::size_t(index)];
        setInput(m_ip->ip);
    } else {
        return;
    }
    emit resultChanged();
    emit historyClosed();
}

void WhoisController::clearHistory()
{
    askClearHistory([this] {
        if (!m_service) return false;
        m_service->clearHistory();
        m_domainHistory.clear();
        m_ipHistory.clear();
        m_domainRecords.clear();
        m_ipRecords.clear();
        return true;
    });
}

void WhoisController::copyText(const QString& text)
{
    if (text.isEmpty()) return;
    copyAndTell(text, QStringLiteral("已复制"), [this](const QString& m) { emit message(m); });
}

} // namespace tavrel::tools
