#pragma once

#include "base/di/container.h"

namespace tavrel {

/// Which face runs: true is face B (the VPN client), false face A (the toolbox).
/// This version always selects face B.
class AbSwitchNotifier : public di::AsyncNotifier<bool> {
protected:
    QCoro::Task<bool> build() override { co_return true; }
};

extern const di::AsyncNotifierProvider<AbSwitchNotifier> abSwitchNotifierProvider;
/// The switch's value when it has one, else false.
extern const di::Provider<bool> currentAppFaceIsBProvider;
/// Mirrors currentAppFaceIsBProvider.
extern const di::Provider<bool> isShowingFaceBProvider;

} // namespace tavrel
