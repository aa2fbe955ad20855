#pragma once

// The decisions of the desktop redirect resolution that depend only on what the service
// answered (status and Location), apart from the requests that fetch them.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace tavrel::api {

/// Why a service redirect address could not be resolved, and where (never with the query).
struct DesktopRedirectException {
    QString message;
    /// Scheme, host, port and path of the address concerned.
    QUrl uri;
    /// The status of a server's answer that ended the chain (400 or above); none when no
    /// server said no (the way to it failed, or its answer made no sense).
    std::optional<int> status;
    /// A server's answer ended the chain: an error status, or a redirect that cannot be followed
    /// (no Location, an address no hop can request, one redirect too many). False when no server
    /// answered: the way to it failed.
    bool answered = false;

    /// "DesktopRedirectException: " message " (" address ")".
    QString toString() const;
    bool operator==(const DesktopRedirectException&) const = default;
};

/// At most this many redirects follow the first request.
inline constexpr int kMaxDesktopRedirects = 5;

/// True when `url` parses, is on one of the service's API hosts (the scheme, host and port of
/// one of `apiBaseUrls`) and its path begins with "/api/redirect/". The client follows only the
/// service's own redirects by hand; the same path elsewhere is any site's.
bool shouldResolveDesktopRedirect(const QString& url, const QStringList& apiBaseUrls);

/// Scheme, host, port and path of `url`: what failures and log lines may show of it.
QUrl redirectAddressWithoutQuery(const QUrl& url);

/// "Unsupported redirect URL" for an address a hop cannot request (not http or https, or no
/// host); nothing for one it can. `answered`: a server's redirect named it.
std::optional<DesktopRedirectException> unsupportedRedirectAddress(const QUrl& address, bool answered = false);

/// What the answer to one hop means: the next address to request, the failure that ends the
/// chain, or neither when `current` is the resolved address.
struct DesktopRedirectHop {
    std::optional<QUrl> next;
    std::optional<DesktopRedirectException> failure;
    bool operator==(const DesktopRedirectHop&) const = default;
};

/// The hop `hop` (0 for `first`) asked for `current` and got `status` with the "location"
/// header `location` (empty when missing). A redirect's Location is resolved against `current`.
DesktopRedirectHop desktopRedirectHop(const QUrl& first, const QUrl& current, int hop, int status,
                                      const QByteArray& location);

} // namespace tavrel::api
