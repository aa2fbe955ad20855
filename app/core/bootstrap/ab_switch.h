#pragma once

#include "base/di/container.h"

namespace tavrel {

/// The environment variable that picks the face for a run: "A" starts face A (the toolbox);
/// anything else, or none, keeps face B. What `scripts/run --face-a` and the face A tests set.
inline constexpr const char* kFaceEnvironmentVariable = "TAVREL_FACE";

/// Face B unless `value` (the variable's text) asks for face A ("A" or "a", blanks around it allowed).
bool faceIsBFromEnvironment(const QString& value);

/// Which face runs: true is face B (the VPN client), false face A (the toolbox).
/// Face B, unless the environment asks for face A.
class AbSwitchNotifier : public di::AsyncNotifier<bool> {
protected:
    QCoro::Task<bool> build() override;
};

extern const di::AsyncNotifierProvider<AbSwitchNotifier> abSwitchNotifierProvider;
/// The switch's value when it has one, else false.
extern const di::Provider<bool> currentAppFaceIsBProvider;
/// Mirrors currentAppFaceIsBProvider.
extern const di::Provider<bool> isShowingFaceBProvider;

} // namespace tavrel
