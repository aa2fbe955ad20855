#include "sample_server_list_controller.h"

#include "app/core/qml/qml_scope.h"
#include "app/feature/server_list/model/server_list_models.h"
#include "app/feature/server_list/notifier/simulated_connection.h"

namespace tavrel::server_list {

SampleServerListController::SampleServerListController(QObject* parent) : QObject(parent)
{ }

void SampleServerListController::componentComplete()
{
    attach(qml::containerOf(this));
}

void SampleServerListController::attach(di::Container* container)
{
    m_container = container;
    if (m_container) m_connection = m_container->listen(globalConnectionStateProvider, [](const auto&) {});
}

void SampleServerListController::setRegion(const QString& region)
{
    if (region == m_region) return;
    m_region = region;
    emit changed();
}

void SampleServerListController::setSortOrder(const QString& sort)
{
    if (sort == m_sort) return;
    m_sort = sort;
    emit changed();
}

void SampleServerListController::setSearch(const QString& search)
{
    if (search == m_search) return;
    m_search = search;
    emit changed();
}

QStringList SampleServerListController::regions() const
{
    return regionFilters();
}

QStringList SampleServerListController::sortOrders() const
{
    return server_list::sortOrders();
}

QVariantList SampleServerListController::servers() const
{
    QVariantList out;
    for (const auto& s : shownServers(m_region, m_sort, m_search))
        out.append(QVariantMap{
            {"name", s.name},
            {"code", s.countryCode},
            {"badgeColour", badgeColourHex(s.badgeColour)},
            {"recommended", s.recommended},
            {"premium", s.premium},
            {"latency", QString::number(s.latency) + QStringLiteral("ms")},
            {"latencyInk", bandInk(latencyBand(s.latency))},
            {"load", QString::number(s.load) + u'%'},
            {"loadInk", bandInk(loadBand(s.load))},
            {"quality", s.quality},
        });
    return out;
}

QVariantMap SampleServerListController::summary() const
{
    const Summary s = summaryOf(shownServers(m_region, m_sort, m_search));
    return {{"servers", s.servers}, {"recommended", s.recommended}, {"premium", s.premium}};
}

QVariantMap SampleServerListController::connectionInfo(int row) const
{
    const auto shown = shownServers(m_region, m_sort, m_search);
    if (row < 0 || row >= int(shown.size())) return {};
    const ServerInfo& s = shown[std::size_t(row)];
    return {{"serverName", s.name},
            {"location", s.region},
            {"countryCode", s.countryCode},
            {"ping", s.latency},
            {"load", s.load}};
}

void SampleServerListController::recordConnection(const QVariantMap& info)
{
    if (!m_container || info.value("serverName").toString().isEmpty()) return;
    ConnectionService::recordConnection(*m_container,
                                        {info.value("serverName").toString(), info.value("location").toString(),
                                         info.value("countryCode").toString(), info.value("ping").toInt(),
                                         info.value("load").toInt()});
}

void SampleServerListController::connectTo(int row)
{
    if (m_connecting) return;
    const QVariantMap info = connectionInfo(row);
    if (!info.contains(QStringLiteral("serverName"))) return;
    m_connectingTo = info;
    m_connecting = true;
    emit connectingChanged();
}

void SampleServerListController::finishConnect(bool succeeded)
{
    const QVariantMap info = m_connectingTo;
    m_connecting = false;
    emit connectingChanged();
    if (!succeeded) return;
    recordConnection(info);
    emit connected(QStringLiteral("已连接到 ") + info.value(QStringLiteral("serverName")).toString(), info);
}

void SampleServerListController::detailClosed(const QVariant& outcome)
{
    if (outcome.toString() == u"disconnected") emit disconnected();
}

} // namespace tavrel::server_list
