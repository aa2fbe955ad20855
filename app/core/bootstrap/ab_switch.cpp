#include "ab_switch.h"

namespace tavrel {

bool faceIsBFromEnvironment(const QString& value)
{
    return value.trimmed().compare(QLatin1String("A"), Qt::CaseInsensitive) != 0;
}

QCoro::Task<bool> AbSwitchNotifier::build()
{
    co_return faceIsBFromEnvironment(qEnvironmentVariable(kFaceEnvironmentVariable));
}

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
