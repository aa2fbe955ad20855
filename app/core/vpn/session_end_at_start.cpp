#include "session_end_at_start.h"

#include "app/core/api/dio_http_client.h"
#include "app/core/session/auth_datasource.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "base/logging/logger.h"
#include "base/platform/data_protection.h"
#include "base/preferences/preference_store.h"

namespace tavrel::vpn {

namespace {

const logging::Logger& log()
{
    return logging::Logger::named("SignOut");
}

/// Whether the stored token is the ended account's (or there is none): a sign-in made after the
/// ending, in the run that could not finish it, belongs to someone else and stays.
bool storedSignInIsEnded(PreferenceStore& store, platform::DataProtection& protection, const QString& token)
{
    const auto stored = store.get(QStringLiteral("auth_token"));
    if (!stored || stored->typeId() != QMetaType::QString || stored->toString().isEmpty()) return true;
    const auto sealed =
        QByteArray::fromBase64Encoding(stored->toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!sealed) return false;
    try {
        return QString::fromUtf8(protection.unseal(*sealed)) == token;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

std::optional<auth::PendingSessionEnd> takePendingSessionEnd(di::Container& container)
{
    try {
        const auto opened = container.read(sharedPreferencesProvider).valueOrNull();
        const auto protection = container.read(platform::dataProtectionProvider);
        if (!opened || !*opened || !protection) return std::nullopt;
        PreferenceStore& store = **opened;
        auto end = auth::readPendingSessionEnd(store, *protection);
        if (!end) return std::nullopt;
        log().info(QStringLiteral("an earlier run's sign-out is finished now"));
        if (storedSignInIsEnded(store, *protection, end->token))
            store.apply({{QStringLiteral("auth_token"), std::nullopt},
                         {QStringLiteral("user_id"), std::nullopt},
                         {QStringLiteral("user_info"), std::nullopt}});
        const QString idKey = QLatin1String(VpnPersistenceService::kConnectId);
        if (const auto id = store.get(idKey);
            id && id->typeId() == QMetaType::QString && !id->toString().isEmpty() && !end->connectId) {
            end->connectId = id->toString();
            // The record first: a crash in between finds the id in both, and reports it once.
            if (auth::rewritePendingSessionEnd(store, *protection, end)) store.remove(idKey);
        } else if (id && end->connectId && id->toString() == *end->connectId) {
            store.remove(idKey);
        }
        return end;
    } catch (...) {
        rethrowIfAbandoned();
        log().caught(QStringLiteral("an earlier run's sign-out could not be read"));
    }
    return std::nullopt;
}

QCoro::Task<> finishPendingSessionEnd(QPointer<di::Container> container, auth::PendingSessionEnd end)
{
    try {
        if (!container) co_return;
        api::ClientSettings settings = container->read(api::httpClientSettingsProvider);
        settings.token = end.token;
        // Of its own: the run's client is signed by whoever is signed in now, or by nobody.
        const auto client =
            std::make_shared<api::DioHttpClient>(settings, container->read(api::desktopTransportFactoryProvider));
        if (end.connectId) {
            const auto stopped = co_await api::reportConnectionStop(client, *end.connectId);
            if (!stopped) log().warning(QStringLiteral("an earlier run's stop report was not taken"));
        }
        if (end.logout) {
            auth::AuthDatasource service(client);
            const auto out = co_await service.logout();
            if (!out) log().warning(QStringLiteral("an earlier run's login_out was not taken"));
        }
        client->close();
        if (!container) co_return;
        const auto opened = container->read(sharedPreferencesProvider).valueOrNull();
        const auto protection = container->read(platform::dataProtectionProvider);
        if (!opened || !*opened || !protection) co_return;
        // Only this record: an ending of this run may have stored its own meanwhile.
        if (const auto now = auth::readPendingSessionEnd(**opened, *protection); now && now->token == end.token)
            auth::rewritePendingSessionEnd(**opened, *protection, std::nullopt);
    } catch (...) {
        rethrowIfAbandoned();
        log().caught(QStringLiteral("an earlier run's sign-out could not be finished"));
    }
}

} // namespace tavrel::vpn
