#include "ab_switch.h"

namespace tavrel {

const di::AsyncNotifierProvider<AbSwitchNotifier> abSwitchNotifierProvider("abSwitchNotifierProvider", [](di::Ref&) {
    return std::make_shared<AbSwitchNotifier>();
});

const di::Provider<bool> currentAppFaceIsBProvider(
    "currentAppFaceIsBProvider",
    [](di::Ref& ref) { return ref.watch(abSwitchNotifierProvider).valueOrNull().value_or(false); },
    di::Lifetime::AutoDispose);

const di::Provider<bool> isShowingFaceBProvider(
    "isShowingFaceBProvider", [](di::Ref& ref) { return ref.watch(currentAppFaceIsBProvider); },
    di::Lifetime::AutoDispose);

} // namespace tavrel
