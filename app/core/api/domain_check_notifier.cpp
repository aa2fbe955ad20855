#include "domain_check_notifier.h"

#include <QUrl>

#include "app/core/api/dio_http_client.h"
#include "base/async/latch.h"
#include "app/core/settings/build_settings.h"

namespace tavrel::api {

namespace {

struct Race {
    std::shared_ptr<PingRecord> answers;
    std::optional<QString> winner;
    int pending = 0;
    Latch settled;
    std::vector<std::weak_ptr<DioHttpClient>> probes;

    // Each closed probe resumes at once and ends: close a copy of the list.
    void closeProbes() const
    {
        const auto all = probes;
        for (const auto& probe : all)
            if (auto client = probe.lock()) client->close();
    }
};

QCoro::Task<> probeHost(std::shared_ptr<Race> race, QString baseUrl, QString responseKey,
                        std::shared_ptr<DesktopTransportFactory> transports)
{
    // No identity at all: the ping is signed with the timestamp and the secret only.
    ClientSettings anonymous;
    anonymous.baseUrl = baseUrl;
    anonymous.responseKey = responseKey;
    anonymous.isCrypto = false;
    auto client = std::make_shared<DioHttpClient>(anonymous, transports);
    race->probes.push_back(client);
    const auto answer = co_await client->request(QString::fromLatin1(kPingPath), Method::get);
    client->close();
    if (answer && !race->winner) {
        race->winner = baseUrl;
        if (race->answers) race->answers->noteAnswer();
        // The others could change nothing now: they stop rather than retry in the background.
        race->closeProbes();
    }
    if (--race->pending == 0 || race->winner) race->settled.fire();
}

QCoro::Task<QString> runRace(std::shared_ptr<Race> race, QStringList baseUrls, QString responseKey,
                             std::shared_ptr<DesktopTransportFactory> transports)
{
    if (baseUrls.isEmpty()) co_return QString();
    race->pending = int(baseUrls.size());
    for (const QString& url : baseUrls) probeHost(race, url, responseKey, transports);
    co_await race->settled.wait();
    co_return race->winner.value_or(baseUrls.first());
}

} // namespace

QCoro::Task<QString> checkApiHosts(QStringList baseUrls, QString responseKey,
                                   std::shared_ptr<DesktopTransportFactory> transports,
                                   std::shared_ptr<PingRecord> answers)
{
    auto race = std::make_shared<Race>();
    race->answers = std::move(answers);
    return runRace(race, std::move(baseUrls), std::move(responseKey), std::move(transports));
}

QCoro::Task<QString> DomainCheckNotifier::build()
{
    auto race = std::make_shared<Race>();
    race->answers = m_answers;
    // A probe holds its client and the client its transport: nothing would end a probe still
    // waiting when the notifier goes (container disposed, check rebuilt). Its guard is clear
    // by then, so the check ends without publishing into the notifier.
    QObject::connect(this, &QObject::destroyed, [weak = std::weak_ptr<Race>(race)] {
        if (auto r = weak.lock()) r->closeProbes();
    });
    return runRace(race, m_baseUrls, m_responseKey, m_transports);
}

const di::AsyncNotifierProvider<DomainCheckNotifier>
    domainCheckNotifierProvider("domainCheckNotifierProvider", [](di::Ref& ref) {
        const BuildSettings& settings = ref.read(buildSettingsProvider);
        return std::make_shared<DomainCheckNotifier>(settings.apiBaseUrls, settings.responseKey,
                                                     ref.read(desktopTransportFactoryProvider),
                                                     ref.read(pingRecordProvider));
    });

QString chosenBaseUrl(const AsyncValue<QString>& check, const BuildSettings& settings)
{
    if (auto url = check.valueOrNull(); url && !url->isEmpty()) return *url;
    return settings.apiBaseUrls.value(0);
}

QSet<QString> appApiHosts(const BuildSettings& settings)
{
    const QStringList hosts = settings.apiHostNames();
    return QSet<QString>(hosts.begin(), hosts.end());
}

const di::Provider<QSet<QString>> appApiHostsProvider("appApiHostsProvider", [](di::Ref& ref) {
    return appApiHosts(ref.watch(buildSettingsProvider));
});

} // namespace tavrel::api
