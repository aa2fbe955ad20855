#include "home_header_model.h"

#include "app/core/identity/app_info.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "app/feature/home/model/home_texts.h"
#include "app/feature/node/notifier/node_notifier.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"
#include "base/time/container_clock.h"

namespace tavrel::home {

void HomeHeaderModel::attach()
{
    QPointer<HomeHeaderModel> self(this);
    const auto refresh = [self](const auto&) {
        if (self) self->update();
    };
    try {
        auto& c = *container();
        keep(c.listen(appInfoProvider, std::function<void(const AsyncValue<AppInfoEntity>&)>(refresh)));
        keep(c.listen(vpn::isAutoConnectModeProvider, std::function<void(const bool&)>(refresh)));
        keep(c.listen(vpn::selectedRegionProvider, std::function<void(const std::optional<node::Region>&)>(refresh)));
        keep(c.listen(vpn::selectedLineIdProvider, std::function<void(const std::optional<QString>&)>(refresh)));
        keep(c.listen(vpn::outboundModeNotifierProvider, std::function<void(const vpn::OutboundMode&)>(refresh)));
        keep(c.listen(node::nodeNotifierProvider, std::function<void(const node::NodeState&)>(refresh)));
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::app().error(QStringLiteral("home header: selection unavailable"),
                                     describeError(std::current_exception()));
    }
    update();
}

void HomeHeaderModel::update()
{
    if (!container()) return;
    auto& c = *container();
    QString name, region, mode = m_modeText;
    try {
        const auto info = c.read(appInfoProvider).valueOrNull();
        name = info ? info->name : QString();
        const auto lineId = c.read(vpn::selectedLineIdProvider);
        const node::NodeState nodes = c.read(node::nodeNotifierProvider);
        const auto* loaded = std::get_if<node::NodeStateSuccess>(nodes.get());
        region = buildRegionText(c.read(vpn::isAutoConnectModeProvider), lineId,
                                 withLoadedLines(c.read(vpn::selectedRegionProvider), lineId,
                                                 loaded ? loaded->regions : std::vector<node::Region>{}));
        mode = outboundModeText(c.read(vpn::outboundModeNotifierProvider));
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::app().error(QStringLiteral("home header: selection unavailable"),
                                     describeError(std::current_exception()));
    }
    if (name == m_appName && region == m_regionText && mode == m_modeText) return;
    m_appName = name;
    m_regionText = region;
    m_modeText = mode;
    emit changed();
}

void OutboundModeModel::componentComplete()
{
    m_container = qml::containerOf(this);
    if (!m_container) return;
    QPointer<OutboundModeModel> self(this);
    try {
        m_subscription = m_container->listen(
            vpn::outboundModeNotifierProvider,
            [self](const vpn::OutboundMode& mode) {
                const int index = mode == vpn::OutboundMode::rule ? 0 : 1;
                if (!self || self->m_index == index) return;
                self->m_index = index;
                emit self->changed();
            },
            true);
        m_connection = m_container->listen(
            vpn::isVpnConnectedProvider,
            [self](const bool& connected) {
                if (!self || self->m_connected == connected) return;
                self->m_connected = connected;
                // A new connection takes the mode as it is now.
                self->m_changedWhileConnected = false;
                emit self->changed();
            },
            true);
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::app().error(QStringLiteral("outbound mode unavailable"),
                                     describeError(std::current_exception()));
    }
}

void OutboundModeModel::choose(int index)
{
    if (!m_container) return;
    auto ticket = m_gate.enter(clockOf(m_container));
    if (!ticket) return;
    const auto mode = m_container->notifier(vpn::outboundModeNotifierProvider);
    if (m_connected && index != m_index) {
        m_changedWhileConnected = true;
        emit changed();
    }
    auto change = index == 1 ? mode->setGlobalMode() : mode->setRuleMode();
    widgets::ActionGate::holdDuring(std::move(ticket), std::move(change));
}

} // namespace tavrel::home
