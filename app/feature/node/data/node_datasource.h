#pragma once

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/api/dio_http_client.h"
#include "app/core/api/done.h"
#include "app/core/api/response_model.h"
#include "base/di/container.h"
#include "app/core/node/node_models.h"

namespace tavrel::node {

/// The service's regions and lines.
class NodeDatasource {
public:
    explicit NodeDatasource(std::shared_ptr<api::DioHttpClient> client) : m_client(std::move(client)) { }
    virtual ~NodeDatasource() = default;
    /// GET /api/region_list with the three line groups.
    virtual QCoro::Task<api::Result<std::vector<Region>>> getRegionList();

private:
    std::shared_ptr<api::DioHttpClient> m_client;
};

/// The nodes of a line, the automatic nodes, and the connection reports.
class NodeDetailDatasource {
public:
    explicit NodeDetailDatasource(std::shared_ptr<api::DioHttpClient> client) : m_client(std::move(client)) { }
    virtual ~NodeDetailDatasource() = default;
    /// POST /api/node_list for one line.
    virtual QCoro::Task<api::Result<std::vector<NodeDetail>>> getNodeList(QString lineId);
    /// GET /api/auto_node_list.
    virtual QCoro::Task<api::Result<std::vector<NodeDetail>>> getAutoNodeList();
    /// POST /api/start_connect?id=<nodeId>; no toast; a null answer is a failure.
    virtual QCoro::Task<api::Result<ConnectionConfig>> startConnect(qint64 nodeId);
    /// POST /api/stop_connect; no toast.
    virtual QCoro::Task<api::Result<api::Done>> stopConnect(QString connectId);

private:
    std::shared_ptr<api::DioHttpClient> m_client;
};

extern const di::Provider<std::shared_ptr<NodeDatasource>> nodeDatasourceProvider;
extern const di::Provider<std::shared_ptr<NodeDetailDatasource>> nodeDetailDatasourceProvider;

} // namespace tavrel::node
