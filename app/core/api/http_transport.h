#pragma once

#include <QNetworkProxy>
#include <QObject>
#include <QSslConfiguration>
#include <map>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/api/http_types.h"
#include "base/di/container.h"
#include "base/time/clock.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace tavrel {
struct BuildSettings;
}

namespace tavrel::api {

/// Sends one request and gives its answer (of any status) or its transport failure.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    /// Sends `request`; never throws.
    virtual QCoro::Task<HttpOutcome> send(HttpRequest request) = 0;
    /// Ends every request in flight with a `cancel` failure; later sends fail the same way.
    virtual void close() = 0;
    /// As close(), but a request in flight that reports an end runs to its answer: the
    /// transport is replaced, and the service must still hear that end exactly once.
    virtual void retire() = 0;
};

/// The platform transport on QNetworkAccessManager: one proxy setting, TLS always verified
/// against the configured authorities, limits measured on the injected clock.
class QtHttpTransport final : public QObject,
                              public HttpTransport,
                              public std::enable_shared_from_this<QtHttpTransport> {
public:
    QtHttpTransport(const QNetworkProxy& proxy, QSslConfiguration tls, Clock& clock);
    ~QtHttpTransport() override;

    QCoro::Task<HttpOutcome> send(HttpRequest request) override;
    void close() override;
    void retire() override;

private:
    struct Flight;
    /// Ends the requests in flight (all, or all but those reporting an end) and takes no more.
    void cancelInFlight(bool keepEndReports);
    /// One exchange, its redirect answer included.
    QCoro::Task<HttpOutcome> sendHop(HttpRequest request);
    QNetworkAccessManager* m_manager;
    QSslConfiguration m_tls;
    Clock* m_clock;
    bool m_closed = false;
    std::map<QNetworkReply*, std::shared_ptr<Flight>> m_inFlight;
};

/// The port of the engine's local mixed proxy on 127.0.0.1 while the VPN is up; the engine's
/// run-time configuration and options listen there.
inline constexpr quint16 kLocalProxyPort = 13334;

/// Makes the desktop's HTTP transports (`createDesktopHttpClient`): direct, or every request
/// through the engine's local proxy. Trusts the system's authorities and the build's extra CA.
class DesktopTransportFactory {
public:
    DesktopTransportFactory(QSslConfiguration tls, Clock& clock, quint16 localProxyPort = kLocalProxyPort);
    /// Reads the extra CA file of `settings`; a file that cannot be read is logged and skipped.
    static std::shared_ptr<DesktopTransportFactory> fromSettings(const BuildSettings& settings, Clock& clock,
                                                                 quint16 localProxyPort = kLocalProxyPort);

    /// A new transport; with `useLocalProxy` every request goes through 127.0.0.1 at the proxy port.
    std::shared_ptr<HttpTransport> createDesktopHttpClient(bool useLocalProxy) const;
    Clock& clock() const { return *m_clock; }
    const QSslConfiguration& tls() const { return m_tls; }

private:
    QSslConfiguration m_tls;
    Clock* m_clock;
    quint16 m_port;
};

/// The system's authorities (looked up by the TLS backend as a handshake needs them, never read
/// up front) plus those in `extraCaFile` (when given and readable); one shared value per file.
QSslConfiguration verifiedTlsConfiguration(const QString& extraCaFile);

/// The clock the API client, the host check, redirects and the connectivity gate wait on.
/// Transports for the build's settings, on the network clock.
extern const di::Provider<std::shared_ptr<DesktopTransportFactory>> desktopTransportFactoryProvider;

} // namespace tavrel::api
