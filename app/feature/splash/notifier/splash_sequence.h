#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include <qcoro/qcorotask.h>

#include "base/time/clock.h"
#include "app/feature/splash/data/splash_services.h"

namespace tavrel::splash {

/// How often the page looks at the gate while the network is not usable.
inline constexpr Millis kGatePollInterval{300};
/// How long the page stays once the network is usable.
inline constexpr Millis kMinimumShowTime{1500};
/// How long before a gate check that failed outright is tried again.
inline constexpr Millis kFailedCheckRetry{3000};

/// Everything the start sequence touches, handed in so tests drive it with fakes.
struct SplashSequenceDeps {
    Clock* clock = nullptr;
    std::shared_ptr<SplashGate> gate;
    std::shared_ptr<FirstFrame> firstFrame;
    /// Token and user id both present and not empty.
    std::function<bool()> isLoggedIn;
    /// Starts the device report; not awaited.
    std::function<void()> reportDevice;
    /// Clears the splash flag, so the router leaves "/splash".
    std::function<void()> hideSplash;
    /// Face A's page: its own log lines, and no device report.
    bool faceA = false;
};

/// The splash page's start sequence: check the network (the first frame goes out after the
/// first check, so the no-network overlay can show), wait for the gate every 300 ms, stay
/// 1500 ms, start the device report when signed in, then hide the splash. Ends quietly when
/// `page` goes away during a wait.
QCoro::Task<> runSplashSequence(QPointer<QObject> page, SplashSequenceDeps deps);

} // namespace tavrel::splash
