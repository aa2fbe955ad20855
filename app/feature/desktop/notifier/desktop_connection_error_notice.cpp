#include "desktop_connection_error_notice.h"

#include <QStringList>

#include "app/core/vpn/vpn_connection_notifier.h"

namespace tavrel::desktop {

namespace {
// The desktop TUN failures that have a text of their own.
const QStringList& knownFailureCodes()
{
    static const QStringList codes = {
        QStringLiteral("helperMissing"),
        QStringLiteral("helperUnreadable"),
        QStringLiteral("helperInvalidFormat"),
        QStringLiteral("helperIncompatible"),
        QStringLiteral("helperArchitectureMismatch"),
        QStringLiteral("installRequired"),
        QStringLiteral("routeConflict"),
        QStringLiteral("authorizationCancelled"),
        QStringLiteral("helperLaunchFailed"),
        QStringLiteral("helperTimeout"),
        QStringLiteral("portOccupied"),
        QStringLiteral("helperVerificationFailed"),
        QStringLiteral("coreStartFailed"),
        QStringLiteral("dataFolderUnwritable"),
    };
    return codes;
}
} // namespace

std::optional<QString> desktopConnectionErrorMessage(const vpn::VpnConnectionState& state)
{
    if (const auto* error = state.as<vpn::VpnConnectionState::Error>()) return error->message;
    return std::nullopt;
}

std::function<std::optional<QString>()> currentConnectionErrorReader(di::Container& container)
{
    QPointer<di::Container> guarded(&container);
    return [guarded]() -> std::optional<QString> {
        if (!guarded) return std::nullopt;
        return desktopConnectionErrorMessage(guarded->read(vpn::vpnConnectionNotifierProvider));
    };
}

QString desktopConnectionErrorTextKey(const QString& message)
{
    static const QString prefix = QStringLiteral("desktopTun.");
    if (message.startsWith(prefix)) {
        const QString code = message.mid(prefix.size());
        if (knownFailureCodes().contains(code)) return QStringLiteral("desktopConnectionError.") + code;
    }
    return QStringLiteral("desktopConnectionError.unknown");
}

DesktopConnectionErrorNotice::DesktopConnectionErrorNotice(DesktopConnectionErrorNoticeHost host, QObject* parent)
    : QObject(parent), m_host(std::move(host))
{ }

void DesktopConnectionErrorNotice::observe(std::optional<QString> errorMessage)
{
    if (errorMessage == m_lastMessage) return;
    m_lastMessage = errorMessage;
    const int generation = ++m_generation;
    // A cleared error resets the memory: the same text later counts as new.
    if (!errorMessage) return;
    QPointer<DesktopConnectionErrorNotice> self(this);
    const QString message = *errorMessage;
    m_host.afterFrame([self, generation, message] {
        // Still mounted is the guard itself.
        if (self) self->checkAfterFrame(generation, message);
    });
}

void DesktopConnectionErrorNotice::checkAfterFrame(int generation, QString message)
{
    if (m_generation != generation) return;
    if (m_showing) return;
    if (!m_host.pageOnTop || !m_host.pageOnTop()) return;
    if (!m_host.readCurrentError) return;
    const std::optional<QString> current = m_host.readCurrentError();
    if (!current || *current != message) return;
    m_showing = true;
    QPointer<DesktopConnectionErrorNotice> self(this);
    m_host.showDialog(QString::fromLatin1(kDesktopConnectionErrorTitleKey), desktopConnectionErrorTextKey(message),
                      [self] {
                          if (self) self->m_showing = false;
                      });
}

} // namespace tavrel::desktop
