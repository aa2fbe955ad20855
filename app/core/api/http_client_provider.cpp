// The container entries of the API client: the client itself, rebuilt from what it watches,
// and the transport mode that outlives each client.
#include <QPointer>

#include "app/core/api/dio_http_client.h"
#include "app/core/api/signed_in_session.h"
#include "app/core/api/domain_check_notifier.h"
#include "base/di/distinct_provider.h"
#include "app/core/identity/app_info.h"
#include "base/platform/package_info.h"
#include "app/core/settings/build_settings.h"

namespace tavrel::api {

const di::Provider<std::shared_ptr<SessionEnding>> sessionEndingProvider("sessionEndingProvider", [](di::Ref&) {
    return std::make_shared<SessionEnding>();
});

const di::Provider<std::shared_ptr<DesktopTransportMode>>
    desktopTransportModeProvider("desktopTransportModeProvider",
                                 [](di::Ref&) { return std::make_shared<DesktopTransportMode>(); });

// What the client is made with; it changes only when one of these values really changes.
const di::DistinctProvider<ClientSettings> httpClientSettingsProvider("httpClientSettingsProvider", [](di::Ref& ref) {
    const BuildSettings& settings = ref.watch(buildSettingsProvider);
    const auto info = ref.watch(appInfoProvider).valueOrNull();

    ClientSettings client;
    client.baseUrl = chosenBaseUrl(ref.watch(domainCheckNotifierProvider), settings);
    client.token = ref.watch(currentTokenProvider);
    client.deviceId = ref.watch(deviceIdProvider);
    client.platform = QStringLiteral("windows");
    client.deviceName = QStringLiteral("windows ") + platform::operatingSystemVersion();
    client.responseKey = settings.responseKey;
    if (info) {
        client.userAgent = info->operatingSystemVersion;
        client.appKey = info->appKey;
        client.version = info->version;
        client.adChannel = info->adChannel;
    }
    return client;
});

// Watches the settings above rather than their sources: a sign-out passes several times
// through the token's sources, and each new client would cancel what the last one had sent.
const di::Provider<std::shared_ptr<DioHttpClient>> httpClientProvider("httpClientProvider", [](di::Ref& ref) {
    const ClientSettings client = ref.watch(httpClientSettingsProvider);

    QPointer<di::Container> container(&ref.container());
    auto made = std::make_shared<DioHttpClient>(
        client, ref.read(desktopTransportFactoryProvider), ref.read(desktopTransportModeProvider),
        [container](QString message) -> QCoro::Task<> {
            if (!container) co_return;
            const SignOutAfterExpiry signOut = container->read(signOutAfterExpiryProvider);
            co_await signOut(std::move(message));
        },
        ref.read(sessionEndingProvider));
    // The replaced client's requests end at once; holders of the old one see it closed.
    ref.onDispose([weak = std::weak_ptr<DioHttpClient>(made)] {
        if (auto old = weak.lock()) old->close();
    });
    return made;
});

} // namespace tavrel::api
