#include "recommendation_connect.h"

#include <QScopeGuard>
#include <algorithm>

#include "app/core/i18n/translations.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "app/feature/node/notifier/node_notifier.h"
#include "app/feature/node/notifier/server_list_controller.h"
#include "base/async/latch.h"
#include "base/logging/logger.h"

namespace tavrel::recommendation {

namespace {
const logging::Logger& log()
{
    return logging::Logger::named("AIServerRecommendationNotifier");
}
} // namespace

std::optional<ConnectOutcome> ConnectWatch::judge(const vpn::VpnConnectionState& state)
{
    using S = vpn::VpnConnectionState;
    return std::visit(
        overloaded{
            [&](const S::Initial&) -> std::optional<ConnectOutcome> { return failedIfStarted(); },
            [&](const S::Disconnected&) -> std::optional<ConnectOutcome> { return failedIfStarted(); },
            [&](const S::FetchingNodes&) -> std::optional<ConnectOutcome> { return running(); },
            [&](const S::FetchingConfigs&) -> std::optional<ConnectOutcome> { return running(); },
            [&](const S::Connecting&) -> std::optional<ConnectOutcome> { return running(); },
            [&](const S::Disconnecting&) -> std::optional<ConnectOutcome> {
                // Leaving the old connection; the new attempt follows.
                m_leftOld = true;
                return std::nullopt;
            },
            [&](const S::Connected&) -> std::optional<ConnectOutcome> {
                if (!m_leftOld) return std::nullopt;
                return ConnectOutcome{true, QStringLiteral("已连接到 ") + m_serverName};
            },
            [&](const S::Error& e) -> std::optional<ConnectOutcome> {
                return ConnectOutcome{false, connectFailureText(e.failure)};
            },
            [&](const S::PermissionError& e) -> std::optional<ConnectOutcome> {
                return ConnectOutcome{false, e.message.isEmpty() ? QStringLiteral("该线路需要会员权限") : e.message};
            }},
        state.variant());
}

std::optional<ConnectOutcome> ConnectWatch::running()
{
    m_started = true;
    m_leftOld = true;
    return std::nullopt;
}

std::optional<ConnectOutcome> ConnectWatch::failedIfStarted()
{
    if (!m_started) return std::nullopt;
    return ConnectOutcome{false, QStringLiteral("连接失败")};
}

QString connectFailureText(const vpn::VpnConnectionFailure& failure)
{
    // A failure the connection-error notice has words for is told in them, any other in the
    // state's own words.
    const auto noticeText = [&failure]() {
        return Translations()[vpn::desktopConnectionErrorTextKey(failure)].value_or(QStringLiteral("连接失败"));
    };
    const auto stateText = [&failure]() {
        const QString text = failure.message();
        return text.isEmpty() ? QStringLiteral("连接失败") : text;
    };
    return std::visit(overloaded{
                          [&](vpn::failure::Step) { return stateText(); },
                          [&](const vpn::failure::Raised&) { return stateText(); },
                          [&](vpn::failure::Engine) { return stateText(); },
                          [&](vpn::DesktopTunFailureCode) { return noticeText(); },
                          [&](vpn::DesktopTunFinding) { return noticeText(); },
                          [&](const vpn::failure::StopFailed&) { return stateText(); },
                          [&](vpn::failure::Dropped) { return noticeText(); },
                          [&](const vpn::failure::LineGone&) { return noticeText(); },
                      },
                      failure.kind());
}

QCoro::Task<ConnectOutcome> RecommendationConnect::run(QPointer<di::Container> container, QString candidateId,
                                                       QString serverName)
{
    if (!container) co_return ConnectOutcome{false, QStringLiteral("连接失败")};
    const qint64 regionId = candidateId.section(u':', 0, 0).toLongLong();
    const QString lineId = candidateId.section(u':', 1);
    std::optional<node::Region> region;
    if (const auto* loaded = std::get_if<node::NodeStateSuccess>(container->read(node::nodeNotifierProvider).get())) {
        for (const node::Region& r : loaded->regions)
            if (r.id == regionId
                && std::any_of(r.lines.begin(), r.lines.end(), [&](const node::Line& l) { return l.lineId == lineId; }))
                region = r;
    }
    if (!region) co_return ConnectOutcome{false, QStringLiteral("该线路已不可用，请刷新推荐")};

    auto vpnNotifier = container->notifier(vpn::vpnConnectionNotifierProvider);
    const vpn::VpnConnectionState before = vpnNotifier->state();
    const bool automatic = container->read(vpn::isAutoConnectModeProvider);
    const std::optional<QString> selectedLine = container->read(vpn::selectedLineIdProvider);
    if (before.is<vpn::VpnConnectionState::Connected>() && !automatic && selectedLine == lineId)
        co_return ConnectOutcome{true, QStringLiteral("已连接到 ") + serverName};

    const bool switching = before.is<vpn::VpnConnectionState::Connected>()
        || before.is<vpn::VpnConnectionState::Connecting>() || before.is<vpn::VpnConnectionState::FetchingNodes>()
        || before.is<vpn::VpnConnectionState::FetchingConfigs>();
    log().info(QStringLiteral("推荐连接: ") + serverName);
    auto apply = node::_applySelection(container, node::ServerChoice{false, lineId, region});
    co_await std::move(apply);
    if (!container) co_return ConnectOutcome{false, QStringLiteral("连接失败")};
    if (vpnNotifier->state().is<vpn::VpnConnectionState::Error>()
        || vpnNotifier->state().is<vpn::VpnConnectionState::PermissionError>())
        vpnNotifier->clearOverride();

    ConnectWatch watch(serverName, switching);
    QPointer<vpn::VpnConnectionNotifier> guard(vpnNotifier.get());
    // Not awaited: the attempt reports through the connection's states, which the loop reads.
    if (switching) {
        auto attempt = vpnNotifier->switchConnection();
    } else {
        auto attempt = vpnNotifier->connect();
    }
    Clock* clock = container->read(clockProvider);
    const qint64 deadline = clock->monotonicMs() + kSettleLimit.count();
    while (guard) {
        if (auto outcome = watch.judge(guard->state())) co_return *outcome;
        const qint64 left = deadline - clock->monotonicMs();
        if (left <= 0) break;
        // The connections go with the frame, also when the wait is cut short.
        Latch latch;
        const auto changed =
            qScopeGuard([c = QObject::connect(guard.data(), &di::NotifierBase::changed, [&latch] { latch.fire(); })] {
                QObject::disconnect(c);
            });
        const auto gone = qScopeGuard([c = QObject::connect(guard.data(), &QObject::destroyed,
                                                            [&latch] { latch.fire(); })] { QObject::disconnect(c); });
        auto timeout = clock->schedule(Millis(left), [&latch] { latch.fire(); });
        co_await latch.wait();
    }
    co_return ConnectOutcome{false, QStringLiteral("连接超时，请稍后重试")};
}

} // namespace tavrel::recommendation
