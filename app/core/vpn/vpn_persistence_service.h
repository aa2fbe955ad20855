#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/di/notifier.h"
#include "base/preferences/preference_store.h"
#include "app/core/node/node_models.h"

namespace tavrel::vpn {

/// The chosen server, the automatic mode and the facts of the current connection, kept in the
/// application's preference store.
class VpnPersistenceService {
public:
    static constexpr auto kSelectedCountryName = "vpn_selected_country_name";
    static constexpr auto kSelectedIsoCode = "vpn_selected_iso_code";
    static constexpr auto kSelectedLineId = "vpn_selected_line_id";
    static constexpr auto kIsAutoMode = "vpn_is_auto_mode";
    static constexpr auto kConnectedAt = "vpn_connected_at";
    static constexpr auto kNodeId = "vpn_node_id";
    static constexpr auto kCountryName = "vpn_country_name";
    static constexpr auto kConnectId = "vpn_connect_id";

    explicit VpnPersistenceService(std::shared_ptr<PreferenceStore> store) : m_store(std::move(store)) { }

    /// Stores a manual choice and leaves automatic mode.
    QCoro::Task<> saveSelectedServer(QString countryName, QString isoCode, QString lineId);
    /// Enters automatic mode and forgets the manual choice.
    QCoro::Task<> saveAutoMode();
    /// Automatic node selection; true when nothing is stored.
    bool isAutoMode() const;
    /// Whether a mode was ever stored or a country name is stored.
    bool hasSelectedServer() const;
    std::optional<QString> getSelectedCountryName() const { return text(kSelectedCountryName); }
    std::optional<QString> getSelectedIsoCode() const { return text(kSelectedIsoCode); }
    std::optional<QString> getSelectedLineId() const { return text(kSelectedLineId); }

    /// Stores the start of the current connection (milliseconds, rounded down) with its node and country.
    QCoro::Task<> saveConnectionTime(QDateTime time, std::optional<QString> countryName, std::optional<QString> nodeId);
    /// The stored start as local time, or nothing.
    std::optional<QDateTime> getConnectionTime() const;
    std::optional<QString> getCountryName() const { return text(kCountryName); }
    std::optional<QString> getNodeId() const { return text(kNodeId); }
    std::optional<QString> getConnectId() const { return text(kConnectId); }
    /// Forgets the facts of the current connection.
    QCoro::Task<> clearConnectionTime();
    /// Stores the service's id of the current connection.
    QCoro::Task<> saveConnectId(QString connectId);
    /// Forgets it.
    QCoro::Task<> clearConnectId();

    /// Milliseconds since the epoch, rounded down (toward minus infinity) from microseconds.
    static qint64 epochMillisFloor(const QDateTime& time);

private:
    std::optional<QString> text(const char* key) const;
    void set(const char* key, const QVariant& value);
    void remove(const char* key);
    std::shared_ptr<PreferenceStore> m_store;
};

extern const di::Provider<std::shared_ptr<VpnPersistenceService>> vpnPersistenceServiceProvider;

/// Whether nodes are chosen automatically; its state can be set directly.
class IsAutoConnectMode final : public di::Notifier<bool> {
public:
    using di::Notifier<bool>::Notifier;
    /// Sets the state without writing the preference.
    void set(bool value) { setState(value); }
};
/// The chosen line id; nothing in automatic mode.
class SelectedLineId final : public di::Notifier<std::optional<QString>> {
public:
    using di::Notifier<std::optional<QString>>::Notifier;
    void set(std::optional<QString> value) { setState(std::move(value)); }
};
/// The chosen region (name and code only); nothing in automatic mode.
class SelectedRegion final : public di::Notifier<std::optional<node::Region>> {
public:
    using di::Notifier<std::optional<node::Region>>::Notifier;
    void set(std::optional<node::Region> value) { setState(std::move(value)); }
};

extern const di::NotifierProvider<IsAutoConnectMode> isAutoConnectModeProvider;
extern const di::NotifierProvider<SelectedLineId> selectedLineIdProvider;
extern const di::NotifierProvider<SelectedRegion> selectedRegionProvider;

/// Global or rule-based routing.
enum class OutboundMode { rule, global };
/// "rule" or "global".
QString outboundModeName(OutboundMode mode);
/// "OutboundMode." and the name.
QString describe(OutboundMode mode);

/// The routing choice, stored under `outbound_mode` and passed to the engine's region option.
class OutboundModeNotifier final : public di::Notifier<OutboundMode> {
public:
    static constexpr auto kKey = "outbound_mode";
    OutboundModeNotifier(di::Container& container, std::shared_ptr<PreferenceStore> store);
    /// Sets, stores and hands the mode to the engine; nothing when unchanged.
    QCoro::Task<> setMode(OutboundMode mode);
    QCoro::Task<> setGlobalMode() { return setMode(OutboundMode::global); }
    QCoro::Task<> setRuleMode() { return setMode(OutboundMode::rule); }

private:
    QPointer<di::Container> m_container;
    std::shared_ptr<PreferenceStore> m_store;
};
extern const di::NotifierProvider<OutboundModeNotifier> outboundModeNotifierProvider;

} // namespace tavrel::vpn
