#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/api/done.h"
#include "app/core/api/http_transport.h"
#include "app/core/api/interceptors.h"
#include "app/core/api/response_model.h"
#include "app/core/api/response_reading.h"
#include "app/core/api/signed_in_session.h"
#include "app/core/toast/toast.h"
#include "base/di/distinct_provider.h"

namespace tavrel::api {

/// Query items in the order they are sent; values are texts (numbers as decimal text).
using QueryParameters = QList<QPair<QString, QString>>;

/// What a client is made with; fixed for its life.
struct ClientSettings {
    QString baseUrl;
    QString appKey;
    QString platform;
    QString adChannel;
    QString version;
    QString userAgent;
    QString deviceId;
    QString deviceName;
    QString token;
    /// The response key: AES key and IV of "data", and the signing secret.
    QString responseKey;
    /// Answers' "data" is decrypted.
    bool isCrypto = true;
    bool operator==(const ClientSettings&) const = default;
};

/// The options of one `request` call besides path and method.
struct RequestOptions {
    /// The body: an object or list goes as JSON, a text as is; none sends no body.
    std::optional<Json> data;
    QueryParameters queryParameters;
    /// A non-zero errCode (other than 3) or a failure status with an envelope shows its msg.
    bool showErrorToast = true;
    /// The request reports an end (a connection's stop, the sign-out, the account's closing):
    /// it goes out also while the session ends, and a transport switch lets it finish.
    bool reportsEnd = false;
};

/// Whether the API client's traffic goes through the engine's local proxy; a rebuilt client
/// starts on the mode the last switch chose.
class DesktopTransportMode {
public:
    bool useLocalProxy() const { return m_useLocalProxy; }
    void set(bool useLocalProxy) { m_useLocalProxy = useLocalProxy; }

private:
    bool m_useLocalProxy = false;
};
/// The one client of the service's API: identity headers, signature, retries, decryption,
/// sign-out on an expired token and a log line per request, over a switchable transport.
/// Always held in a shared_ptr (requests keep their client alive until they end).
class DioHttpClient : public std::enable_shared_from_this<DioHttpClient> {
public:
    /// Signs the user out; called at most once per 5 s per client.
    using SignOut = TokenExpiryGuard::SignOut;

    /// Starts on the transport `mode` names (direct without one); `resetDesktopTransport`
    /// records its choice there, so a rebuilt client starts where this one was. While `ending`
    /// is active, a client with a token refuses every request but those reporting an end.
    DioHttpClient(ClientSettings settings, std::shared_ptr<DesktopTransportFactory> transports,
                  std::shared_ptr<DesktopTransportMode> mode = nullptr, SignOut onTokenExpired = {},
                  std::shared_ptr<const SessionEnding> ending = nullptr);
    ~DioHttpClient();

    /// Sends a request and ends in the envelope's data mapped by `fromJson` (absent when the
    /// envelope has none or no mapper is given) or in a failure. Never throws.
    template <class T = RawData>
    QCoro::Task<Result<std::optional<T>>> request(QString path, Method method, RequestOptions options = {},
                                                  std::function<T(const Json&)> fromJson = {});

    /// Sends body and query for any method and ends in the envelope's data as raw JSON (null for
    /// none) or a failure; never shows a toast. `method` must be a plain token ("GET", "post", …).
    QCoro::Task<Result<RawData>> requestRaw(QString path, QString method, std::optional<Json> data = std::nullopt,
                                            QueryParameters queryParameters = {});

    /// Closes the client: requests in flight and waiting retries end in a cancel failure.
    void close();
    /// Switches every later request to a new transport (direct, or through the engine's local
    /// proxy) and retires the previous one at once, cancelling what is in flight on it but the
    /// reports of an end, which run to their answer.
    void resetDesktopTransport(bool useLocalProxy);

    const ClientSettings& settings() const { return m_settings; }
    bool usesLocalProxy() const;
    bool isClosed() const;
    /// The headers every request starts with, in their order.
    HeaderList defaultHeaders() const;

    /// Sends one request through the chain; failures are already mapped (toasts included).
    /// Refused with a `cancel` failure, sending nothing, while the session of this client's
    /// token ends, unless `reportsEnd`.
    QCoro::Task<Result<HttpResponse>> send(QByteArray method, QString path, std::optional<Json> data,
                                           QueryParameters query, bool showErrorToast, bool reportsEnd = false);

    /// A transport failure as the caller sees it: a failure status with an envelope body is an
    /// api failure (with its toast unless `showErrorToast` is false or the code is 3), anything
    /// else a dioError.
    static ResponseFailure mapFailure(const HttpFailure& failure, bool showErrorToast);

    struct State;

private:
    static QCoro::Task<Result<std::optional<RawData>>> requestJson(std::shared_ptr<DioHttpClient> self, QString path,
                                                                   Method method, RequestOptions options, bool mapData);

    ClientSettings m_settings;
    std::shared_ptr<State> m_state;
};

template <class T>
QCoro::Task<Result<std::optional<T>>> DioHttpClient::request(QString path, Method method, RequestOptions options,
                                                             std::function<T(const Json&)> fromJson)
{
    static_assert(!std::is_same_v<T, Json>, "map to RawData: Json cannot be a coroutine's expected value");
    // Arguments are copies in this frame; the client stays alive through `self`.
    auto self = shared_from_this();
    auto data = co_await requestJson(self, std::move(path), method, std::move(options), bool(fromJson));
    if (!data) co_return std::unexpected(data.error());
    if (!*data) co_return std::optional<T>();
    Result<T> mapped = mapEnvelopeData(fromJson, (*data)->value);
    if (!mapped) co_return std::unexpected(mapped.error());
    co_return std::optional<T>(std::move(*mapped));
}

/// The running API client, rebuilt (the old one closed) whenever the chosen host, the token,
/// the application information or the device identifier really changes.
extern const di::Provider<std::shared_ptr<DioHttpClient>> httpClientProvider;

extern const di::Provider<std::shared_ptr<DesktopTransportMode>> desktopTransportModeProvider;

/// What the running client is made with (host, identity, token).
extern const di::DistinctProvider<ClientSettings> httpClientSettingsProvider;

/// POST /api/stop_connect with the connection's id: the report that a connection ended, which
/// goes out also while the session ends. No toast.
QCoro::Task<Result<Done>> reportConnectionStop(std::shared_ptr<DioHttpClient> client, QString connectId);

} // namespace tavrel::api
