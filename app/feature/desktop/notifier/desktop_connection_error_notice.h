#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "base/di/container.h"
#include "app/core/vpn/vpn_connection_state.h"

namespace tavrel::desktop {

/// The failure the notice looks at: that of an `error` state; none for every other state, a
/// permission error included.
std::optional<vpn::VpnConnectionFailure> desktopConnectionFailure(const vpn::VpnConnectionState& state);
/// Reads the VPN connection's failure at the moment of the call (not at build).
std::function<std::optional<vpn::VpnConnectionFailure>()> currentConnectionErrorReader(di::Container& container);

/// The translation key of the notice's button.
inline constexpr const char* kDesktopConnectionErrorOkKey = "common.ok";

/// What the notice needs of the page it sits on.
struct DesktopConnectionErrorNoticeHost {
    /// Runs the callback once the current frame has been drawn.
    std::function<void(std::function<void()>)> afterFrame;
    /// True while the page's route is the topmost one (nothing covers it).
    std::function<bool()> pageOnTop;
    /// The failure of the connection's state now (none when it is not an error state).
    std::function<std::optional<vpn::VpnConnectionFailure>()> readCurrentError;
    /// Shows the modal dialog; `closed` must run once the dialog has gone, however it went.
    std::function<void(QString titleKey, QString textKey, std::function<void()> closed)> showDialog;
    /// Changes the words of the dialog shown.
    std::function<void(QString titleKey, QString textKey)> retextDialog;
};

/// Turns each new error of the VPN connection into one dialog, "connection failed" or, for a
/// connection that dropped, "connection dropped": never two at
/// once, never for an error that is gone or covered by another page by the time the frame is
/// drawn, and not again for the same error until the error has cleared. A dialog that warns the
/// tunnel may still be up takes the failure's later words once the helper confirmed its stop.
class DesktopConnectionErrorNotice : public QObject {
    Q_OBJECT
public:
    explicit DesktopConnectionErrorNotice(DesktopConnectionErrorNoticeHost host, QObject* parent = nullptr);

    /// The page shows a new state whose failure is `failure` (none for any state that is not an
    /// error, a permission error included).
    void observe(std::optional<vpn::VpnConnectionFailure> failure);

    /// The last failure seen.
    const std::optional<vpn::VpnConnectionFailure>& lastFailure() const { return m_lastFailure; }
    int generation() const { return m_generation; }
    bool showing() const { return m_showing; }

private:
    void checkAfterFrame(int generation, vpn::VpnConnectionFailure failure);

    DesktopConnectionErrorNoticeHost m_host;
    std::optional<vpn::VpnConnectionFailure> m_lastFailure;
    /// The failure the last dialog was about, until the connection shows no failure.
    std::optional<vpn::VpnConnectionFailure> m_shownFailure;
    int m_generation = 0;
    bool m_showing = false;
};

} // namespace tavrel::desktop
