#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/api/response_model.h"
#include "app/feature/free_member/model/free_member_models.h"
#include "base/di/container.h"

namespace tavrel::trial {

/// Where the trial's offer and grant come from: the service's gift for new members, the same
/// status and claim the free-membership offer uses. The service alone decides who may claim
/// and refuses a second claim; nothing is decided or remembered on this side.
class TrialGrantSource {
public:
    virtual ~TrialGrantSource() = default;
    /// Whether the account may still claim the gift, and how many minutes it holds.
    virtual QCoro::Task<api::Result<free_member::FreeMemberClaimStatus>> status() = 0;
    /// Claims the gift; `claimed` true only when the service granted it (the user record is then
    /// loaded again, so the membership shown elsewhere includes it).
    virtual QCoro::Task<api::Result<free_member::FreeMemberClaimResult>> claim() = 0;
};

/// The free-membership data source of the container at the moment of each call.
extern const di::Provider<std::shared_ptr<TrialGrantSource>> trialGrantSourceProvider;

} // namespace tavrel::trial
