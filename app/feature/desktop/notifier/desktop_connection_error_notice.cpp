#include "desktop_connection_error_notice.h"

#include "app/core/vpn/vpn_connection_notifier.h"

namespace tavrel::desktop {

std::optional<vpn::VpnConnectionFailure> desktopConnectionFailure(const vpn::VpnConnectionState& state)
{
    if (const auto* error = state.as<vpn::VpnConnectionState::Error>()) return error->failure;
    return std::nullopt;
}

std::function<std::optional<vpn::VpnConnectionFailure>()> currentConnectionErrorReader(di::Container& container)
{
    QPointer<di::Container> guarded(&container);
    return [guarded]() -> std::optional<vpn::VpnConnectionFailure> {
        if (!guarded) return std::nullopt;
        return desktopConnectionFailure(guarded->read(vpn::vpnConnectionNotifierProvider));
    };
}

DesktopConnectionErrorNotice::DesktopConnectionErrorNotice(DesktopConnectionErrorNoticeHost host, QObject* parent)
    : QObject(parent), m_host(std::move(host))
{ }

void DesktopConnectionErrorNotice::observe(std::optional<vpn::VpnConnectionFailure> failure)
{
    if (failure == m_lastFailure) return;
    // The failure told, the tunnel it warned of now confirmed stopped: a dialog still shown
    // says so in place, and no second dialog comes.
    if (failure && m_shownFailure && m_shownFailure == m_lastFailure
        && vpn::failureOnceTunnelStopped(*m_shownFailure) == failure) {
        m_lastFailure = m_shownFailure = failure;
        if (m_showing && m_host.retextDialog)
            m_host.retextDialog(vpn::desktopConnectionErrorTitleKey(*failure),
                                vpn::desktopConnectionErrorTextKey(*failure));
        return;
    }
    m_lastFailure = failure;
    if (!failure) m_shownFailure.reset();
    const int generation = ++m_generation;
    // A cleared error resets the memory: the same failure later counts as new.
    if (!failure) return;
    QPointer<DesktopConnectionErrorNotice> self(this);
    m_host.afterFrame([self, generation, shown = *failure] {
        // Still mounted is the guard itself.
        if (self) self->checkAfterFrame(generation, shown);
    });
}

void DesktopConnectionErrorNotice::checkAfterFrame(int generation, vpn::VpnConnectionFailure failure)
{
    if (m_generation != generation) return;
    if (m_showing) return;
    if (!m_host.pageOnTop || !m_host.pageOnTop()) return;
    if (!m_host.readCurrentError) return;
    const std::optional<vpn::VpnConnectionFailure> current = m_host.readCurrentError();
    if (!current || *current != failure) return;
    m_showing = true;
    m_shownFailure = failure;
    QPointer<DesktopConnectionErrorNotice> self(this);
    m_host.showDialog(vpn::desktopConnectionErrorTitleKey(failure), vpn::desktopConnectionErrorTextKey(failure),
                      [self] {
                          if (self) self->m_showing = false;
                      });
}

} // namespace tavrel::desktop
