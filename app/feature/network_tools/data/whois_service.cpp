#include "whois_service.h"

#include "app/core/api/http_transport.h"
#include "app/core/settings/build_settings.h"
#include "app/feature/network_tools/data/tool_endpoints.h"
#include "app/feature/network_tools/data/tool_text.h"

namespace tavrel::tools {

namespace {

/// The answer's text by its Content-Type (UTF-8 for JSON without a charset).
std::expected<QString, QString> answerText(const ToolHttpResponse& response)
{
    return decodeByContentType(response.body, response.header("content-type"));
}

std::string_view utf8View(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

/// The record of one exchange: a 200 answer read by `read`, else an error (`refused` names
/// another status and the reason its body gives; a transport failure gives its message).
template <class Record, class Read>
Record recordOf(const std::expected<ToolHttpResponse, ToolHttpFailure>& outcome, Read read,
                const std::function<QString(int status, const std::optional<QString>& reason)>& refused)
{
    Record record;
    if (outcome && outcome->status == 200) {
        const auto text = answerText(*outcome);
        const QByteArray utf8 = text ? text->toUtf8() : QByteArray();
        auto answer = text ? read(utf8View(utf8)) : std::unexpected(text.error());
        if (answer) record = std::move(*answer);
        else if (!text) record.error = text.error();
        // The service's own refusal as the tool names it; a reader's words stay as the detail of
        // a Chinese sentence.
        else if (answer.error().startsWith(QLatin1String(kIpLookupFailed))) record.error = answer.error();
        else record.error = QStringLiteral("查询服务的应答格式有误（%1）").arg(answer.error());
    } else if (outcome) {
        record.error = refused(outcome->status, serviceReasonOf(utf8View(outcome->body)));
    } else {
        record.error = outcome.error().message;
    }
    return record;
}

} // namespace

WhoisService::WhoisService(std::shared_ptr<PreferenceStore> store, ToolHttpClientFactory clients,
                           WhoisEndpoints endpoints, Clock& clock)
    : m_clients(std::move(clients)), m_endpoints(std::move(endpoints)), m_clock(&clock),
      m_domainHistory(store, kWhoisDomainHistory), m_ipHistory(store, kWhoisIpHistory)
{ }

void WhoisService::init()
{
    if (m_initialised) return;
    m_initialised = true;
    m_domainHistory.load();
    m_ipHistory.load();
}

ToolHttpRequest WhoisService::ipRequest(const QString& address) const
{
    QUrl url = m_endpoints.ipGeolocation;
    // The address as one path segment, whatever it holds ("/", "?", blanks).
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    url.setPath(path + QString::fromLatin1(QUrl::toPercentEncoding(address)), QUrl::StrictMode);
    url.setQuery(QStringLiteral("fields=")
                     + QString::fromLatin1(QUrl::toPercentEncoding(QLatin1String(kIpLookupFields), ",")),
                 QUrl::StrictMode);
    ToolHttpRequest request;
    request.url = url;
    request.limits.total = kIpLookupTimeout;
    request.limits.maxBodyBytes = kIpLookupAnswerLimit;
    return request;
}

ToolHttpRequest WhoisService::domainRequest(const QString& domain) const
{
    QUrl url = m_endpoints.whoisApi;
    url.setQuery(QStringLiteral("domain=") + QString::fromLatin1(QUrl::toPercentEncoding(domain)), QUrl::StrictMode);
    ToolHttpRequest request;
    request.url = url;
    request.headers = {{"X-Api-Key", m_endpoints.apiKey.toLatin1()}};
    request.limits.total = kWhoisLookupTimeout;
    request.limits.maxBodyBytes = kWhoisAnswerLimit;
    return request;
}

QCoro::Task<IpInfo> WhoisService::queryIp(QString address)
{
    QPointer<WhoisService> self(this);
    IpInfo info = co_await lookUpIp(std::move(address));
    if (self) self->addIp(info);
    co_return info;
}

QCoro::Task<IpInfo> WhoisService::lookUpIp(QString address)
{
    Clock* clock = m_clock;
    const qint64 startMs = clock->monotonicMs();
    // Named before the await: g++ 12 mishandles temporaries in an awaited call's arguments.
    const ToolHttpRequest request = ipRequest(address);
    const ToolHttpClientFactory clients = m_clients;
    const auto outcome = co_await sendFollowingRedirects(clients, request, *clock);
    // Another status is a failed lookup too; its code tells the page why.
    IpInfo info = recordOf<IpInfo>(outcome, readIpLookupAnswer, [](int status, const std::optional<QString>&) {
        return QString::fromLatin1(kIpLookupFailed) + QStringLiteral(": HTTP %1").arg(status);
    });
    info.ip = address;
    info.queryTime = clock->monotonicMs() - startMs;
    info.timestamp = clock->now();
    co_return info;
}

QCoro::Task<WhoisResult> WhoisService::queryDomain(QString domain)
{
    QPointer<WhoisService> self(this);
    Clock* clock = m_clock;
    const qint64 startMs = clock->monotonicMs();
    // Named before the await: g++ 12 mishandles temporaries in an awaited call's arguments.
    const ToolHttpRequest request = domainRequest(domain);
    const ToolHttpClientFactory clients = m_clients;
    const auto outcome = co_await sendFollowingRedirects(clients, request, *clock);
    // Of the body of a refusal only the reason it gives is kept.
    WhoisResult result =
        recordOf<WhoisResult>(outcome, readWhoisAnswer, [](int status, const std::optional<QString>& reason) {
            return QStringLiteral("HTTP %1").arg(status) + (reason ? QStringLiteral(": ") + *reason : QString());
        });
    result.domain = domain;
    result.queryTime = clock->monotonicMs() - startMs;
    result.timestamp = clock->now();
    if (self) self->addDomain(result);
    co_return result;
}

void WhoisService::addIp(IpInfo info)
{
    m_ipHistory.insert(std::move(info));
    emit historyChanged();
}

void WhoisService::addDomain(WhoisResult result)
{
    m_domainHistory.insert(std::move(result));
    emit historyChanged();
}

void WhoisService::clearHistory()
{
    m_domainHistory.clear();
    m_ipHistory.clear();
    emit historyChanged();
}

const di::FutureProvider<std::shared_ptr<WhoisService>>
    whoisServiceProvider("whoisServiceProvider", [](di::Ref ref) -> QCoro::Task<std::shared_ptr<WhoisService>> {
        di::Container* c = &ref.container();
        std::shared_ptr<PreferenceStore> store = co_await c->future(sharedPreferencesProvider);
        const BuildSettings settings = c->read(buildSettingsProvider);
        WhoisEndpoints endpoints{toolEndpointUrl(settings, kWhoisApiEndpoint),
                                 toolEndpointUrl(settings, kIpGeolocationEndpoint), settings.whoisApiKey};
        auto service =
            std::make_shared<WhoisService>(store, c->read(toolHttpClientFactoryProvider), std::move(endpoints),
                                           c->read(api::desktopTransportFactoryProvider)->clock());
        service->init();
        co_return service;
    });

} // namespace tavrel::tools
