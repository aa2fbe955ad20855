#include "connectivity_service.h"

#include "app/core/api/domain_check_notifier.h"
#include "app/core/settings/build_settings.h"

namespace tavrel::connectivity {

QCoro::Task<bool> probeApiHosts(QStringList baseUrls, std::shared_ptr<api::DesktopTransportFactory> transports)
{
    for (const QString& base : baseUrls) {
        // A transport of its own for each probe, closed right after: nothing lingers.
        auto transport = transports->createDesktopHttpClient(false);
        api::HttpRequest request;
        QString url = base;
        while (url.endsWith(u'/')) url.chop(1);
        request.url = QUrl(url + QString::fromLatin1(api::kPingPath));
        request.limits.connect = kProbeLimit;
        request.limits.receive = kProbeLimit;
        const api::HttpOutcome answer = co_await transport->send(request);
        transport->close();
        if (answer && answer->status > 0 && answer->status < 500) co_return true;
    }
    co_return false;
}

ConnectivityService::ConnectivityService(std::shared_ptr<ConnectivityPlugin> plugin, QStringList apiBaseUrls,
                                         std::shared_ptr<api::DesktopTransportFactory> transports,
                                         std::shared_ptr<const api::PingRecord> answers)
    : m_plugin(std::move(plugin)), m_apiBaseUrls(std::move(apiBaseUrls)), m_transports(std::move(transports)),
      m_answers(std::move(answers))
{ }

QCoro::Task<ConnectionKinds> ConnectivityService::currentResults()
{
    auto plugin = m_plugin;
    co_return co_await plugin->checkConnectivity();
}

bool ConnectivityService::isOffline(const ConnectionKinds& kinds)
{
    return std::all_of(kinds.begin(), kinds.end(), [](ConnectionKind k) { return k == ConnectionKind::none; });
}

QCoro::Task<bool> ConnectivityService::probe()
{
    // The host check of start-up has just asked the same hosts the same question: its answer
    // stands for a moment (the splash page's first check comes right after it).
    if (m_answers && m_answers->answeredWithin(kFreshPing)) {
        co_return true;
    }
    co_return co_await probeApiHosts(m_apiBaseUrls, m_transports);
}

QCoro::Task<bool> ConnectivityService::isReachable()
{
    QPointer<ConnectivityService> self(this);
    const ConnectionKinds kinds = co_await currentResults();
    if (isOffline(kinds) || !self) co_return false;
    co_return co_await self->probe();
}

const di::Provider<std::shared_ptr<ConnectivityService>>
    connectivityServiceProvider("connectivityServiceProvider", [](di::Ref& ref) {
        return std::make_shared<ConnectivityService>(
            ref.read(connectivityPluginProvider), ref.read(buildSettingsProvider).apiBaseUrls,
            ref.read(api::desktopTransportFactoryProvider), ref.read(api::pingRecordProvider));
    });

} // namespace tavrel::connectivity
