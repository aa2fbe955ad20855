#include "pending_session_end.h"

#include "base/json/json_reader.h"
#include "base/logging/logger.h"
#include "base/preferences/unreadable_preference.h"

namespace tavrel::auth {

namespace {

const logging::Logger& log()
{
    return logging::Logger::named("SignOut");
}

PendingSessionEnd recordFromJson(const json::Reader& r)
{
    PendingSessionEnd end;
    end.token = r.get<QString>("token");
    end.logout = r.get<bool>("logout");
    end.connectId = r.optional<QString>("connect_id");
    return end;
}

} // namespace

std::string pendingSessionEndJson(const PendingSessionEnd& end)
{
    json::Json j = json::Json::object();
    j["token"] = json::utf8(end.token);
    j["logout"] = end.logout;
    if (end.connectId) j["connect_id"] = json::utf8(*end.connectId);
    return j.dump();
}

std::optional<PendingSessionEnd> pendingSessionEndFromJson(std::string_view text)
{
    try {
        const auto value = json::tryParseText(text);
        if (!value || !value->is_object()) return std::nullopt;
        PendingSessionEnd end = recordFromJson(json::Reader(*value));
        if (end.token.isEmpty()) return std::nullopt;
        return end;
    } catch (const std::exception&) {
        // Not a record: a field missing or of another type.
        return std::nullopt;
    }
}

QString pendingSessionEndText(const PendingSessionEnd& end, platform::DataProtection& protection)
{
    const QByteArray plain = QByteArray::fromStdString(pendingSessionEndJson(end));
    return QString::fromLatin1(protection.seal(plain).toBase64());
}

std::optional<PendingSessionEnd> pendingSessionEndFromText(const QString& text, platform::DataProtection& protection)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    QByteArray plain;
    try {
        plain = protection.unseal(*decoded);
    } catch (const std::exception&) {
        // Not sealed by this device, or altered.
        return std::nullopt;
    }
    return pendingSessionEndFromJson(std::string_view(plain.constData(), std::size_t(plain.size())));
}

std::optional<PendingSessionEnd> readPendingSessionEnd(PreferenceStore& store, platform::DataProtection& protection)
{
    const QString key = QLatin1String(kPendingSessionEndKey);
    const auto stored = store.get(key);
    if (!stored) return std::nullopt;
    if (stored->typeId() == QMetaType::QString)
        if (auto end = pendingSessionEndFromText(stored->toString(), protection)) return end;
    const QString aside = QLatin1String(kUnreadablePendingSessionEndKey);
    if (stored->typeId() == QMetaType::QString && !keepUnreadablePreferenceAside(store, aside, stored->toString())) {
        log().warning(QStringLiteral("stored session_ending could not be read nor kept aside; its reports are lost"));
        return std::nullopt;
    }
    store.remove(key);
    log().warning("stored session_ending could not be read; its reports are lost, kept as " + aside);
    return std::nullopt;
}

bool storeSessionEndDurably(PreferenceStore& store, platform::DataProtection& protection, const PendingSessionEnd& end)
{
    std::map<QString, std::optional<QVariant>> changes;
    try {
        changes[QLatin1String(kPendingSessionEndKey)] = QVariant(pendingSessionEndText(end, protection));
    } catch (const std::exception&) {
        // Without the record the sign-in still leaves the file: the reports are this run's alone.
        log().warning(QStringLiteral("sign-out: the pending reports could not be sealed; a quit now loses them"));
    }
    changes[QStringLiteral("auth_token")] = std::nullopt;
    changes[QStringLiteral("user_id")] = std::nullopt;
    changes[QStringLiteral("user_info")] = std::nullopt;
    return store.apply(changes);
}

bool rewritePendingSessionEnd(PreferenceStore& store, platform::DataProtection& protection,
                              const std::optional<PendingSessionEnd>& end)
{
    const QString key = QLatin1String(kPendingSessionEndKey);
    if (!end) return store.remove(key);
    try {
        return store.set(key, pendingSessionEndText(*end, protection));
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace tavrel::auth
