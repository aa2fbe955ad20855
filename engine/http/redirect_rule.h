#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <expected>

namespace tavrel::engine::http {

/// 301, 302, 303, 307 or 308: the answer names another address in its Location.
bool isRedirectStatus(int status);

/// Same scheme, host and port (the scheme's own port when none is named).
bool sameOrigin(const QUrl& a, const QUrl& b);

/// Where a client that follows a redirect goes next, and how.
struct RedirectHop {
    QUrl url;
    QByteArray method; ///< always the method of the request that was redirected
    bool operator==(const RedirectHop&) const = default;
};

/// Why a redirect is not followed.
enum class RedirectRefusal {
    badLocation, ///< no Location, or one that is not an http(s) address
    downgrade, ///< from https to plain http
    otherOrigin, ///< the request speaks for the account and may not leave its origin
    methodChange, ///< a 301/302/303 to a request that is neither GET nor HEAD
};

/// The one redirect rule of the clients that follow redirects by themselves. A hop keeps the
/// method and the body: a 301, 302 or 303 would turn any other method into a GET on the
/// way, so it is refused instead of sending something the caller did not ask for. A request
/// whose headers speak for someone (`originBound`) never leaves the origin it was sent to.
std::expected<RedirectHop, RedirectRefusal> nextRedirectHop(const QByteArray& method, const QUrl& from, int status,
                                                            const QByteArray& location, bool originBound);

/// What a refused redirect's failure says; the address it named goes to the log only.
QString redirectRefusalText(RedirectRefusal refusal);

/// The address a Location names from `from`, as the log prints it: never its query.
QString redirectTargetForLog(const QUrl& from, const QByteArray& location);

} // namespace tavrel::engine::http
