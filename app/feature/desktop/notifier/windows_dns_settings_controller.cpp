#include "windows_dns_settings_controller.h"

#include <QVariantMap>

#include "app/core/qml/qml_scope.h"
#include "app/core/vpn/desktop/windows_dns_settings.h"
#include "app/feature/desktop/notifier/desktop_controllers.h"
#include "base/logging/error_hooks.h"
#include "base/time/clock.h"
#include "base/time/container_clock.h"
#include "base/async/latch.h"

namespace tavrel::desktop {

using vpn::WindowsDnsError;
using vpn::WindowsDnsException;

namespace {
QString errorKey(WindowsDnsError error)
{
    switch (error) {
    case WindowsDnsError::invalidAddress: return QStringLiteral("settings.dns.invalidAddress");
    case WindowsDnsError::duplicate: return QStringLiteral("settings.dns.duplicate");
    case WindowsDnsError::saveFailed: return QStringLiteral("settings.dns.saveFailed");
    }
    return QStringLiteral("settings.dns.saveFailed");
}
} // namespace

WindowsDnsSettingsController::WindowsDnsSettingsController(QObject* parent) : QObject(parent)
{ }

void WindowsDnsSettingsController::componentComplete()
{
    m_container = qml::containerOf(this);
    if (!m_container) return;
    m_subscription = m_container->listen(vpn::windowsDnsSettingsProvider,
                                         [this](const vpn::WindowsDnsSettings&) { emit settingsChanged(); });
    emit settingsChanged();
}

bool WindowsDnsSettingsController::enabled() const
{
    return m_container && m_container->read(vpn::windowsDnsEnabledProvider);
}

QString WindowsDnsSettingsController::statusKey() const
{
    return m_status.isEmpty() ? QStringLiteral("settings.dns.applyHint") : m_status;
}

QString WindowsDnsSettingsController::localDescriptionKey() const
{
    const bool mobile = m_container && m_container->read(vpn::windowsDnsSettingsProvider).useMobileBootstrap();
    return mobile ? QStringLiteral("settings.dns.mobileLocalDescription")
                  : QStringLiteral("settings.dns.localDescription");
}

QVariantList WindowsDnsSettingsController::rows(bool isLocal) const
{
    QVariantList out;
    if (!m_container) return out;
    const vpn::WindowsDnsSettings settings = m_container->read(vpn::windowsDnsSettingsProvider);
    const QString chosen = isLocal ? settings.local() : settings.remote();
    const QString preset = isLocal ? vpn::kWindowsDnsLocalPresets.first() : vpn::kWindowsDnsRemotePresets.first();
    const QStringList& custom = isLocal ? settings.customLocal() : settings.customRemote();
    for (const QString& address : settings.choices(isLocal)) {
        out << QVariantMap{{"address", address},
                           {"selected", address == chosen},
                           {"isDefault", address == preset},
                           {"isCustom", custom.contains(address)},
                           {"key", (isLocal ? QStringLiteral("local-") : QStringLiteral("remote-")) + address}};
    }
    return out;
}

void WindowsDnsSettingsController::setStatus(const QString& key)
{
    m_status = key;
    emit statusChanged();
}

void WindowsDnsSettingsController::choose(const QString& address, bool isLocal)
{
    if (!m_container) return;
    const vpn::WindowsDnsSettings settings = m_container->read(vpn::windowsDnsSettingsProvider);
    if ((isLocal ? settings.local() : settings.remote()) == address) return;
    const auto notifier = m_container->notifier(vpn::windowsDnsSettingsProvider);
    startSave([notifier, address, isLocal] { return notifier->select(address, isLocal); });
}

void WindowsDnsSettingsController::remove(const QString& address, bool isLocal)
{
    if (!m_container) return;
    const auto notifier = m_container->notifier(vpn::windowsDnsSettingsProvider);
    startSave([notifier, address, isLocal] { return notifier->remove(address, isLocal); });
}

void WindowsDnsSettingsController::reset()
{
    if (!m_container) return;
    const auto notifier = m_container->notifier(vpn::windowsDnsSettingsProvider);
    startSave([notifier] { return notifier->reset(); });
}

void WindowsDnsSettingsController::startSave(std::function<QCoro::Task<>()> action)
{
    auto ticket = m_saveGate.enter(clockOf(m_container));
    if (ticket) save(this, std::move(action), std::move(ticket));
}

QCoro::Task<> WindowsDnsSettingsController::save(QPointer<WindowsDnsSettingsController> self,
                                                 std::function<QCoro::Task<>()> action,
                                                 widgets::ActionGate::Ticket ticket)
{
    QString outcome = QStringLiteral("settings.dns.saved");
    try {
        co_await action();
    } catch (...) {
        rethrowIfAbandoned();
        // Every failure of a choice or reset reads the same here; the record is unchanged.
        outcome = QStringLiteral("settings.dns.saveFailed");
    }
    if (!self) co_return;
    self->setStatus(outcome);
    ticket.release();
}

QString WindowsDnsSettingsController::dialogTitleKey() const
{
    if (m_dialog && m_dialog->original) return QStringLiteral("settings.dns.editTitle");
    return dialogIsLocal() ? QStringLiteral("settings.dns.addLocal") : QStringLiteral("settings.dns.addRemote");
}

QString WindowsDnsSettingsController::dialogConfirmKey() const
{
    return m_dialog && m_dialog->original ? QStringLiteral("settings.dns.save") : QStringLiteral("settings.dns.add");
}

QString WindowsDnsSettingsController::dialogHint() const
{
    return dialogIsLocal() ? QStringLiteral("223.5.5.5") : QStringLiteral("tls://1.1.1.1");
}

void WindowsDnsSettingsController::openDialog(Dialog dialog)
{
    if (addSubmitting() || saving()) return;
    m_dialog = std::move(dialog);
    m_addErrorKey.clear();
    emit addChanged();
}

void WindowsDnsSettingsController::openAdd(bool isLocal)
{
    openDialog(Dialog{isLocal, std::nullopt});
}

void WindowsDnsSettingsController::openEdit(const QString& address, bool isLocal)
{
    if (!m_container) return;
    const vpn::WindowsDnsSettings settings = m_container->read(vpn::windowsDnsSettingsProvider);
    // Only the user's own entries change; a preset stays as it is.
    if (!(isLocal ? settings.customLocal() : settings.customRemote()).contains(address)) return;
    openDialog(Dialog{isLocal, address});
}

void WindowsDnsSettingsController::closeDialog()
{
    if (addSubmitting() || !m_dialog) return;
    m_dialog.reset();
    emit addChanged();
}

void WindowsDnsSettingsController::submitDialog(const QString& text)
{
    if (!m_container || !m_dialog) return;
    auto ticket = m_addGate.enter(clockOf(m_container));
    if (ticket) add(this, text, m_dialog->isLocal, m_dialog->original, std::move(ticket));
}

QCoro::Task<> WindowsDnsSettingsController::add(QPointer<WindowsDnsSettingsController> self, QString text, bool isLocal,
                                                std::optional<QString> original, widgets::ActionGate::Ticket ticket)
{
    self->m_addErrorKey.clear();
    emit self->addChanged();
    emit self->addChanged();
    const auto notifier = self->m_container->notifier(vpn::windowsDnsSettingsProvider);
    std::optional<QString> error;
    std::exception_ptr other;
    try {
        if (original) co_await notifier->replace(*original, text, isLocal);
        else co_await notifier->select(text, isLocal, true);
    } catch (const WindowsDnsException& e) {
        error = errorKey(e.error());
    } catch (...) {
        rethrowIfAbandoned();
        other = std::current_exception();
    }
    if (!self) co_return;
    if (error) self->m_addErrorKey = *error;
    ticket.release();
    if (other) {
        reportUncaughtError(other);
        co_return;
    }
    if (!error) {
        self->setStatus(QStringLiteral("settings.dns.saved"));
        self->m_dialog.reset();
        emit self->addChanged();
    }
}

} // namespace tavrel::desktop
