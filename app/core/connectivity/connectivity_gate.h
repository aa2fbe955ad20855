#pragma once

#include <QMetaObject>
#include <QObject>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/connectivity/connectivity_service.h"
#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::connectivity {

/// Where the start-up gate stands.
enum class ConnectivityGateState {
    checking, ///< no decision yet
    ok, ///< the network is usable
    blocked, ///< not usable; re-checking on every change and every 3 s
};

/// Holds the splash pages until the network is usable. A start-up gate, not a monitor: once
/// `ok` it no longer follows the network.
class ConnectivityGate : public di::Notifier<ConnectivityGateState> {
public:
    /// Between two timer re-checks while blocked.
    static constexpr Millis kRecheckPeriod{3000};

    ConnectivityGate(std::shared_ptr<ConnectivityService> service, Clock& clock);
    ~ConnectivityGate() override;

    /// Checks once: `ok`, or `blocked` with both watchers started. Errors of the platform
    /// query reach the caller.
    QCoro::Task<> ensure();
    /// The re-check: one at a time (a call while one runs returns at once); on success `ok`
    /// and both watchers stop. Errors of the platform query reach the caller.
    QCoro::Task<> tryResolve();
    /// A re-check whose errors are logged instead of raised; it starts at once, so callers may
    /// drop the task. Watchers and the overlay's retry button use this.
    QCoro::Task<> retry();

    bool isResolving() const { return m_resolving; }
    bool hasSubscription() const { return bool(m_subscription); }
    bool hasTimer() const { return bool(m_timer); }

private:
    void startWatchers();
    void stopWatchers();
    void armTimer();

    std::shared_ptr<ConnectivityService> m_service;
    Clock* m_clock;
    QMetaObject::Connection m_subscription;
    std::unique_ptr<TimerHandle> m_timer;
    bool m_resolving = false;
};

/// One gate per container, for the whole run.
extern const di::NotifierProvider<ConnectivityGate> connectivityGateProvider;

/// What the no-network card does: it shows while the gate is blocked; "重试" re-checks (a press
/// while a re-check runs does nothing); "去设置" has no action here.
class NoNetworkOverlayController : public QObject {
    Q_OBJECT
    /// True while the gate is `blocked`.
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    /// True while a re-check runs.
    Q_PROPERTY(bool retrying READ retrying NOTIFY retryingChanged)
    /// "需要网络权限".
    Q_PROPERTY(QString title READ title CONSTANT)
    /// The explanation under the title.
    Q_PROPERTY(QString message READ message CONSTANT)
    /// "重试".
    Q_PROPERTY(QString retryLabel READ retryLabel CONSTANT)
    /// "去设置".
    Q_PROPERTY(QString settingsLabel READ settingsLabel CONSTANT)
public:
    explicit NoNetworkOverlayController(std::shared_ptr<ConnectivityGate> gate, QObject* parent = nullptr);

    bool visible() const;
    bool retrying() const;
    QString title() const { return QStringLiteral("需要网络权限"); }
    QString message() const
    {
        return QStringLiteral("检测到当前无法联网。请检查网络连接或在系统设置中允许本应用访问网络，然后点击\"重试\"。");
    }
    QString retryLabel() const { return QStringLiteral("重试"); }
    QString settingsLabel() const { return QStringLiteral("去设置"); }

    /// Runs the gate's re-check unless one is running.
    Q_INVOKABLE void retry();
    /// Returns at once: this system opens no settings page.
    Q_INVOKABLE void openSettings() { }

signals:
    void visibleChanged();
    void retryingChanged();

private:
    std::shared_ptr<ConnectivityGate> m_gate;
    bool m_visible = false;
    bool m_retrying = false;
    void refresh();
    friend QCoro::Task<> overlayRetry(QPointer<NoNetworkOverlayController>, std::shared_ptr<ConnectivityGate>);
};

} // namespace tavrel::connectivity
