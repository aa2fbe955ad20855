#include "dns_test_service.h"

#include <QStringDecoder>

#include "app/core/settings/build_settings.h"
#include "app/feature/network_tools/data/tool_records.h"
#include "app/feature/network_tools/data/tool_text.h"
#include "app/feature/network_tools/model/tool_input.h"
#include "app/core/api/http_transport.h"

namespace tavrel::tools {

DnsTestService::DnsTestService(std::shared_ptr<PreferenceStore> store, ToolHttpClientFactory clients,
                               DnsResolver resolver, Clock& clock)
    : m_clients(std::move(clients)), m_resolver(std::move(resolver)), m_clock(&clock),
      m_history(std::move(store), kDnsTestHistory)
{ }

void DnsTestService::init()
{
    if (m_initialised) return;
    m_initialised = true;
    m_history.load();
}

QCoro::Task<DnsQueryResult> DnsTestService::queryDns(QString domain, DnsRecordType type)
{
    QPointer<DnsTestService> self(this);
    std::shared_ptr<ToolHttpClient> client = m_clients();
    Clock* clock = m_clock;
    const DnsResolver resolver = m_resolver;
    const qint64 startMs = clock->monotonicMs();

    ToolHttpRequest request;
    request.method = "GET";
    QUrl url = resolver.url;
    // The name as one query value, whatever it holds ("&", "=", blanks).
    const QString name = dnsQueryName(domain, type);
    url.setQuery(QString::fromLatin1("name=" + QUrl::toPercentEncoding(name) + "&type=" + dnsWireName(type).toLatin1()),
                 QUrl::StrictMode);
    request.url = url;
    request.headers = {{"Accept", "application/dns-json"}};
    request.limits.total = kDnsQueryTimeout;
    request.limits.maxBodyBytes = kDnsAnswerLimit;

    const auto outcome = co_await client->send(request);
    DnsQueryResult result;
    result.domain = domain;
    result.queryType = type;
    result.responseTime = clock->monotonicMs() - startMs;
    result.timestamp = clock->now();
    if (outcome) {
        const auto text = decodeByContentType(outcome->body, outcome->header("content-type"));
        if (outcome->status != 200) {
            result.dnsServer = resolver.label();
            result.error = dnsHttpErrorText(outcome->status, outcome->header("location"),
                                            text.value_or(QString::fromLatin1(outcome->body)));
        } else if (!text) {
            result.dnsServer = resolver.address;
            result.error = text.error();
        } else {
            const QByteArray utf8 = text->toUtf8();
            auto records = parseDnsAnswer(std::string_view(utf8.constData(), std::size_t(utf8.size())));
            if (records) {
                result.dnsServer = resolver.label();
                result.records = std::move(*records);
            } else {
                result.dnsServer = resolver.address;
                result.error = records.error();
            }
        }
    } else {
        result.dnsServer = resolver.address;
        result.error = outcome.error().message;
    }
    if (self) self->addToHistory(result);
    co_return result;
}

QString dnsQueryName(const QString& domain, DnsRecordType type)
{
    if (type != DnsRecordType::ptr) return domain;
    const auto address = ipAddressOf(domain);
    return address ? reverseLookupName(*address) : domain;
}

QString dnsHttpErrorText(int status, const QByteArray& location, const QString& body)
{
    const QString head = QStringLiteral("HTTP %1: ").arg(status);
    if (status >= 300 && status < 400) {
        // A resolver that moved: the query is not sent on to wherever it points.
        if (location.isEmpty()) return head + QStringLiteral("解析服务要求重定向，但没有给出新地址");
        const QUrl to = QUrl::fromEncoded(location);
        return head
            + QStringLiteral("解析服务把查询重定向到 %1，未跟随重定向")
                  .arg(to.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment));
    }
    return head + capText(body, kDnsErrorBodyChars);
}

void DnsTestService::addToHistory(DnsQueryResult result)
{
    m_history.insert(std::move(result));
    emit historyChanged();
}

void DnsTestService::clearHistory()
{
    m_history.clear();
    emit historyChanged();
}

const di::FutureProvider<std::shared_ptr<DnsTestService>>
    dnsTestServiceProvider("dnsTestServiceProvider", [](di::Ref ref) -> QCoro::Task<std::shared_ptr<DnsTestService>> {
        di::Container* c = &ref.container();
        std::shared_ptr<PreferenceStore> store = co_await c->future(sharedPreferencesProvider);
        const BuildSettings settings = c->read(buildSettingsProvider);
        auto service =
            std::make_shared<DnsTestService>(store, c->read(toolHttpClientFactoryProvider), dnsResolverOf(settings),
                                             c->read(api::desktopTransportFactoryProvider)->clock());
        service->init();
        co_return service;
    });

} // namespace tavrel::tools
