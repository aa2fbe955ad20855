#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <optional>
#include <variant>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::trial {

/// The notifier's first state; the status check runs meanwhile.
struct TrialInitial {
    bool operator==(const TrialInitial&) const = default;
};
/// A claim is under way.
struct TrialLoading {
    bool operator==(const TrialLoading&) const = default;
};
/// The service still owes this account its gift of `durationMinutes`.
struct TrialAvailable {
    /// Whole days of the gift.
    int daysRemaining = 0;
    bool isNewUser = true;
    /// The minutes the service offers.
    int durationMinutes = 0;
    bool operator==(const TrialAvailable&) const = default;
};
/// The service granted the gift.
struct TrialClaimed {
    /// Whole days of the granted minutes.
    int daysRemaining = 0;
    /// Local time the claim was made.
    QDateTime claimedAt;
    /// When the granted membership ends, as the service states it.
    QDateTime expiresAt;
    /// The minutes the service granted.
    int durationMinutes = 0;
    bool operator==(const TrialClaimed&) const = default;
};
/// The service has nothing (more) to give this account.
struct TrialExpired {
    bool operator==(const TrialExpired&) const = default;
};
/// The status check failed.
struct TrialError {
    QString message;
    bool operator==(const TrialError&) const = default;
};

using TrialState = std::variant<TrialInitial, TrialLoading, TrialAvailable, TrialClaimed, TrialExpired, TrialError>;

/// "TrialState.initial()", "TrialState.available(daysRemaining: 3, isNewUser: true)", …
QString toString(const TrialState& state);

/// A granted or offered duration as the pages word it: "3天", "2小时", "30分钟".
QString trialDurationText(int minutes);

/// The wait before the status is asked, so the page's entrance is not interrupted.
inline constexpr Millis kTrialCheckDelay{500};
/// The wait before a claim is sent.
inline constexpr Millis kTrialClaimDelay{2000};
/// The least time between sending the claim and showing its outcome.
inline constexpr Millis kTrialClaimMinimum{500};

/// The three-day trial offer of the trial page, fed by the service's gift for new members:
/// it asks the service whether the account may still claim and claims through the service.
/// A refused or failed claim never turns into a success; the state guards repeats.
class TrialNotifier : public di::Notifier<TrialState> {
public:
    /// Starts the status check; the state stays `initial` until it settles.
    explicit TrialNotifier(di::Container& container);

    /// From `available` only: true when the service granted the gift (about 2.5 s).
    QCoro::Task<bool> claimTrial();

private:
    QCoro::Task<> checkTrialStatus();

    QPointer<di::Container> m_container;
    Clock* m_clock;
};

/// Released with the trial page: each visit asks the service again.
extern const di::NotifierProvider<TrialNotifier> trialNotifierProvider;

/// The last grant the service confirmed in this run, for the success page.
struct TrialGrant {
    int durationMinutes = 0;
    QDateTime claimedAt;
    QDateTime expiresAt;
    bool operator==(const TrialGrant&) const = default;
};

class TrialGrantHolder final : public di::Notifier<std::optional<TrialGrant>> {
public:
    void set(std::optional<TrialGrant> grant) { setState(std::move(grant)); }
};

/// Empty until a claim was granted; kept for the run.
extern const di::NotifierProvider<TrialGrantHolder> lastTrialGrantProvider;

} // namespace tavrel::trial
