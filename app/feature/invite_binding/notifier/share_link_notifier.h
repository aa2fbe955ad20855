#pragma once

#include <QPointer>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "app/feature/invite_binding/model/invite_info_data.h"

namespace tavrel::invite_binding {

/// The drawer's share action: fetches the invitation and gives it only when there is something
/// to share. The state is the last such record, none at creation and at the start of each call.
class ShareLinkNotifier : public di::Notifier<std::optional<InviteInfoData>> {
public:
    explicit ShareLinkNotifier(di::Container& container) : m_container(&container) { }

    /// The invitation with a non-empty share payload, or none (failure, no data, nothing to
    /// share). Never throws; logs the outcome without the link or the text.
    QCoro::Task<std::optional<InviteInfoData>> getShareInfo();

private:
    QPointer<di::Container> m_container;
};

/// Released when nothing watches it and no call holds it.
extern const di::NotifierProvider<ShareLinkNotifier> shareLinkNotifierProvider;

/// The drawer's reward list; this version has nothing in it.
class RewardStatusNotifier : public di::Notifier<RewardListState> {
public:
    RewardStatusNotifier() : di::Notifier<RewardListState>(RewardListInitial{}) { }
};

/// Released when the drawer no longer watches it.
extern const di::NotifierProvider<RewardStatusNotifier> rewardStatusNotifierProvider;

} // namespace tavrel::invite_binding

namespace tavrel {
// The drawer names these without the feature's namespace.
using invite_binding::InviteInfoData;
using invite_binding::ShareLinkNotifier;
using invite_binding::shareLinkNotifierProvider;
} // namespace tavrel
