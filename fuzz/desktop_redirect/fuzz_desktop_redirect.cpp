// The desktop redirect resolution's handling of what the service answers: the address a page
// asks for, then up to six answers, each a status and a Location header, exactly as the
// resolution steps through them (without the requests).
//
// Input: the first address, then for each hop a line "<status byte><Location>", lines split at '\n'.
#include <cstddef>
#include <cstdint>

#include "app/core/api/desktop_redirect_location.h"
#include "app/core/api/http_types.h"

using namespace tavrel;
using namespace tavrel::api;

namespace {

const int kStatuses[] = {200, 204, 301, 302, 303, 304, 307, 308, 400, 404, 500, 302};

// Failures and log lines show no query: what follows the '?' of an address stays out.
void checkShown(const QUrl& shown)
{
    if (shown.hasQuery() || shown.hasFragment()) __builtin_trap();
    volatile qsizetype sink = targetOf(shown).size();
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QList<QByteArray> lines = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n');
    const QString url = QString::fromUtf8(lines.value(0));
    volatile bool resolvable = shouldResolveDesktopRedirect(
        url, {QString::fromUtf8(lines.value(1)), QStringLiteral("https://api.example.test")});
    (void)resolvable;

    const QUrl first(url, QUrl::StrictMode);
    if (!first.isValid()) return 0;
    QUrl current = first;
    for (int hop = 0; hop <= kMaxDesktopRedirects; ++hop) {
        if (const auto unsupported = unsupportedRedirectAddress(current)) {
            checkShown(unsupported->uri);
            volatile qsizetype sink = unsupported->toString().size();
            (void)sink;
            return 0;
        }
        checkShown(redirectAddressWithoutQuery(current));
        const QByteArray answer = lines.value(hop + 1);
        const int status = answer.isEmpty() ? 302 : kStatuses[std::uint8_t(answer[0]) % std::size(kStatuses)];
        const DesktopRedirectHop next = desktopRedirectHop(first, current, hop, status, answer.mid(1));
        if (next.failure) {
            checkShown(next.failure->uri);
            volatile qsizetype sink = next.failure->toString().size();
            (void)sink;
            return 0;
        }
        if (!next.next) {
            volatile qsizetype sink = current.toString(QUrl::FullyEncoded).size();
            (void)sink;
            return 0;
        }
        current = *next.next;
    }
    // Six redirects always end in the limit's failure, never past it.
    __builtin_trap();
}
