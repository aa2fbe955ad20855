#include "connection_detail_controller.h"

#include "app/core/qml/qml_scope.h"
#include "app/core/share/share_service.h"
#include "app/core/vpn/desktop/windows_dns_settings.h"
#include "app/feature/server_list/notifier/simulated_connection.h"
#include "base/async/async_value.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::server_list {

ConnectionDetailController::ConnectionDetailController(QObject* parent) : QObject(parent)
{ }

ConnectionDetailController::~ConnectionDetailController() = default;

void ConnectionDetailController::componentComplete()
{
    attach(qml::containerOf(this));
}

void ConnectionDetailController::attach(di::Container* container)
{
    m_container = container;
    if (!m_container) return;
    m_clock = m_container->read(clockProvider);
    m_since = m_clock->now();
    QPointer<ConnectionDetailController> self(this);
    // The timer counts from when the connection was made, not from when the page opened.
    m_connection = m_container->listen(
        globalConnectionStateProvider,
        [self](const VpnConnectionState& state) {
            if (!self || !state.connectedAt || state.serverName != self->m_info.serverName) return;
            self->m_since = *state.connectedAt;
            self->tick();
        },
        true);
    try {
        m_dns = m_container->listen(vpn::windowsDnsSettingsProvider, [self](const auto&) {
            if (self) emit self->changed();
        });
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::app().warning(QStringLiteral("connection detail: DNS settings unavailable: ")
                                       + QString::fromStdString(describeError(std::current_exception())));
    }
    tick();
    scheduleTick();
    emit changed();
}

void ConnectionDetailController::scheduleTick()
{
    QPointer<ConnectionDetailController> self(this);
    m_timer = m_clock->schedule(kTick, [self]() {
        if (!self) return;
        self->tick();
        self->scheduleTick();
    });
}

void ConnectionDetailController::tick()
{
    if (!m_clock) return;
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(m_clock->now() - m_since).count();
    const QString next = elapsedText(seconds);
    if (next == m_elapsed) return;
    m_elapsed = next;
    emit elapsedChanged();
}

std::vector<ConnectionFact> ConnectionDetailController::currentFacts() const
{
    QString remote;
    if (m_container) {
        try {
            remote = m_container->read(vpn::windowsDnsSettingsProvider).remote();
        } catch (...) {
            rethrowIfAbandoned();
            // The row then reads "—": the choice could not be read.
        }
    }
    return connectionFacts(m_info, remote);
}

QVariantList ConnectionDetailController::facts() const
{
    QVariantList out;
    for (const auto& f : currentFacts()) out.append(QVariantMap{{"label", f.label}, {"value", f.value}});
    return out;
}

QString ConnectionDetailController::shareText() const
{
    return connectionShareText(m_info, m_elapsed, currentFacts());
}

void ConnectionDetailController::share()
{
    copy(shareText());
}

QCoro::Task<> ConnectionDetailController::copy(QString text)
{
    const std::function<void(bool)> report = [this](bool copied) { emit shared(copied); };
    auto copying = ShareService::copy(std::move(text), this, report, QStringLiteral("connection detail"));
    co_await std::move(copying);
}

void ConnectionDetailController::disconnectServer()
{
    if (m_container) ConnectionService::disconnectServer(*m_container);
}

} // namespace tavrel::server_list
