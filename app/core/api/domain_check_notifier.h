#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/core/api/http_transport.h"
#include "app/core/api/ping_record.h"
#include "base/di/container.h"

namespace tavrel {
struct BuildSettings;
}

namespace tavrel::api {

/// The path every API host answers with a success envelope.
inline constexpr const char* kPingPath = "/api/ping";

/// Pings every base URL at once through an anonymous API client; the first that answers with
/// success wins, whatever its place in the list, and is noted in `answers` (when given). When
/// none does, the first base URL, once the last probe has ended.
QCoro::Task<QString> checkApiHosts(QStringList baseUrls, QString responseKey,
                                   std::shared_ptr<DesktopTransportFactory> transports,
                                   std::shared_ptr<PingRecord> answers = nullptr);

/// The API base URL the client uses: the first live one of the configured hosts.
class DomainCheckNotifier : public di::AsyncNotifier<QString> {
public:
    DomainCheckNotifier(QStringList baseUrls, QString responseKey, std::shared_ptr<DesktopTransportFactory> transports,
                        std::shared_ptr<PingRecord> answers = nullptr)
        : m_baseUrls(std::move(baseUrls)), m_responseKey(std::move(responseKey)), m_transports(std::move(transports)),
          m_answers(std::move(answers))
    { }

protected:
    /// For stand-ins in tests that compute the result their own way.
    DomainCheckNotifier() = default;
    QCoro::Task<QString> build() override;

private:
    QStringList m_baseUrls;
    QString m_responseKey;
    std::shared_ptr<DesktopTransportFactory> m_transports;
    std::shared_ptr<PingRecord> m_answers;
};

/// Kept alive; start-up waits for it at most 5 s, the API client follows it.
extern const di::AsyncNotifierProvider<DomainCheckNotifier> domainCheckNotifierProvider;

/// The base URL in use: the check's result, or the first base URL while it has none.
QString chosenBaseUrl(const AsyncValue<QString>& check, const BuildSettings& settings);

/// The host names of the test API host and the production API hosts (`appApiHosts`).
QSet<QString> appApiHosts(const BuildSettings& settings);
extern const di::Provider<QSet<QString>> appApiHostsProvider;

} // namespace tavrel::api

namespace tavrel {
// Start-up names the host check without the api prefix.
using api::DomainCheckNotifier;
using api::domainCheckNotifierProvider;
} // namespace tavrel
