#include "trial_notifier.h"

#include "app/feature/trial/data/trial_grant_source.h"
#include "base/async/async_value.h"
#include "base/logging/logger.h"

#include <optional>
#include "base/async/latch.h"

namespace tavrel::trial {

namespace {

QString dateText(const QDateTime& t)
{
    return t.toString(Qt::ISODateWithMs);
}

QString failureText(const api::ResponseFailure& failure)
{
    return failure.when([](const api::ApiFailure& a) { return a.message; },
                        [](const api::DioErrorFailure&) { return QStringLiteral("网络请求失败"); },
                        [](const api::UnexpectedFailure& u) { return u.error; });
}

QDateTime localNow(const Clock& clock)
{
    return QDateTime::fromMSecsSinceEpoch(clock.epochMs());
}

} // namespace

QString toString(const TrialState& state)
{
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    return std::visit(
        overloaded{
            [](const TrialInitial&) { return QStringLiteral("TrialState.initial()"); },
            [](const TrialLoading&) { return QStringLiteral("TrialState.loading()"); },
            [&](const TrialAvailable& s) {
                return QStringLiteral("TrialState.available(daysRemaining: %1, isNewUser: %2)")
                    .arg(s.daysRemaining)
                    .arg(flag(s.isNewUser));
            },
            [](const TrialClaimed& s) {
                return QStringLiteral("TrialState.claimed(daysRemaining: %1, claimedAt: %2, expiresAt: %3)")
                    .arg(s.daysRemaining)
                    .arg(dateText(s.claimedAt), dateText(s.expiresAt));
            },
            [](const TrialExpired&) { return QStringLiteral("TrialState.expired()"); },
            [](const TrialError& s) { return QStringLiteral("TrialState.error(message: %1)").arg(s.message); },
        },
        state);
}

QString trialDurationText(int minutes)
{
    if (minutes > 0 && minutes % 1440 == 0) return QString::number(minutes / 1440) + QStringLiteral("天");
    if (minutes > 0 && minutes % 60 == 0) return QString::number(minutes / 60) + QStringLiteral("小时");
    return QString::number(std::max(minutes, 0)) + QStringLiteral("分钟");
}

TrialNotifier::TrialNotifier(di::Container& container)
    : di::Notifier<TrialState>(TrialInitial{}), m_container(&container), m_clock(container.read(clockProvider))
{
    checkTrialStatus();
}

QCoro::Task<> TrialNotifier::checkTrialStatus()
{
    QPointer<TrialNotifier> self(this);
    Clock* clock = m_clock;
    co_await clock->sleep(kTrialCheckDelay);
    if (!self || !self->m_container) co_return;
    std::optional<api::Result<free_member::FreeMemberClaimStatus>> status;
    try {
        const std::shared_ptr<TrialGrantSource> source = self->m_container->read(trialGrantSourceProvider);
        status = co_await source->status();
    } catch (...) {
        rethrowIfAbandoned();
        // The source does not throw; a container that cannot build it still settles the state.
        status = std::unexpected(api::ResponseFailure::unexpected(std::current_exception()));
    }
    if (!self) co_return;
    if (!*status) self->setState(TrialError{QStringLiteral("检查试用状态失败: ") + failureText(status->error())});
    else if ((*status)->canClaim)
        self->setState(TrialAvailable{(*status)->durationMinutes / 1440, true, (*status)->durationMinutes});
    else self->setState(TrialExpired{});
}

QCoro::Task<bool> TrialNotifier::claimTrial()
{
    const auto* available = std::get_if<TrialAvailable>(&state());
    if (!available || !m_container) co_return false;
    const TrialAvailable offer = *available;
    QPointer<TrialNotifier> self(this);
    QPointer<di::Container> container = m_container;
    Clock* clock = m_clock;
    setState(TrialLoading{});
    co_await clock->sleep(kTrialClaimDelay);
    if (!container) co_return false;
    const QDateTime claimedAt = localNow(*clock);
    const Stopwatch sent(*clock);
    api::Result<free_member::FreeMemberClaimResult> result =
        std::unexpected(api::ResponseFailure::unexpected(QStringLiteral("容器已释放")));
    try {
        const std::shared_ptr<TrialGrantSource> source = container->read(trialGrantSourceProvider);
        result = co_await source->claim();
    } catch (...) {
        rethrowIfAbandoned();
        result = std::unexpected(api::ResponseFailure::unexpected(std::current_exception()));
    }
    if (const qint64 rest = kTrialClaimMinimum.count() - sent.elapsedMs(); rest > 0)
        co_await clock->sleep(Millis(rest));
    if (!result) {
        // Nothing was granted: the same offer stands and may be tried again.
        logging::Logger::app().warning(QStringLiteral("trial claim failed: ") + result.error().toString());
        if (self) self->setState(offer);
        co_return false;
    }
    if (!result->claimed) {
        // The service refused: the gift was given before, or is no longer offered.
        if (self) self->setState(TrialExpired{});
        co_return false;
    }
    const int minutes = result->durationMinutes;
    const QDateTime expiresAt = result->expireAt > 0 ? QDateTime::fromSecsSinceEpoch(result->expireAt)
                                                     : claimedAt.addSecs(qint64(minutes) * 60);
    if (container) container->notifier(lastTrialGrantProvider)->set(TrialGrant{minutes, claimedAt, expiresAt});
    if (self) self->setState(TrialClaimed{minutes / 1440, claimedAt, expiresAt, minutes});
    co_return true;
}

const di::NotifierProvider<TrialNotifier> trialNotifierProvider(
    "trialNotifierProvider", [](di::Ref& ref) { return std::make_shared<TrialNotifier>(ref.container()); },
    di::Lifetime::AutoDispose);

const di::NotifierProvider<TrialGrantHolder> lastTrialGrantProvider("lastTrialGrantProvider", [](di::Ref&) {
    return std::make_shared<TrialGrantHolder>();
});

} // namespace tavrel::trial
