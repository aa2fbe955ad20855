#include "node_notifier.h"

#include "app/core/vpn/vpn_node_source.h"
#include "app/feature/node/data/node_datasource.h"

namespace tavrel::node {

namespace {

// The connection's view of this feature: loads go through the node-detail state, reports
// through the data source, each read from the container at the call so that a replaced API
// client is the one used.
class NodeFeatureVpnSource final : public vpn::VpnNodeSource {
public:
    explicit NodeFeatureVpnSource(di::Container& container) : m_container(&container) { }

    QCoro::Task<Loaded> loadNodeList(QString lineId) override { return load(m_container, std::move(lineId)); }
    QCoro::Task<Loaded> loadAutoNodes() override { return load(m_container, std::nullopt); }

    QCoro::Task<std::optional<bool>> lineListed(QString lineId) override
    {
        const QPointer<di::Container> container = m_container;
        if (!container) co_return std::nullopt;
        const auto source = container->read(nodeDatasourceProvider);
        const api::Result<std::vector<Region>> regions = co_await source->getRegionList();
        // No list, or an empty one (a service answering nothing), tells nothing of the line.
        if (!regions || regions->empty()) co_return std::nullopt;
        for (const Region& region : *regions)
            for (const Line& line : region.lines)
                if (line.lineId == lineId) co_return true;
        co_return false;
    }

    QCoro::Task<api::Result<ConnectionConfig>> startConnect(qint64 nodeId) override
    {
        const auto source = datasource();
        co_return co_await source->startConnect(nodeId);
    }

    QCoro::Task<api::Result<api::Done>> stopConnect(QString connectId) override
    {
        const auto source = datasource();
        co_return co_await source->stopConnect(std::move(connectId));
    }

private:
    std::shared_ptr<NodeDetailDatasource> datasource() const
    {
        if (!m_container) throw std::runtime_error("the container is gone");
        return m_container->read(nodeDetailDatasourceProvider);
    }

    static QCoro::Task<Loaded> load(QPointer<di::Container> container, std::optional<QString> lineId)
    {
        if (!container) co_return std::nullopt;
        const auto notifier = container->notifier(nodeDetailNotifierProvider);
        if (lineId) co_await notifier->loadNodeList(*lineId);
        else co_await notifier->loadAutoNodes();
        if (!container) co_return std::nullopt;
        const NodeDetailState state = container->read(nodeDetailNotifierProvider);
        if (const auto* success = std::get_if<NodeDetailStateSuccess>(state.get())) co_return Loaded(success->nodes);
        if (const auto* error = std::get_if<NodeDetailStateError>(state.get()))
            co_return Loaded(std::unexpected(error->failure));
        co_return std::nullopt;
    }

    QPointer<di::Container> m_container;
};

} // namespace

NodeNotifier::NodeNotifier(di::Container& container)
    : di::Notifier<NodeState>(std::make_shared<const NodeStateVariant>(NodeStateInitial{})), m_container(&container)
{ }

QCoro::Task<> NodeNotifier::loadNodeList()
{
    QPointer<NodeNotifier> self(this);
    setState(std::make_shared<const NodeStateVariant>(NodeStateLoading{}));
    if (!m_container) co_return;
    const auto datasource = m_container->read(nodeDatasourceProvider);
    auto result = co_await datasource->getRegionList();
    if (!self) co_return;
    if (result) self->setState(std::make_shared<const NodeStateVariant>(NodeStateSuccess{std::move(*result)}));
    else self->setState(std::make_shared<const NodeStateVariant>(NodeStateError{result.error()}));
}

NodeDetailNotifier::NodeDetailNotifier(di::Container& container)
    : di::Notifier<NodeDetailState>(std::make_shared<const NodeDetailStateVariant>(NodeDetailStateInitial{})),
      m_container(&container)
{ }

QCoro::Task<> NodeDetailNotifier::loadNodeList(QString lineId)
{
    co_await load(std::move(lineId));
}

QCoro::Task<> NodeDetailNotifier::loadAutoNodes()
{
    co_await load(std::nullopt);
}

QCoro::Task<> NodeDetailNotifier::load(std::optional<QString> lineId)
{
    QPointer<NodeDetailNotifier> self(this);
    setState(std::make_shared<const NodeDetailStateVariant>(NodeDetailStateLoading{}));
    if (!m_container) co_return;
    const auto datasource = m_container->read(nodeDetailDatasourceProvider);
    api::Result<std::vector<NodeDetail>> result;
    if (lineId) result = co_await datasource->getNodeList(*lineId);
    else result = co_await datasource->getAutoNodeList();
    if (!self) co_return;
    if (result)
        self->setState(std::make_shared<const NodeDetailStateVariant>(NodeDetailStateSuccess{std::move(*result)}));
    else self->setState(std::make_shared<const NodeDetailStateVariant>(NodeDetailStateError{result.error()}));
}

ConnectionConfigNotifier::ConnectionConfigNotifier()
    : di::Notifier<ConnectionConfigState>(std::make_shared<const ConnectionConfigStateInitial>())
{ }

void ConnectionConfigNotifier::reset()
{
    setState(std::make_shared<const ConnectionConfigStateInitial>());
}

const di::NotifierProvider<NodeNotifier> nodeNotifierProvider("nodeNotifierProvider", [](di::Ref& ref) {
    return std::make_shared<NodeNotifier>(ref.container());
});
const di::NotifierProvider<NodeDetailNotifier>
    nodeDetailNotifierProvider("nodeDetailNotifierProvider",
                               [](di::Ref& ref) { return std::make_shared<NodeDetailNotifier>(ref.container()); });
const di::NotifierProvider<ConnectionConfigNotifier>
    connectionConfigNotifierProvider("connectionConfigNotifierProvider",
                                     [](di::Ref&) { return std::make_shared<ConnectionConfigNotifier>(); });

} // namespace tavrel::node

namespace tavrel {

// Declared by the connection, which lives below this feature.
const di::Provider<std::shared_ptr<vpn::VpnNodeSource>>
    vpn::vpnNodeSourceProvider("vpnNodeSourceProvider", [](di::Ref& ref) {
        return std::make_shared<node::NodeFeatureVpnSource>(ref.container());
    });

} // namespace tavrel
