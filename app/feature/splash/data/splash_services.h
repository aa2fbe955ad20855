#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"

namespace tavrel::splash {

/// The connectivity gate as the splash pages see it.
enum class GateState { checking, ok, blocked };

/// What the splash pages need of the connectivity gate: one start-up check, its current
/// verdict, and the overlay's retry.
class SplashGate : public QObject {
    Q_OBJECT
public:
    /// Checks once; the verdict is `ok`, or `blocked` with the gate re-checking by itself.
    virtual QCoro::Task<> ensure() = 0;
    virtual GateState state() const = 0;
    /// Checks again now (the no-network overlay's "重试"); a check in flight absorbs it. Ends
    /// with the check.
    virtual QCoro::Task<> retry() = 0;

signals:
    /// The verdict changed.
    void stateChanged();
};

/// The gate of this container.
extern const di::Provider<std::shared_ptr<SplashGate>> splashGateProvider;

/// Holds the UI engine's first frame until a splash page lets it go.
class FirstFrame {
public:
    virtual ~FirstFrame() = default;
    /// Lets the first frame through; only the first call does anything.
    virtual void release() = 0;
};

/// The first-frame hold of this process (the UI engine's).
extern const di::Provider<std::shared_ptr<FirstFrame>> firstFrameProvider;

/// Starts the device report for a signed-in user without waiting for it (the device
/// feature's throttled `reportIfNeeded`).
extern const di::Provider<std::function<void()>> splashDeviceReportProvider;

} // namespace tavrel::splash
