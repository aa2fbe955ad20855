#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

#include "base/di/container.h"
#include "base/time/clock.h"
#include "app/core/vpn/vpn_connection_state.h"

namespace tavrel::widgets {

/// The feedback kinds the connect button asks for.
enum class ButtonHaptic { lightImpact, mediumImpact, selectionClick };

/// Where the connect button's feedback requests go. The desktop has no haptic engine: the
/// default hands light impacts to the engine package's haptic service (which honours the
/// `haptic_feedback` setting), medium ones as its heavy impact, and drops selection clicks.
extern const di::Provider<std::function<void(ButtonHaptic)>> connectButtonHapticsProvider;

/// The connect button's state: label and dots, busy/connected/active, the breathing period,
/// the connected burst, the pressed look, and which taps reach the page. It follows the
/// connection state of the container by itself; tests set the state directly.
class NeonConnectButtonModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The state is `connected`.
    Q_PROPERTY(bool connected READ connected NOTIFY stateChanged)
    /// Nodes, configurations, connecting or disconnecting are under way.
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    /// Connected or busy: the pressed-in look.
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    /// The label with its busy dots ("连接中.."); empty while connected (the badge shows).
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
    /// Extra busy dots minus one: 0 to 2.
    Q_PROPERTY(int dots READ dots NOTIFY labelChanged)
    /// The breathing animation's period in ms while it runs.
    Q_PROPERTY(int breathMs READ breathMs NOTIFY stateChanged)
    /// Whether the breathing animation runs (active).
    Q_PROPERTY(bool breathing READ active NOTIFY stateChanged)
    /// The breathing's period while busy and while connected: fixed, so that an animation
    /// that starts with a state change never starts with the other state's period.
    Q_PROPERTY(int busyBreathMs READ busyBreathMs CONSTANT)
    Q_PROPERTY(int connectedBreathMs READ connectedBreathMs CONSTANT)
    /// A pointer is down on the button.
    Q_PROPERTY(bool pressed READ pressed NOTIFY pressedChanged)
public:
    /// Busy dots advance this often.
    static constexpr Millis kDotsInterval{450};
    static constexpr int kBusyBreathMs = 1100;
    static constexpr int kConnectedBreathMs = 3200;
    /// The connected breath moves in steps of its strength, not of time: each step is one frame
    /// of the window (on software GL about 20 ms of processor time), so frames go where the
    /// glow changes, none where it lingers at either end. Ten levels keep each step at most as
    /// large as ten even steps a second gave at the middle of the breath, with 20 frames to a
    /// breath instead of 32.
    static constexpr int kConnectedBreathLevels = 10;
    /// No step comes sooner than this after the last (a display's refresh).
    static constexpr int kShortestBreathStepMs = 16;

    /// The connected breath as drawn `ms` into the clock: its strength (0 at rest to 1 at its
    /// height, a sine in time, in steps of 1/kConnectedBreathLevels) and the ms until the step
    /// after it.
    struct BreathStep {
        double strength = 0;
        int nextInMs = 0;
    };
    static BreathStep connectedBreathAt(qint64 ms);

    explicit NeonConnectButtonModel(QObject* parent = nullptr);
    ~NeonConnectButtonModel() override;

    /// "连接", "连接中", "断开中", "重试" (and "已连接" for the badge) for a state.
    static QString resolveLabel(const vpn::VpnConnectionState& state);
    /// 1100 ms while busy, 3200 ms while connected, else 0 (standing still).
    static int resolveBreathMs(bool busy, bool connected);
    /// The button's colour roles (faceLight, faceDark, raisedHighlight, raisedShade, rim,
    /// innerShadow, innerHighlight, base, logoFallback, figureText, labelText, accent, success,
    /// successText) from the theme's connection-button colours; a theme without them gives
    /// the application's own palette for its brightness. `depth` holds the strengths of its
    /// light and shade for the brightness.
    Q_INVOKABLE static QVariantMap roles(const QVariant& themeColors, bool dark);

    bool connected() const { return m_connected; }
    bool busy() const { return m_busy; }
    bool active() const { return m_connected || m_busy; }
    QString label() const;
    int dots() const { return m_dots; }
    int breathMs() const { return resolveBreathMs(m_busy, m_connected); }
    static int busyBreathMs() { return kBusyBreathMs; }
    static int connectedBreathMs() { return kConnectedBreathMs; }
    /// connectedBreathAt() for the page: {strength, nextInMs}.
    Q_INVOKABLE static QVariantMap connectedBreath(double ms);
    bool pressed() const { return m_pressed; }
    const vpn::VpnConnectionState& state() const { return m_state; }

    /// A pointer went down on the button.
    Q_INVOKABLE void pointerDown();
    /// The pointer went up or the press was cancelled.
    Q_INVOKABLE void pointerUp();
    /// A tap: while busy only a selection click, else a medium impact and `tapped`.
    Q_INVOKABLE void tap();

    /// Follows `state` (what the container's listener calls).
    void setState(const vpn::VpnConnectionState& state);
    /// Test seam: the feedback sink. The dots run on the clock of the model's container.
    void setHaptics(std::function<void(ButtonHaptic)> haptics) { m_haptics = std::move(haptics); }

    void classBegin() override { }
    void componentComplete() override;

signals:
    void stateChanged();
    void labelChanged();
    void pressedChanged();
    /// The state just became connected: the ring spreads once.
    void burstRequested();
    /// An accepted tap, for the page's tap logic.
    void tapped();

private:
    void haptic(ButtonHaptic kind);
    void scheduleDots();

    QPointer<di::Container> m_container;
    di::Subscription m_subscription;
    std::function<void(ButtonHaptic)> m_haptics;
    vpn::VpnConnectionState m_state;
    bool m_connected = false;
    bool m_busy = false;
    bool m_pressed = false;
    int m_dots = 0;
    std::unique_ptr<TimerHandle> m_dotsTimer;
};

} // namespace tavrel::widgets
