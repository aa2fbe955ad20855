#include "node_notifier.h"

#include "app/feature/node/data/node_datasource.h"

namespace tavrel::node {

NodeNotifier::NodeNotifier(di::Container& container)
    : di::Notifier<NodeState>(std::make_shared<const NodeStateVariant>(NodeStateInitial{})), m_container(&container)
{
}

QCoro::Task<> NodeNotifier::loadNodeList()
{
    QPointer<NodeNotifier> self(this);
    setState(std::make_shared<const NodeStateVariant>(NodeStateLoading{}));
    if (!m_container) co_return;
    const auto repository = m_container->read(nodeRepositoryProvider);
    auto result = co_await repository->getRegionList();
    if (!self) co_return;
    if (result) self->setState(std::make_shared<const NodeStateVariant>(NodeStateSuccess{std::move(*result)}));
    else self->setState(std::make_shared<const NodeStateVariant>(NodeStateError{result.error()}));
}

NodeDetailNotifier::NodeDetailNotifier(di::Container& container)
    : di::Notifier<NodeDetailState>(std::make_shared<const NodeDetailStateVariant>(NodeDetailStateInitial{})),
      m_container(&container)
{
}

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
    const auto repository = m_container->read(nodeDetailRepositoryProvider);
    api::Result<std::vector<NodeDetail>> result;
    if (lineId) result = co_await repository->getNodeList(*lineId);
    else result = co_await repository->getAutoNodeList();
    if (!self) co_return;
    if (result) self->setState(std::make_shared<const NodeDetailStateVariant>(NodeDetailStateSuccess{std::move(*result)}));
    else self->setState(std::make_shared<const NodeDetailStateVariant>(NodeDetailStateError{result.error()}));
}

ConnectionConfigNotifier::ConnectionConfigNotifier()
    : di::Notifier<ConnectionConfigState>(std::make_shared<const ConnectionConfigStateInitial>())
{
}

void ConnectionConfigNotifier::reset()
{
    setState(std::make_shared<const ConnectionConfigStateInitial>());
}

const di::NotifierProvider<NodeNotifier> nodeNotifierProvider(
    "nodeNotifierProvider", [](di::Ref& ref) { return std::make_shared<NodeNotifier>(ref.container()); });
const di::NotifierProvider<NodeDetailNotifier> nodeDetailNotifierProvider(
    "nodeDetailNotifierProvider", [](di::Ref& ref) { return std::make_shared<NodeDetailNotifier>(ref.container()); });
const di::NotifierProvider<ConnectionConfigNotifier> connectionConfigNotifierProvider(
    "connectionConfigNotifierProvider", [](di::Ref&) { return std::make_shared<ConnectionConfigNotifier>(); });

} // namespace tavrel::node
