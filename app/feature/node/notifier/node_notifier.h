#pragma once

#include <QPointer>
#include <memory>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/api/response_model.h"
#include "base/di/container.h"
#include "base/di/notifier.h"
#include "app/core/node/node_models.h"

namespace tavrel::node {

/// Nothing loaded yet.
struct NodeStateInitial { };
/// A load is running.
struct NodeStateLoading { };
/// The regions of the last load.
struct NodeStateSuccess {
    std::vector<Region> regions;
};
/// The failure of the last load, unchanged.
struct NodeStateError {
    api::ResponseFailure failure;
};
using NodeStateVariant = std::variant<NodeStateInitial, NodeStateLoading, NodeStateSuccess, NodeStateError>;
/// A new object per change: two equal loads still notify (pointer identity).
using NodeState = std::shared_ptr<const NodeStateVariant>;

/// Nothing loaded yet.
struct NodeDetailStateInitial { };
/// A load is running.
struct NodeDetailStateLoading { };
/// The nodes of the last load.
struct NodeDetailStateSuccess {
    std::vector<NodeDetail> nodes;
};
/// The failure of the last load, unchanged.
struct NodeDetailStateError {
    api::ResponseFailure failure;
};
using NodeDetailStateVariant =
    std::variant<NodeDetailStateInitial, NodeDetailStateLoading, NodeDetailStateSuccess, NodeDetailStateError>;
using NodeDetailState = std::shared_ptr<const NodeDetailStateVariant>;

/// The only connection-config state.
struct ConnectionConfigStateInitial { };
using ConnectionConfigState = std::shared_ptr<const ConnectionConfigStateInitial>;

/// Matches a NodeState with one callback per variant.
template <class I, class L, class S, class E>
auto when(const NodeState& state, I&& initial, L&& loading, S&& success, E&& error)
{
    return std::visit(overloaded{[&](const NodeStateInitial&) { return initial(); },
                                 [&](const NodeStateLoading&) { return loading(); },
                                 [&](const NodeStateSuccess& s) { return success(s.regions); },
                                 [&](const NodeStateError& e) { return error(e.failure); }},
                      *state);
}

/// The region list as the region page sees it.
class NodeNotifier final : public di::Notifier<NodeState> {
public:
    explicit NodeNotifier(di::Container& container);
    /// Loads the regions; never throws; on completion the state holds this load's result.
    QCoro::Task<> loadNodeList();

private:
    QPointer<di::Container> m_container;
};

/// The nodes the connection logic asked for last.
class NodeDetailNotifier final : public di::Notifier<NodeDetailState> {
public:
    explicit NodeDetailNotifier(di::Container& container);
    /// Loads the nodes of one line.
    QCoro::Task<> loadNodeList(QString lineId);
    /// Loads the automatic-selection nodes.
    QCoro::Task<> loadAutoNodes();

private:
    QCoro::Task<> load(std::optional<QString> lineId);
    QPointer<di::Container> m_container;
};

/// Holds only its initial state.
class ConnectionConfigNotifier final : public di::Notifier<ConnectionConfigState> {
public:
    ConnectionConfigNotifier();
    /// Back to the initial state.
    void reset();
};

extern const di::NotifierProvider<NodeNotifier> nodeNotifierProvider;
extern const di::NotifierProvider<NodeDetailNotifier> nodeDetailNotifierProvider;
extern const di::NotifierProvider<ConnectionConfigNotifier> connectionConfigNotifierProvider;

} // namespace tavrel::node
