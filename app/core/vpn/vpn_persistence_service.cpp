#include "vpn_persistence_service.h"

#include "engine/options/config_options.h"

namespace tavrel::vpn {

std::optional<QString> VpnPersistenceService::text(const char* key) const
{
    const auto v = m_store->get(QLatin1String(key));
    if (!v || v->typeId() != QMetaType::QString) return std::nullopt;
    return v->toString();
}

void VpnPersistenceService::set(const char* key, const QVariant& value)
{
    m_store->set(QLatin1String(key), value);
}

void VpnPersistenceService::remove(const char* key)
{
    m_store->remove(QLatin1String(key));
}

QCoro::Task<> VpnPersistenceService::saveSelectedServer(QString countryName, QString isoCode, QString lineId)
{
    set(kSelectedCountryName, countryName);
    set(kSelectedIsoCode, isoCode);
    set(kSelectedLineId, lineId);
    set(kIsAutoMode, false);
    co_return;
}

QCoro::Task<> VpnPersistenceService::saveAutoMode()
{
    set(kIsAutoMode, true);
    remove(kSelectedCountryName);
    remove(kSelectedIsoCode);
    remove(kSelectedLineId);
    co_return;
}

bool VpnPersistenceService::isAutoMode() const
{
    const auto v = m_store->get(QLatin1String(kIsAutoMode));
    if (!v || v->typeId() != QMetaType::Bool) return true;
    return v->toBool();
}

bool VpnPersistenceService::hasSelectedServer() const
{
    if (m_store->get(QLatin1String(kIsAutoMode))) return true;
    return m_store->get(QLatin1String(kSelectedCountryName)).has_value();
}

qint64 VpnPersistenceService::epochMillisFloor(const QDateTime& time)
{
    // QDateTime holds whole milliseconds already: dividing its microseconds rounds nothing away.
    return time.toMSecsSinceEpoch();
}

QCoro::Task<> VpnPersistenceService::saveConnectionTime(QDateTime time, std::optional<QString> countryName,
                                                        std::optional<QString> nodeId)
{
    set(kConnectedAt, QVariant::fromValue(epochMillisFloor(time)));
    if (nodeId) set(kNodeId, *nodeId);
    if (countryName) set(kCountryName, *countryName);
    co_return;
}

std::optional<QDateTime> VpnPersistenceService::getConnectionTime() const
{
    const auto v = m_store->get(QLatin1String(kConnectedAt));
    if (!v) return std::nullopt;
    if (v->typeId() != QMetaType::LongLong && v->typeId() != QMetaType::Int) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(v->toLongLong()).toLocalTime();
}

QCoro::Task<> VpnPersistenceService::clearConnectionTime()
{
    remove(kConnectedAt);
    remove(kNodeId);
    remove(kCountryName);
    co_return;
}

QCoro::Task<> VpnPersistenceService::saveConnectId(QString connectId)
{
    set(kConnectId, connectId);
    co_return;
}

QCoro::Task<> VpnPersistenceService::clearConnectId()
{
    remove(kConnectId);
    co_return;
}

const di::Provider<std::shared_ptr<VpnPersistenceService>>
    vpnPersistenceServiceProvider("vpnPersistenceServiceProvider", [](di::Ref& ref) {
        return std::make_shared<VpnPersistenceService>(loadedStore(ref, sharedPreferencesProvider));
    });

const di::NotifierProvider<IsAutoConnectMode> isAutoConnectModeProvider(
    "isAutoConnectModeProvider",
    [](di::Ref& ref) {
        return std::make_shared<IsAutoConnectMode>(ref.watch(vpnPersistenceServiceProvider)->isAutoMode());
    },
    di::Lifetime::AutoDispose);

const di::NotifierProvider<SelectedLineId> selectedLineIdProvider(
    "selectedLineIdProvider",
    [](di::Ref& ref) {
        const auto service = ref.watch(vpnPersistenceServiceProvider);
        return std::make_shared<SelectedLineId>(service->isAutoMode() ? std::nullopt : service->getSelectedLineId());
    },
    di::Lifetime::AutoDispose);

const di::NotifierProvider<SelectedRegion> selectedRegionProvider(
    "selectedRegionProvider",
    [](di::Ref& ref) {
        const auto service = ref.watch(vpnPersistenceServiceProvider);
        std::optional<node::Region> region;
        const auto name = service->getSelectedCountryName();
        if (!service->isAutoMode() && service->hasSelectedServer() && name) {
            region = node::Region{};
            region->countryName = *name;
            region->isoCode = service->getSelectedIsoCode().value_or(QString());
        }
        return std::make_shared<SelectedRegion>(region);
    },
    di::Lifetime::AutoDispose);

QString outboundModeName(OutboundMode mode)
{
    return mode == OutboundMode::global ? QStringLiteral("global") : QStringLiteral("rule");
}

QString describe(OutboundMode mode)
{
    return QStringLiteral("OutboundMode.") + outboundModeName(mode);
}

OutboundModeNotifier::OutboundModeNotifier(di::Container& container, std::shared_ptr<PreferenceStore> store)
    : m_container(&container), m_store(std::move(store))
{
    const auto v = m_store->get(QLatin1String(kKey));
    setState(v && v->typeId() == QMetaType::QString && v->toString() == QLatin1String("global") ? OutboundMode::global
                                                                                                : OutboundMode::rule);
}

QCoro::Task<> OutboundModeNotifier::setMode(OutboundMode mode)
{
    if (mode == state()) co_return;
    QPointer<OutboundModeNotifier> self(this);
    setState(mode);
    m_store->set(QLatin1String(kKey), outboundModeName(mode));
    QPointer<di::Container> container = m_container;
    if (!container) co_return;
    const auto region = container->notifier(engine::ConfigOptions::region);
    co_await region->update(mode == OutboundMode::global ? engine::Region::other : engine::Region::cn);
}

const di::NotifierProvider<OutboundModeNotifier>
    outboundModeNotifierProvider("outboundModeNotifierProvider", [](di::Ref& ref) {
        return std::make_shared<OutboundModeNotifier>(ref.container(), loadedStore(ref, sharedPreferencesProvider));
    });

} // namespace tavrel::vpn
