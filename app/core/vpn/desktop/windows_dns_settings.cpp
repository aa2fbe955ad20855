#include "windows_dns_settings.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#include "base/async/latch.h"
#include "base/json/json_reader.h"
#include "base/logging/logger.h"
#include "base/preferences/unreadable_preference.h"

namespace tavrel::vpn {

const QStringList kWindowsDnsLocalPresets{QStringLiteral("8.8.4.4"), QStringLiteral("local"),
                                          QStringLiteral("223.5.5.5"), QStringLiteral("1.1.1.1")};
const QStringList kWindowsDnsRemotePresets{QStringLiteral("udp://8.8.4.4"), QStringLiteral("tls://1.1.1.1"),
                                           QStringLiteral("tls://8.8.8.8")};

QString windowsDnsErrorName(WindowsDnsError error)
{
    switch (error) {
    case WindowsDnsError::invalidAddress: return QStringLiteral("invalidAddress");
    case WindowsDnsError::duplicate: return QStringLiteral("duplicate");
    case WindowsDnsError::saveFailed: return QStringLiteral("saveFailed");
    }
    return {};
}

WindowsDnsException::WindowsDnsException(WindowsDnsError error)
    : std::runtime_error(("WindowsDnsException(" + windowsDnsErrorName(error) + ")").toStdString()), m_error(error)
{ }

namespace {

[[noreturn]] void invalid()
{
    throw WindowsDnsException(WindowsDnsError::invalidAddress);
}

std::optional<QHostAddress> ipLiteral(const QString& text)
{
    QString bare = text;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']'))) bare = bare.mid(1, bare.size() - 2);
    if (bare.isEmpty()) return std::nullopt;
    // QHostAddress also takes forms like "1" or "1.2"; only dotted quads and IPv6 texts count.
    static const QRegularExpression ipv4(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    if (!bare.contains(QLatin1Char(':')) && !ipv4.match(bare).hasMatch()) return std::nullopt;
    QHostAddress address(bare);
    if (address.isNull()) return std::nullopt;
    return address;
}

bool isUsableIp(const QHostAddress& address)
{
    // A zone names an interface of this machine, and its text does not read back as an address.
    if (!address.scopeId().isEmpty()) return false;
    if (address.isLoopback() || address.isMulticast()) return false;
    if (address == QHostAddress(QStringLiteral("0.0.0.0")) || address == QHostAddress(QStringLiteral("::")))
        return false;
    return true;
}

/// Plain DNS on port 53 is written bare, whatever names the server: "9.9.9.9", "2001:db8::1",
/// "dns.google".
QString bareForm(const QHostAddress& address)
{
    return address.toString();
}

bool isValidHostName(const QString& host)
{
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")) || host.size() >= 254)
        return false;
    static const QRegularExpression label(QStringLiteral("^[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?$"));
    const QStringList parts = host.split(QLatin1Char('.'));
    for (const QString& part : parts)
        if (!label.match(part).hasMatch()) return false;
    // No top-level domain is a number: a name that ends in one ("999.1.1.1", "300.300.300.300",
    // "1.2.3", "10.0.0.0x1") was meant as an IPv4 address and is not one. The engine would look
    // it up as a name and never reach a server.
    static const QRegularExpression number(QStringLiteral("^([0-9]+|0x[0-9a-f]*)$"));
    return !number.match(parts.last()).hasMatch();
}

int defaultPort(const QString& scheme)
{
    if (scheme == QLatin1String("tls")) return 853;
    if (scheme == QLatin1String("https")) return 443;
    return 53;
}

QString forSide(const QString& normalised, bool isLocal)
{
    return !isLocal && normalised == QLatin1String("8.8.4.4") ? QStringLiteral("udp://8.8.4.4") : normalised;
}

} // namespace

QString normalizeWindowsDnsAddress(const QString& input, bool isLocal)
{
    const QString text = input.trimmed();
    if (text == QLatin1String("local") && isLocal) return text;
    static const QRegularExpression space(QStringLiteral("\\s"));
    if (text.isEmpty() || text.contains(space)) invalid();
    static const QRegularExpression portZero(
        QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://(\\[[^\\]]*\\]|[^/:?#]*):(\\d+)(?=[/?#]|$)"));
    if (const auto m = portZero.match(text); m.hasMatch() && m.captured(2).toULongLong() == 0) invalid();
    if (const auto ip = ipLiteral(text)) {
        if (!isUsableIp(*ip)) invalid();
        return bareForm(*ip);
    }
    // A bare name is a plain DNS server by name, as a bare IP address is one by address; the
    // system's resolver finds it at the first lookup. "local" and "fakeip" are the engine's own
    // words, never server names.
    if (!text.contains(QLatin1String("://"))) {
        const QString host = text.toLower();
        if (host == QLatin1String("local") || host == QLatin1String("fakeip") || !isValidHostName(host)) invalid();
        return host;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) invalid();
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("udp") && scheme != QLatin1String("tcp") && scheme != QLatin1String("tls")
        && scheme != QLatin1String("https"))
        invalid();
    if (url.authority().isEmpty() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasFragment()
        || url.hasQuery())
        invalid();
    const int port = url.port(-1);
    if (url.port() == 0 || (port != -1 && (port < 1 || port > 65535))) invalid();
    const QString host = url.host().toLower();
    const auto hostIp = ipLiteral(host);
    if (hostIp) {
        if (!isUsableIp(*hostIp)) invalid();
    } else if (!isValidHostName(host)) {
        invalid();
    }
    const QString path = url.path();
    if (scheme == QLatin1String("https")) {
        if (path.isEmpty() || path == QLatin1String("/")) invalid();
        // An escape ("%3F", "%20") would be stored decoded ("?", " ") and not read back.
        if (url.path(QUrl::FullyEncoded).contains(QLatin1Char('%'))) invalid();
    } else if (!path.isEmpty()) {
        invalid();
    }
    if (scheme == QLatin1String("udp") && (port == -1 || port == 53)) {
        if (!hostIp && (host == QLatin1String("local") || host == QLatin1String("fakeip"))) invalid();
        return hostIp ? bareForm(*hostIp) : host;
    }

    QString out = scheme + QStringLiteral("://");
    out += hostIp && hostIp->protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + hostIp->toString() + QLatin1Char(']')
        : (hostIp ? hostIp->toString() : host);
    if (port != -1 && port != defaultPort(scheme)) out += QLatin1Char(':') + QString::number(port);
    out += path;
    return out;
}

QString windowsDnsEngineAddress(const QString& address)
{
    // The engine reads a text without a scheme as one plain DNS server: say so for the forms
    // it could take for something else (an IPv6 address, a name like one of its own words).
    if (address == QLatin1String("local") || address.contains(QLatin1String("://"))) return address;
    if (const auto ip = ipLiteral(address); ip && ip->protocol() == QAbstractSocket::IPv4Protocol) return address;
    if (const auto ip = ipLiteral(address)) return QStringLiteral("udp://[") + ip->toString() + QLatin1Char(']');
    return QStringLiteral("udp://") + address;
}

bool windowsDnsNeedsBootstrap(const QString& address)
{
    if (address == QLatin1String("local")) return false;
    if (ipLiteral(address)) return false;
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && ipLiteral(url.host())) return false;
    return true;
}

WindowsDnsSettings::WindowsDnsSettings()
    : WindowsDnsSettings(kWindowsDnsLocalPresets.first(), kWindowsDnsRemotePresets.first())
{ }

WindowsDnsSettings::WindowsDnsSettings(QString local, QString remote, QStringList customLocal, QStringList customRemote,
                                       std::optional<bool> useMobileBootstrap)
    : m_local(std::move(local)), m_remote(std::move(remote)), m_customLocal(std::move(customLocal)),
      m_customRemote(std::move(customRemote)),
      m_useMobileBootstrap(useMobileBootstrap.value_or(m_local == QLatin1String("8.8.4.4")))
{ }

QStringList WindowsDnsSettings::choices(bool isLocal) const
{
    return isLocal ? kWindowsDnsLocalPresets + m_customLocal : kWindowsDnsRemotePresets + m_customRemote;
}

WindowsDnsSettings WindowsDnsSettings::select(const QString& value, bool isLocal, bool add) const
{
    const QString address = forSide(normalizeWindowsDnsAddress(value, isLocal), isLocal);
    const bool known = choices(isLocal).contains(address);
    if (add && known) throw WindowsDnsException(WindowsDnsError::duplicate);
    if (!add && !known) throw WindowsDnsException(WindowsDnsError::invalidAddress);
    WindowsDnsSettings next = *this;
    if (isLocal) {
        next.m_local = address;
        next.m_useMobileBootstrap = address == QLatin1String("8.8.4.4");
        if (add) next.m_customLocal.append(address);
    } else {
        next.m_remote = address;
        if (add) next.m_customRemote.append(address);
    }
    return next;
}

WindowsDnsSettings WindowsDnsSettings::remove(const QString& value, bool isLocal) const
{
    WindowsDnsSettings next = *this;
    QStringList& custom = isLocal ? next.m_customLocal : next.m_customRemote;
    if (!custom.removeOne(value)) throw WindowsDnsException(WindowsDnsError::invalidAddress);
    // The side's choice is always one of its choices: a removed choice gives way to the default.
    QString& chosen = isLocal ? next.m_local : next.m_remote;
    if (chosen == value) {
        chosen = isLocal ? kWindowsDnsLocalPresets.first() : kWindowsDnsRemotePresets.first();
        if (isLocal) next.m_useMobileBootstrap = true;
    }
    return next;
}

WindowsDnsSettings WindowsDnsSettings::replace(const QString& value, const QString& replacement, bool isLocal) const
{
    const QStringList& custom = isLocal ? m_customLocal : m_customRemote;
    const qsizetype at = custom.indexOf(value);
    if (at < 0) throw WindowsDnsException(WindowsDnsError::invalidAddress);
    const QString address = forSide(normalizeWindowsDnsAddress(replacement, isLocal), isLocal);
    if (address == value) return *this;
    if (choices(isLocal).contains(address)) throw WindowsDnsException(WindowsDnsError::duplicate);
    WindowsDnsSettings next = *this;
    (isLocal ? next.m_customLocal : next.m_customRemote)[at] = address;
    QString& chosen = isLocal ? next.m_local : next.m_remote;
    if (chosen == value) chosen = address; // a custom entry is never "8.8.4.4": the flag stands
    return next;
}

QString WindowsDnsSettings::encode() const
{
    json::Json j;
    j["schemaVersion"] = 2;
    j["useMobileBootstrap"] = m_useMobileBootstrap;
    j["local"] = m_local.toStdString();
    j["remote"] = m_remote.toStdString();
    j["customLocal"] = json::Json::array();
    for (const QString& s : m_customLocal) j["customLocal"].push_back(s.toStdString());
    j["customRemote"] = json::Json::array();
    for (const QString& s : m_customRemote) j["customRemote"].push_back(s.toStdString());
    return QString::fromStdString(j.dump());
}

WindowsDnsSettings WindowsDnsSettings::decode(const std::optional<QString>& text)
{
    return tryDecode(text).value_or(WindowsDnsSettings());
}

std::expected<WindowsDnsSettings, QString> WindowsDnsSettings::tryDecode(const std::optional<QString>& text)
{
    if (!text) return WindowsDnsSettings();
    const auto unusable = [](const char* why) { return std::unexpected(QString::fromLatin1(why)); };
    try {
        const json::Json j = json::parseText(text->toStdString());
        if (!j.is_object()) return unusable("not a JSON object");
        WindowsDnsSettings record;
        for (const bool isLocal : {true, false}) {
            const auto& list = j.at(isLocal ? "customLocal" : "customRemote");
            if (!list.is_array()) return unusable("a custom list is not a list");
            for (const auto& entry : list) {
                if (!entry.is_string()) return unusable("a custom entry is not a text");
                const QString address = forSide(
                    normalizeWindowsDnsAddress(QString::fromStdString(entry.get<std::string>()), isLocal), isLocal);
                if (!record.choices(isLocal).contains(address)) {
                    // Adding chooses too; the stored choice is applied afterwards.
                    const QString keepLocal = record.m_local;
                    const QString keepRemote = record.m_remote;
                    (isLocal ? record.m_customLocal : record.m_customRemote).append(address);
                    record.m_local = keepLocal;
                    record.m_remote = keepRemote;
                }
            }
        }
        const auto& local = j.at("local");
        const auto& remote = j.at("remote");
        if (!local.is_string() || !remote.is_string()) return unusable("a chosen address is not a text");
        record = record.select(QString::fromStdString(local.get<std::string>()), true);
        record = record.select(QString::fromStdString(remote.get<std::string>()), false);
        const auto version = j.find("schemaVersion");
        const bool v2 = version != j.end() && version->is_number() && version->get<double>() == 2;
        bool flag = false;
        if (v2) {
            const auto& stored = j.at("useMobileBootstrap");
            if (!stored.is_boolean()) return unusable("useMobileBootstrap is not a boolean");
            flag = stored.get<bool>();
        }
        record.m_useMobileBootstrap = flag;
        return record;
    } catch (const WindowsDnsException&) {
        return unusable("an address is invalid or not among its side's choices");
    } catch (const std::exception& e) {
        return std::unexpected(QString::fromUtf8(e.what()));
    }
}

/// The notifier's changes, one after another: each waits for the one before it to be stored.
struct DnsSettingsQueue {
    std::shared_ptr<Latch> tail;
};

WindowsDnsSettingsNotifier::WindowsDnsSettingsNotifier(std::shared_ptr<PreferenceStore> store)
    : m_store(std::move(store)), m_queue(std::make_shared<DnsSettingsQueue>())
{
    std::optional<QString> text;
    try {
        if (m_store) {
            const auto stored = m_store->get(QLatin1String(kWindowsDnsSettingsKey));
            if (stored && stored->typeId() == QMetaType::QString) text = stored->toString();
        }
    } catch (...) {
        rethrowIfAbandoned();
        // The settings start at their defaults; what is stored stays where it is.
        logging::Logger::app().caught(QStringLiteral("[WindowsDns] stored settings unreadable"));
    }
    const auto decoded = WindowsDnsSettings::tryDecode(text);
    if (!decoded) keepUnreadableAside(*text, decoded.error());
    setState(decoded.value_or(WindowsDnsSettings()));
}

void WindowsDnsSettingsNotifier::keepUnreadableAside(const QString& text, const QString& reason)
{
    // The next choice overwrites the stored text: keep the user's entries where they can be found.
    const QString key = QLatin1String(kWindowsDnsSettingsKey);
    if (!keepUnreadablePreferenceAside(*m_store, QLatin1String(kWindowsDnsUnreadableKey), text,
                                       kWindowsDnsUnreadableKept)) {
        logging::Logger::app().warning("[WindowsDns] stored " + key + " unreadable (" + reason
                                       + "); defaults in use, and it could not be kept aside");
        return;
    }
    logging::Logger::app().warning("[WindowsDns] stored " + key + " unreadable (" + reason
                                   + "); defaults in use, kept as " + QLatin1String(kWindowsDnsUnreadableKey));
}

QCoro::Task<> WindowsDnsSettingsNotifier::select(QString value, bool isLocal, bool add)
{
    const auto next = [value, isLocal, add](const WindowsDnsSettings& current) {
        return current.select(value, isLocal, add);
    };
    co_await enqueue(next);
}

QCoro::Task<> WindowsDnsSettingsNotifier::remove(QString value, bool isLocal)
{
    const auto next = [value, isLocal](const WindowsDnsSettings& current) { return current.remove(value, isLocal); };
    co_await enqueue(next);
}

QCoro::Task<> WindowsDnsSettingsNotifier::replace(QString value, QString replacement, bool isLocal)
{
    const auto next = [value, replacement, isLocal](const WindowsDnsSettings& current) {
        return current.replace(value, replacement, isLocal);
    };
    co_await enqueue(next);
}

QCoro::Task<> WindowsDnsSettingsNotifier::reset()
{
    const auto next = [](const WindowsDnsSettings&) { return WindowsDnsSettings(); };
    co_await enqueue(next);
}

QCoro::Task<> WindowsDnsSettingsNotifier::enqueue(std::function<WindowsDnsSettings(const WindowsDnsSettings&)> next)
{
    // Each operation waits for the one before it, whichever way that one ends.
    QPointer<WindowsDnsSettingsNotifier> self(this);
    const auto queue = m_queue;
    const auto previous = queue->tail;
    const auto mine = std::make_shared<Latch>();
    queue->tail = mine;
    if (previous) co_await previous->wait();
    if (!self) {
        mine->fire();
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await self->run(std::move(next));
    } catch (...) {
        rethrowIfAbandoned();
        failure = std::current_exception();
    }
    mine->fire();
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> WindowsDnsSettingsNotifier::run(std::function<WindowsDnsSettings(const WindowsDnsSettings&)> next)
{
    QPointer<WindowsDnsSettingsNotifier> self(this);
    const WindowsDnsSettings record = next(state());
    bool stored = false;
    try {
        stored = m_store && m_store->set(QLatin1String(kWindowsDnsSettingsKey), record.encode());
    } catch (...) {
        rethrowIfAbandoned();
        stored = false;
    }
    if (!stored) throw WindowsDnsException(WindowsDnsError::saveFailed);
    if (self) self->setState(record);
    co_return;
}

const di::NotifierProvider<WindowsDnsSettingsNotifier>
    windowsDnsSettingsProvider("windowsDnsSettingsProvider", [](di::Ref& ref) {
        return std::make_shared<WindowsDnsSettingsNotifier>(loadedStore(ref, sharedPreferencesProvider));
    });

const di::Provider<bool> windowsDnsEnabledProvider("windowsDnsEnabledProvider", [](di::Ref&) { return true; });

} // namespace tavrel::vpn
