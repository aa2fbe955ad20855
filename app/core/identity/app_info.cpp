#include "app_info.h"

#include <openssl/rand.h>
#include <stdexcept>

#include "base/async/timeout.h"
#include "base/platform/device_identifier.h"
#include "base/preferences/preferences_entry.h"
#include "base/logging/logger.h"
#include "app/core/settings/build_settings.h"
#include "base/async/latch.h"

namespace tavrel {

di::Override appKeyFromBuildSettings()
{
    return appKeyProvider.overrideWith([](di::Ref& ref) { return ref.read(buildSettingsProvider).appKey; });
}

const di::NotifierProvider<DeviceId> deviceIdProvider("deviceIdProvider",
                                                      [](di::Ref&) { return std::make_shared<DeviceId>(); });

namespace {

QString randomHexId()
{
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no secure random bytes available");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
}

} // namespace

QCoro::Task<QString> resolveDeviceId(di::Container& container, Clock& clock)
{
    auto plugin = container.read(platform::deviceIdentifierProvider);
    std::exception_ptr failure;
    try {
        co_return co_await withTimeout(plugin->consistentUdid(), kDeviceIdLimit, clock);
    } catch (...) {
        rethrowIfAbandoned();
        failure = std::current_exception();
    }
    logging::Logger::bootstrap().warning("device_id vespral_udid fallback: "
                                         + QString::fromStdString(describeError(failure)));

    auto store = co_await container.future(sharedPreferencesProvider);
    const PreferencesEntry<QString> fallback(store, QString::fromLatin1(kFallbackDeviceIdKey), QString());
    if (QString stored = fallback.read(); !stored.isEmpty()) co_return stored;

    const QString fresh = randomHexId();
    if (!co_await fallback.write(fresh)) throw std::runtime_error("the fallback device identifier could not be stored");
    co_return fresh;
}

} // namespace tavrel
