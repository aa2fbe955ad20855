#pragma once

#include <QString>
#include <QUrl>
#include <deque>

#include "base/time/clock.h"

namespace tavrel::platform {

/// Whether a hosted window's main frame may navigate to `url`: https, plain http only when
/// `allowPlainHttp` (an http address of the client's own data), and about:blank. Anything else
/// (mailto:, ftp:, file:, a program's own scheme, javascript:, data:) is cancelled.
bool mainFrameNavigationAllowed(const QUrl& url, bool allowPlainHttp);

/// Whether the web engine's network error `netError` (Chromium's code, negative) says a server
/// answered the main document with what cannot be used: a redirect that leads nowhere (another
/// program's scheme, a file, a loop, a broken Location) or a broken answer. False for the
/// failures of the way to it (no connection, no such host, a refused certificate, a connection
/// closed before any answer).
bool loadFailedOnAnswer(int netError);

/// Whether a frame inside a hosted page may navigate to `url`: web addresses and the documents
/// a page makes itself (about:, data:, blob:); never an address the system would hand to
/// another program.
bool subFrameNavigationAllowed(const QUrl& url);

/// What a hosted window's title strip shows: its title while the page is still blank or of
/// `home` (the origin whose pages the window speaks for), else the page's own origin, so the
/// user sees they left the service's pages. With no `home` every page shows its origin.
QString hostedStripText(const QString& title, const QUrl& home, const QUrl& document);

/// The Chromium feature that gives every document an agent cluster of its own origin, so that
/// `document.domain` set by a page never opens it to a document of another port or host.
inline constexpr char kOriginKeyedClusters[] = "OriginAgentClusterDefaultEnable";

/// The web engine's Chromium flags `current` (QTWEBENGINE_CHROMIUM_FLAGS) with what hosted pages
/// need: the origin-keyed clusters feature joined to the flags' own `--enable-features` list, or
/// a list of its own. Other flags stay as they are.
QByteArray hostedPageChromiumFlags(const QByteArray& current);

/// The pop-ups one window may hand to the system browser: web addresses only, only after a
/// user gesture, and at most kPopUpsPerMinute in any minute.
class PopUpGate {
public:
    static constexpr int kPopUpsPerMinute = 3;
    explicit PopUpGate(Clock& clock) : m_clock(&clock) { }
    /// True when this pop-up may go to the browser (and counts it).
    bool admit(const QUrl& url, bool userInitiated);

private:
    Clock* m_clock;
    std::deque<qint64> m_admitted;
};

} // namespace tavrel::platform
