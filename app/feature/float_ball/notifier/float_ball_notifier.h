#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/time/clock.h"
#include "app/feature/float_ball/data/float_ball_datasource.h"
#include "app/feature/float_ball/model/float_ball.h"

namespace tavrel::float_ball {

/// The ball's record for one home page: loads once, right after it is built, and never again.
class FloatBallNotifier : public di::Notifier<FloatBallState> {
public:
    explicit FloatBallNotifier(std::shared_ptr<FloatBallRepository> repository);

    /// Asks the service: loading, then success with the record or error with the failure.
    QCoro::Task<> load();

private:
    std::shared_ptr<FloatBallRepository> m_repository;
};

/// Whether the user closed the ball; once true it stays true until the program ends.
class FloatBallDismissed : public di::Notifier<bool> {
public:
    FloatBallDismissed() : di::Notifier<bool>(false) { }
    /// Hides the ball for the rest of the run.
    void dismiss() { setState(true); }
};

/// Built in `initial` with its load queued for just after; released when no view watches it.
extern const di::NotifierProvider<FloatBallNotifier> floatBallNotifierProvider;
/// Kept for the run, across sign-outs and new home pages.
extern const di::NotifierProvider<FloatBallDismissed> floatBallDismissedProvider;
/// The clock of the ball's movements and its tuck timer; tests use a fake one.

} // namespace tavrel::float_ball
