#include "auth_service.h"

#include "base/logging/logger.h"
#include "base/platform/data_protection.h"
#include "base/preferences/unreadable_preference.h"

namespace tavrel {

namespace {

using TokenNotifier = AuthService::TokenNotifier;
using UserRecordNotifier = AuthService::UserRecordNotifier;

/// Base64 of the sealed token; an empty token is kept as an empty text.
TokenNotifier::Entry::MapTo sealToken(std::shared_ptr<platform::DataProtection> protection)
{
    return [protection](const std::optional<QString>& token) -> QString {
        if (!token || token->isEmpty()) return QString();
        return QString::fromLatin1(protection->seal(token->toUtf8()).toBase64());
    };
}

/// Where stored tokens that could not be unsealed are kept (a list of texts, newest last).
constexpr const char* kUnreadableTokenKey = "auth_token_unreadable";

/// Keeps a stored token that does not unseal aside and removes it: the user is signed out.
void setAsideUnreadableToken(const std::shared_ptr<PreferenceStore>& store, const QString& stored)
{
    const auto& log = logging::Logger::named("preferences");
    const QString key = QLatin1String(kUnreadableTokenKey);
    if (!store) return;
    if (!keepUnreadablePreferenceAside(*store, key, stored)) {
        log.warning(QStringLiteral("stored auth_token could not be unsealed and could not be kept aside; signed out"));
        return;
    }
    // Removed only once it is safe elsewhere: the next read finds no token and logs nothing more.
    store->remove(QStringLiteral("auth_token"));
    log.warning("stored auth_token could not be unsealed; signed out, kept as " + key);
}

/// The token back from its sealed text. A text that does not unseal (another user's, another
/// machine's, altered, or a token an earlier version wrote in the clear) is no token: sending it
/// as one would hand out whatever the file holds. It is kept aside and the user is signed out.
TokenNotifier::Entry::MapFrom unsealToken(std::shared_ptr<platform::DataProtection> protection,
                                          std::weak_ptr<PreferenceStore> store)
{
    return [protection, store](const QString& stored) -> std::optional<QString> {
        if (stored.isEmpty()) return QString();
        const auto decoded = QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) {
            try {
                return QString::fromUtf8(protection->unseal(*decoded));
            } catch (const std::exception&) {
                // Not sealed by this device: set aside below, with its warning.
            }
        }
        setAsideUnreadableToken(store.lock(), stored);
        return std::nullopt;
    };
}

} // namespace

const AuthService::TokenNotifier::Provider
    AuthService::accessToken("auth_token", [](di::Ref& ref, const di::ProviderBase* self) {
        auto protection = ref.read(platform::dataProtectionProvider);
        auto store = loadedStore(ref, sharedPreferencesProvider);
        TokenNotifier::Entry entry(store, QStringLiteral("auth_token"), std::nullopt, unsealToken(protection, store),
                                   sealToken(protection));
        return std::make_shared<TokenNotifier>(std::move(entry), &ref.container(), self);
    });

const AuthService::UserIdNotifier::Provider AuthService::userId =
    AuthService::UserIdNotifier::create("user_id", std::nullopt);

const AuthService::UserRecordNotifier::Provider AuthService::localUserInfoProvider =
    AuthService::UserRecordNotifier::create("user_info", std::nullopt, &userRecordFromText, &userRecordToText);

std::optional<QString> AuthService::getToken() const
{
    if (!m_container) return std::nullopt;
    return m_container->read(accessToken);
}

std::optional<QString> AuthService::getUserId() const
{
    if (!m_container) return std::nullopt;
    return m_container->read(userId);
}

bool AuthService::isLoggedIn() const
{
    const auto token = getToken();
    const auto id = getUserId();
    return token && !token->isEmpty() && id && !id->isEmpty();
}

QCoro::Task<> AuthService::saveUser(UserInfo user)
{
    if (!m_container) co_return;
    auto notifier = m_container->notifier(localUserInfoProvider);
    co_await notifier->update(std::optional<UserInfo>(std::move(user)));
}

QCoro::Task<> AuthService::updateUserInfo(QString jsonText)
{
    std::optional<UserInfo> user;
    try {
        user = parseUserRecord(jsonText);
    } catch (const std::exception&) {
        // The stored record stays as it was.
        logging::Logger::named("AuthService").caught(QStringLiteral("user record unreadable; not stored"));
        co_return;
    }
    co_await saveUser(std::move(*user));
}

QCoro::Task<bool> AuthService::logout()
{
    // Each reset completes before the next starts, so a reader never sees a user id without
    // its token being gone first. Each ends its value in memory even where the store keeps it.
    QPointer<di::Container> c = m_container;
    if (!c) co_return false;
    bool removed = co_await c->notifier(accessToken)->reset();
    if (!c) co_return false;
    removed = co_await c->notifier(userId)->reset() && removed;
    if (!c) co_return false;
    removed = co_await c->notifier(localUserInfoProvider)->reset() && removed;
    co_return removed;
}

QString AuthService::maskToken(const std::optional<QString>& token)
{
    if (!token || token->isEmpty()) return QStringLiteral("<none>");
    if (token->size() < 12) return QStringLiteral("***");
    return token->left(3) + "***" + token->right(3);
}

const di::Provider<std::shared_ptr<AuthService>> authServiceProvider("authServiceProvider", [](di::Ref& ref) {
    return std::make_shared<AuthService>(ref.container());
});

const di::Provider<bool> loginStateProvider(
    "loginStateProvider",
    [](di::Ref& ref) {
        const auto token = ref.watch(AuthService::accessToken);
        const auto id = ref.watch(AuthService::userId);
        return token && !token->isEmpty() && id && !id->isEmpty();
    },
    di::Lifetime::AutoDispose);

const di::Provider<std::optional<QString>> userTokenProvider(
    "userTokenProvider",
    [](di::Ref& ref) -> std::optional<QString> {
        if (!ref.watch(loginStateProvider)) return std::nullopt;
        return ref.read(AuthService::accessToken);
    },
    di::Lifetime::AutoDispose);

const di::Provider<QString> currentTokenProvider(
    "currentTokenProvider", [](di::Ref& ref) { return ref.watch(userTokenProvider).value_or(QString()); },
    di::Lifetime::AutoDispose);

} // namespace tavrel
