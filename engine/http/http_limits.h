#pragma once

#include <QtGlobal>
#include <optional>

#include "base/time/clock.h"

namespace tavrel::engine::http {

/// The limits of one HTTP exchange, in the same words for every client of the program: the API
/// client, the engine package's client, the network tools' client and the speed test's
/// download. An empty time or size means no limit. Each client reads what it can limit: the API
/// client all but `send`; the engine package's client the three phases and the redirects; the
/// tools' client `head`, `total`, the size and the redirects; the download the redirects.
struct HttpLimits {
    /// From the start until the connection is up (TLS included).
    std::optional<Millis> connect{};
    /// From the connection up until the request is sent.
    std::optional<Millis> send{};
    /// From the request sent until the answer, restarted by every piece of it that arrives.
    std::optional<Millis> receive{};
    /// From the start until the answer's head: the whole exchange, for head-only requests.
    std::optional<Millis> head{};
    /// From the start until the whole answer is in, however steadily it trickles.
    std::optional<Millis> total{};
    /// The most bytes an answer's body may have; a larger one is refused as it arrives.
    std::optional<qint64> maxBodyBytes{};
    /// The most redirects followed for one request.
    int maxRedirects = 0;
    bool operator==(const HttpLimits&) const = default;
};

/// Waiting for a connection, for the request to go out, and between two pieces of an answer.
inline constexpr Millis kConnectLimit{15000};
inline constexpr Millis kSendLimit{15000};
inline constexpr Millis kReceiveLimit{15000};
/// The longest a whole answer may take, however steadily it trickles.
inline constexpr Millis kExchangeLimit{30000};
/// Redirects followed for one request, by every client that follows them.
inline constexpr int kMaxRedirects = 5;
/// The most an API answer's body may hold: the largest real one (a line's nodes) is well
/// below a megabyte.
inline constexpr qint64 kApiBodyLimit = 8 * 1024 * 1024;
/// The most an answer to one of the network tools may hold.
inline constexpr qint64 kToolBodyLimit = 5 * 1024 * 1024;

/// The API client's request, unless the caller sets its own.
inline constexpr HttpLimits kApiLimits{
    .connect = kConnectLimit,
    .receive = kReceiveLimit,
    .total = kExchangeLimit,
    .maxBodyBytes = kApiBodyLimit,
    .maxRedirects = kMaxRedirects,
};
/// The engine package's client: limits on each phase, none on the whole or on the size.
inline constexpr HttpLimits kEngineLimits{
    .connect = kConnectLimit,
    .send = kSendLimit,
    .receive = kReceiveLimit,
    .maxRedirects = kMaxRedirects,
};
/// A network tool's request, unless the tool sets its own time or size.
inline constexpr HttpLimits kToolLimits{
    .total = kExchangeLimit,
    .maxBodyBytes = kToolBodyLimit,
    .maxRedirects = kMaxRedirects,
};
/// The speed test's download: it runs until the test stops it and only counts the body.
inline constexpr HttpLimits kDownloadLimits{
    .maxRedirects = kMaxRedirects,
};

} // namespace tavrel::engine::http
