#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <expected>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/di/notifier.h"
#include "base/preferences/preference_store.h"

namespace tavrel::vpn {

/// Why a DNS choice was refused.
enum class WindowsDnsError { invalidAddress, duplicate, saveFailed };
QString windowsDnsErrorName(WindowsDnsError error);

/// The failure of a DNS operation.
class WindowsDnsException : public std::runtime_error {
public:
    explicit WindowsDnsException(WindowsDnsError error);
    WindowsDnsError error() const { return m_error; }

private:
    WindowsDnsError m_error;
};

/// The preference key of the stored record.
inline constexpr auto kWindowsDnsSettingsKey = "windows_dns_settings_v1";
/// Where stored records that could not be read are kept (a list of texts, newest last).
inline constexpr auto kWindowsDnsUnreadableKey = "windows_dns_settings_v1_unreadable";
/// How many unreadable records are kept there.
inline constexpr int kWindowsDnsUnreadableKept = 3;

/// The local presets, the first being the default.
extern const QStringList kWindowsDnsLocalPresets;
/// The remote presets, the first being the default.
extern const QStringList kWindowsDnsRemotePresets;

/// The normalised address, or WindowsDnsException(invalidAddress).
QString normalizeWindowsDnsAddress(const QString& text, bool isLocal);
/// Whether the address names its server by host name (the engine then needs another resolver).
bool windowsDnsNeedsBootstrap(const QString& address);
/// The address as the engine's DNS server entry takes it: a bare IPv6 address or host name
/// (plain DNS on port 53, as stored) with its "udp://" scheme; every other form as it is.
QString windowsDnsEngineAddress(const QString& address);

/// The user's DNS choices for the engine on the desktop.
class WindowsDnsSettings {
public:
    /// The default record.
    WindowsDnsSettings();
    /// `useMobileBootstrap` defaults to whether `local` is "8.8.4.4".
    WindowsDnsSettings(QString local, QString remote, QStringList customLocal = {}, QStringList customRemote = {},
                       std::optional<bool> useMobileBootstrap = std::nullopt);

    const QString& local() const { return m_local; }
    const QString& remote() const { return m_remote; }
    const QStringList& customLocal() const { return m_customLocal; }
    const QStringList& customRemote() const { return m_customRemote; }
    bool useMobileBootstrap() const { return m_useMobileBootstrap; }
    /// The side's presets followed by its custom entries.
    QStringList choices(bool isLocal) const;

    /// A new record with `value` chosen on one side (added to its custom list first with `add`).
    WindowsDnsSettings select(const QString& value, bool isLocal, bool add = false) const;
    /// A new record without the custom entry `value` of one side; when it was chosen, that
    /// side's default is chosen. WindowsDnsException(invalidAddress) when it is no custom entry.
    WindowsDnsSettings remove(const QString& value, bool isLocal) const;
    /// A new record in which the custom entry `value` reads `replacement` (normalised), in its
    /// place and still chosen if it was; raises invalidAddress (no such entry, or a bad
    /// replacement) or duplicate (the side offers the replacement already).
    WindowsDnsSettings replace(const QString& value, const QString& replacement, bool isLocal) const;
    /// The stored JSON text.
    QString encode() const;
    /// The record of stored text; the default record for anything unusable.
    static WindowsDnsSettings decode(const std::optional<QString>& text);
    /// The record of stored text (the default record when there is none), or why it is unusable.
    static std::expected<WindowsDnsSettings, QString> tryDecode(const std::optional<QString>& text);

    bool operator==(const WindowsDnsSettings&) const = default;

private:
    QString m_local;
    QString m_remote;
    QStringList m_customLocal;
    QStringList m_customRemote;
    bool m_useMobileBootstrap = true;
};

/// The current DNS record; operations run one after another and change the state only when
/// their write succeeded.
class WindowsDnsSettingsNotifier final : public di::Notifier<WindowsDnsSettings> {
public:
    explicit WindowsDnsSettingsNotifier(std::shared_ptr<PreferenceStore> store);
    /// Chooses (and with `add` first adds) an address; raises WindowsDnsException.
    QCoro::Task<> select(QString value, bool isLocal, bool add = false);
    /// Removes a custom entry; raises WindowsDnsException.
    QCoro::Task<> remove(QString value, bool isLocal);
    /// Changes a custom entry; raises WindowsDnsException.
    QCoro::Task<> replace(QString value, QString replacement, bool isLocal);
    /// Back to the default record; raises WindowsDnsException(saveFailed).
    QCoro::Task<> reset();

private:
    void keepUnreadableAside(const QString& text, const QString& reason);
    QCoro::Task<> enqueue(std::function<WindowsDnsSettings(const WindowsDnsSettings&)> next);
    QCoro::Task<> run(std::function<WindowsDnsSettings(const WindowsDnsSettings&)> next);
    std::shared_ptr<PreferenceStore> m_store;
    std::shared_ptr<struct DnsSettingsQueue> m_queue;
};

extern const di::NotifierProvider<WindowsDnsSettingsNotifier> windowsDnsSettingsProvider;
/// Always true: the desktop offers the DNS choices.
extern const di::Provider<bool> windowsDnsEnabledProvider;

} // namespace tavrel::vpn
