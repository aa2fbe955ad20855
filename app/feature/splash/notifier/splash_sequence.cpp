#include "splash_sequence.h"

#include "base/async/async_value.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::splash {

namespace {

/// The first check, tried again after a pause when it fails outright (the platform query
/// raised), so a broken check cannot leave the start-up waiting on nothing.
QCoro::Task<bool> firstCheck(QPointer<QObject> page, const SplashSequenceDeps& deps)
{
    for (;;) {
        std::exception_ptr failure;
        try {
            co_await deps.gate->ensure();
            co_return true;
        } catch (...) {
            rethrowIfAbandoned();
            failure = std::current_exception();
        }
        logging::Logger::app().error(QStringLiteral("splash: network check failed"), describeError(failure));
        deps.firstFrame->release();
        co_await deps.clock->sleep(kFailedCheckRetry);
        if (!page) co_return false;
    }
}

} // namespace

QCoro::Task<> runSplashSequence(QPointer<QObject> page, SplashSequenceDeps deps)
{
    auto& log = logging::Logger::app();
    log.debug(deps.faceA ? QStringLiteral("🚀 A面启动页初始化...") : QStringLiteral("🚀 B面启动页初始化..."));

    if (!co_await firstCheck(page, deps)) co_return;
    // Out after the first check whatever it found: a blocked gate shows its overlay.
    deps.firstFrame->release();

    while (deps.gate->state() != GateState::ok) {
        co_await deps.clock->sleep(kGatePollInterval);
        if (!page) co_return;
    }

    co_await deps.clock->sleep(kMinimumShowTime);
    if (!page) {
        log.debug(QStringLiteral("⚠️ Widget 已被 dispose，跳过隐藏 splash"));
        co_return;
    }
    if (!deps.faceA && deps.isLoggedIn()) deps.reportDevice();
    log.debug(deps.faceA ? QStringLiteral("✅ A面启动页初始化完成，隐藏 splash...")
                         : QStringLiteral("✅ B面启动页初始化完成，隐藏 splash..."));
    deps.hideSplash();
}

} // namespace tavrel::splash
