#include "connect_button_model.h"

#include <cmath>
#include <numbers>
#include <tuple>

#include "app/core/qml/qml_scope.h"
#include "base/time/container_clock.h"
#include "app/core/theme/app_theme.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "base/logging/logger.h"
#include "engine/preferences/engine_preferences.h"
#include "base/async/latch.h"

namespace tavrel::widgets {

const di::Provider<std::function<void(ButtonHaptic)>>
    connectButtonHapticsProvider("connectButtonHapticsProvider", [](di::Ref& ref) -> std::function<void(ButtonHaptic)> {
        QPointer<di::Container> container(&ref.container());
        return [container](ButtonHaptic kind) {
            if (!container || kind == ButtonHaptic::selectionClick) return;
            try {
                const auto service = container->notifier(engine::hapticServiceProvider);
                auto done = kind == ButtonHaptic::lightImpact ? service->lightImpact() : service->heavyImpact();
            } catch (...) {
                rethrowIfAbandoned();
                // No preferences yet (no feedback setting to honour): no feedback.
            }
        };
    });

NeonConnectButtonModel::NeonConnectButtonModel(QObject* parent) : QObject(parent)
{ }

NeonConnectButtonModel::~NeonConnectButtonModel() = default;

QString NeonConnectButtonModel::resolveLabel(const vpn::VpnConnectionState& state)
{
    using S = vpn::VpnConnectionState;
    const auto connecting = [](const auto&) { return QStringLiteral("连接中"); };
    return state.when([](const S::Initial&) { return QStringLiteral("连接"); },
                      [](const S::Disconnected&) { return QStringLiteral("连接"); },
                      [&](const S::FetchingNodes& s) { return connecting(s); },
                      [&](const S::FetchingConfigs& s) { return connecting(s); },
                      [&](const S::Connecting& s) { return connecting(s); },
                      [](const S::Connected&) { return QStringLiteral("已连接"); },
                      [](const S::Disconnecting&) { return QStringLiteral("断开中"); },
                      [](const S::Error&) { return QStringLiteral("重试"); },
                      [](const S::PermissionError&) { return QStringLiteral("重试"); });
}

int NeonConnectButtonModel::resolveBreathMs(bool busy, bool connected)
{
    if (busy) return kBusyBreathMs;
    if (connected) return kConnectedBreathMs;
    return 0;
}

NeonConnectButtonModel::BreathStep NeonConnectButtonModel::connectedBreathAt(qint64 ms)
{
    constexpr double kTurn = 2 * std::numbers::pi;
    constexpr int kLevels = kConnectedBreathLevels;
    const qint64 into = ((ms % kConnectedBreathMs) + kConnectedBreathMs) % kConnectedBreathMs;
    const double phase = kTurn * double(into) / kConnectedBreathMs;
    const double strength = 0.5 - 0.5 * std::cos(phase);
    // The shown level changes where the strength crosses half-way between two levels: on the
    // way up at acos(1 - 2b), on the way down at a turn less that.
    double next = kTurn + std::acos(1 - 2 * (0.5 / kLevels)); // the first crossing of the next breath
    for (int j = 0; j < kLevels; ++j) {
        const double up = std::acos(1 - 2 * ((j + 0.5) / kLevels));
        for (const double crossing : {up, kTurn - up})
            if (crossing > phase && crossing < next) next = crossing;
    }
    const int nextInMs = int(std::ceil((next - phase) / kTurn * kConnectedBreathMs));
    return {std::round(strength * kLevels) / kLevels, std::max(kShortestBreathStepMs, nextInMs)};
}

QVariantMap NeonConnectButtonModel::connectedBreath(double ms)
{
    const BreathStep step = connectedBreathAt(qint64(ms));
    return {{QStringLiteral("strength"), step.strength}, {QStringLiteral("nextInMs"), step.nextInMs}};
}

QVariantMap NeonConnectButtonModel::roles(const QVariant& themeColors, bool dark)
{
    QVariantMap source = themeColors.toMap();
    if (source.isEmpty())
        source = ConnectionButtonTheme::fallbackFor(dark ? Brightness::dark : Brightness::light).toVariant();
    // The button's roles by what they colour, from the theme's field names.
    static const std::pair<const char*, const char*> kRoles[] = {
        {"faceLight", "faceHighlight"},
        {"faceDark", "faceBase"},
        {"raisedHighlight", "raisedLightShadow"},
        {"raisedShade", "raisedDarkShadow"},
        {"rim", "edgeHighlight"},
        {"innerShadow", "innerShadowDark"},
        {"innerHighlight", "innerShadowLight"},
        {"base", "backdrop"},
        {"logoFallback", "logoColor"},
        {"figureText", "textPrimary"},
        {"labelText", "labelColor"},
        {"accent", "progressColor"},
        {"success", "connectedGlow"},
        {"successText", "connectedLabel"},
    };
    QVariantMap out;
    for (const auto& [role, field] : kRoles)
        out.insert(QString::fromLatin1(role), source.value(QString::fromLatin1(field)));
    // How strongly the button's light and shade are drawn (name, light, dark): a dark face
    // needs a brighter rim and deeper shading to stand out from its backdrop.
    static const std::tuple<const char*, double, double> kDepth[] = {
        {"glow", 0.75, 1.0},
        {"raisedHighlight", 1.0, 0.85},
        {"raisedShade", 0.65, 0.95},
        {"rimTurn", 0.1, -0.9}, // start of the rim's light, in half turns
        {"rimStrong", 0.35, 0.85},
        {"rimSoft", 0.06, 0.15},
        {"rimWidth", 1.0, 1.5},
        {"innerShadow", 0.4, 0.95},
        {"innerShadowSpread", 0.17, 0.13},
        {"innerHighlight", 0.95, 0.75},
        {"innerHighlightSpread", 0.12, 0.10},
        {"busyLow", 0.03, 0.04},
        {"busyHigh", 0.07, 0.09},
    };
    QVariantMap depth;
    for (const auto& [name, light, darkValue] : kDepth)
        depth.insert(QString::fromLatin1(name), dark ? darkValue : light);
    out.insert(QStringLiteral("depth"), depth);
    return out;
}

QString NeonConnectButtonModel::label() const
{
    if (m_connected) return {};
    const QString base = resolveLabel(m_state);
    return m_busy ? base + QString(m_dots + 1, u'.') : base;
}

void NeonConnectButtonModel::componentComplete()
{
    m_container = qml::containerOf(this);
    if (!m_container) return;
    QPointer<NeonConnectButtonModel> self(this);
    try {
        m_haptics = m_container->read(connectButtonHapticsProvider);
        m_subscription = m_container->listen(
            vpn::vpnConnectionNotifierProvider,
            [self](const vpn::VpnConnectionState& s) {
                if (self) self->setState(s);
            },
            true);
    } catch (...) {
        rethrowIfAbandoned();
        // Without a connection the button stays at rest.
        logging::Logger::app().error(QStringLiteral("connect button: connection state unavailable"),
                                     describeError(std::current_exception()));
    }
}

void NeonConnectButtonModel::setState(const vpn::VpnConnectionState& state)
{
    const bool wasBusy = m_busy;
    const bool wasConnected = m_connected;
    const QString oldLabel = label();
    m_state = state;
    m_busy = state.isBusy();
    m_connected = state.is<vpn::VpnConnectionState::Connected>();

    if (m_busy && !wasBusy) {
        haptic(ButtonHaptic::lightImpact);
        // Each busy phase starts again at one dot.
        m_dots = 0;
        scheduleDots();
    } else if (!m_busy && wasBusy) {
        m_dotsTimer.reset();
        m_dots = 0;
    }
    if (m_connected && !wasConnected) {
        emit burstRequested();
        haptic(ButtonHaptic::mediumImpact);
    }
    if (m_busy != wasBusy || m_connected != wasConnected) emit stateChanged();
    if (label() != oldLabel) emit labelChanged();
}

void NeonConnectButtonModel::scheduleDots()
{
    QPointer<NeonConnectButtonModel> self(this);
    m_dotsTimer = clockOf(qml::containerOf(this)).schedule(kDotsInterval, [self] {
        if (!self || !self->m_busy) return;
        self->m_dots = (self->m_dots + 1) % 3;
        emit self->labelChanged();
        self->scheduleDots();
    });
}

void NeonConnectButtonModel::pointerDown()
{
    if (!m_pressed) {
        m_pressed = true;
        emit pressedChanged();
    }
    haptic(ButtonHaptic::lightImpact);
}

void NeonConnectButtonModel::pointerUp()
{
    if (!m_pressed) return;
    m_pressed = false;
    emit pressedChanged();
}

void NeonConnectButtonModel::tap()
{
    if (m_busy) {
        haptic(ButtonHaptic::selectionClick);
        return;
    }
    haptic(ButtonHaptic::mediumImpact);
    emit tapped();
}

void NeonConnectButtonModel::haptic(ButtonHaptic kind)
{
    if (m_haptics) m_haptics(kind);
}

} // namespace tavrel::widgets
