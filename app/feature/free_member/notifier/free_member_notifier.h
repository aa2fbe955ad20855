#pragma once

#include <QPointer>
#include <QString>
#include <variant>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "app/feature/free_member/model/free_member_models.h"

namespace tavrel::free_member {

/// Nothing asked yet: the notifier's first state.
struct FreeMemberInitial {
    bool operator==(const FreeMemberInitial&) const = default;
};
/// The status request is under way.
struct FreeMemberChecking {
    bool operator==(const FreeMemberChecking&) const = default;
};
/// Nothing to claim, the claim was refused, or the user closed the dialog.
struct FreeMemberNotEligible {
    bool operator==(const FreeMemberNotEligible&) const = default;
};
/// This many minutes may be claimed.
struct FreeMemberEligible {
    int durationMinutes = 0;
    bool operator==(const FreeMemberEligible&) const = default;
};
/// The claim request is under way for this many minutes.
struct FreeMemberClaiming {
    int durationMinutes = 0;
    bool operator==(const FreeMemberClaiming&) const = default;
};
/// The service confirmed the claim.
struct FreeMemberClaimed {
    FreeMemberClaimResult result;
    bool operator==(const FreeMemberClaimed&) const = default;
};
/// The status request failed; nothing shows the message.
struct FreeMemberError {
    QString message;
    bool operator==(const FreeMemberError&) const = default;
};

using FreeMemberState = std::variant<FreeMemberInitial, FreeMemberChecking, FreeMemberNotEligible, FreeMemberEligible,
                                     FreeMemberClaiming, FreeMemberClaimed, FreeMemberError>;

/// "FreeMemberState.initial()", "FreeMemberState.eligible(durationMinutes: 30)", …
QString toString(const FreeMemberState& state);

/// The failure texts of a status request that failed in transport or unexpectedly.
inline const QString kNetworkFailureMessage = QStringLiteral("网络请求失败");
inline const QString kUnknownFailureMessage = QStringLiteral("未知错误");

/// The one-off gift of membership minutes: asks whether it may be claimed, claims it, and holds
/// the outcome. Its own state guards every operation, so repeats send nothing.
class FreeMemberNotifier : public di::Notifier<FreeMemberState> {
public:
    explicit FreeMemberNotifier(di::Container& container) : m_container(&container) { }

    /// From `initial` or `error` only: asks the service and settles on eligible, not eligible or error.
    QCoro::Task<> checkStatus();
    /// From `eligible` only: claims; true only when the service confirmed, after the user record was refreshed.
    QCoro::Task<bool> claim();
    /// The user turned the offer down: `notEligible`, whatever the state.
    void dismiss() { setState(FreeMemberNotEligible{}); }

private:
    QPointer<di::Container> m_container;
};

/// Released when nothing listens; the home page listens for its whole life.
extern const di::NotifierProvider<FreeMemberNotifier> freeMemberNotifierProvider;

} // namespace tavrel::free_member

namespace tavrel {
// The main screen's features name these without the feature's namespace.
using free_member::FreeMemberChecking;
using free_member::FreeMemberClaimed;
using free_member::FreeMemberClaiming;
using free_member::FreeMemberEligible;
using free_member::FreeMemberError;
using free_member::FreeMemberInitial;
using free_member::FreeMemberNotEligible;
using free_member::FreeMemberNotifier;
using free_member::freeMemberNotifierProvider;
using free_member::FreeMemberState;
} // namespace tavrel
