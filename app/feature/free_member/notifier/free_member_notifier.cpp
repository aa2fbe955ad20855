#include "free_member_notifier.h"

#include "base/async/async_value.h"
#include "app/core/session/user_info_notifier.h"
#include "app/feature/free_member/data/free_member_datasource.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::free_member {

QString toString(const FreeMemberState& state)
{
    return std::visit(
        overloaded{
            [](const FreeMemberInitial&) { return QStringLiteral("FreeMemberState.initial()"); },
            [](const FreeMemberChecking&) { return QStringLiteral("FreeMemberState.checking()"); },
            [](const FreeMemberNotEligible&) { return QStringLiteral("FreeMemberState.notEligible()"); },
            [](const FreeMemberEligible& s) {
                return QStringLiteral("FreeMemberState.eligible(durationMinutes: %1)").arg(s.durationMinutes);
            },
            [](const FreeMemberClaiming& s) {
                return QStringLiteral("FreeMemberState.claiming(durationMinutes: %1)").arg(s.durationMinutes);
            },
            [](const FreeMemberClaimed& s) {
                return QStringLiteral("FreeMemberState.claimed(result: %1)").arg(s.result.toString());
            },
            [](const FreeMemberError& s) {
                return QStringLiteral("FreeMemberState.error(message: %1)").arg(s.message);
            },
        },
        state);
}

namespace {

QString failureMessage(const api::ResponseFailure& failure)
{
    return failure.when([](const api::ApiFailure& a) { return a.message; },
                        [](const api::DioErrorFailure&) { return kNetworkFailureMessage; },
                        [](const api::UnexpectedFailure&) { return kUnknownFailureMessage; });
}

} // namespace

QCoro::Task<> FreeMemberNotifier::checkStatus()
{
    if (!std::holds_alternative<FreeMemberInitial>(state()) && !std::holds_alternative<FreeMemberError>(state()))
        co_return;
    QPointer<FreeMemberNotifier> self(this);
    QPointer<di::Container> c = m_container;
    if (!c) co_return;
    setState(FreeMemberChecking{});
    FreeMemberState next = FreeMemberError{kUnknownFailureMessage};
    try {
        auto datasource = c->read(freeMemberDatasourceProvider);
        const auto r = co_await datasource->getClaimStatus();
        if (!r) next = FreeMemberError{failureMessage(r.error())};
        else if (r->canClaim) next = FreeMemberEligible{r->durationMinutes};
        else next = FreeMemberNotEligible{};
    } catch (...) {
        rethrowIfAbandoned();
        // The data source does not throw; a container that cannot build it still settles the state.
        logging::Logger::app().warning(QStringLiteral("free member status failed: ")
                                       + QString::fromStdString(describeError(std::current_exception())));
    }
    if (self) self->setState(std::move(next));
}

QCoro::Task<bool> FreeMemberNotifier::claim()
{
    const auto* eligible = std::get_if<FreeMemberEligible>(&state());
    if (!eligible) co_return false;
    const int minutes = eligible->durationMinutes;
    QPointer<FreeMemberNotifier> self(this);
    QPointer<di::Container> c = m_container;
    if (!c) co_return false;
    setState(FreeMemberClaiming{minutes});
    bool outcome = false;
    FreeMemberState next = FreeMemberEligible{minutes};
    try {
        auto datasource = c->read(freeMemberDatasourceProvider);
        const auto r = co_await datasource->claim();
        if (r && r->claimed) {
            next = FreeMemberClaimed{*r};
            outcome = true;
        } else if (r) {
            next = FreeMemberNotEligible{};
        }
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::app().warning(QStringLiteral("free member claim failed: ")
                                       + QString::fromStdString(describeError(std::current_exception())));
    }
    if (self) self->setState(std::move(next));
    if (outcome && c) {
        // The gift shows in the membership elsewhere only once the user record is loaded again.
        auto users = c->notifier(userInfoNotifierProvider);
        co_await users->refresh();
    }
    co_return outcome;
}

const di::NotifierProvider<FreeMemberNotifier> freeMemberNotifierProvider(
    "freeMemberNotifierProvider", [](di::Ref& ref) { return std::make_shared<FreeMemberNotifier>(ref.container()); },
    di::Lifetime::AutoDispose);

} // namespace tavrel::free_member
