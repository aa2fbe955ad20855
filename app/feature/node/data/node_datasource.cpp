#include "node_datasource.h"

namespace tavrel::node {

namespace {

std::vector<Region> regionsOf(const api::Json& data)
{
    return readRecordList<Region>(data);
}

std::vector<NodeDetail> nodesOf(const api::Json& data)
{
    return readRecordList<NodeDetail>(data);
}

ConnectionConfig configOf(const api::Json& data)
{
    return ConnectionConfig::fromJson(json::Reader(data));
}

} // namespace

QCoro::Task<api::Result<std::vector<Region>>> NodeDatasource::getRegionList()
{
    const auto client = m_client;
    api::RequestOptions options;
    options.queryParameters = {{QStringLiteral("groups"), QStringLiteral("[50,100,200]")}};
    const std::function<std::vector<Region>(const api::Json&)> map = regionsOf;
    auto result = co_await client->request<std::vector<Region>>(QStringLiteral("/api/region_list"), api::Method::get,
                                                                std::move(options), map);
    if (!result) co_return std::unexpected(result.error());
    co_return result->value_or(std::vector<Region>{});
}

QCoro::Task<api::Result<std::vector<NodeDetail>>> NodeDetailDatasource::getNodeList(QString lineId)
{
    const auto client = m_client;
    api::RequestOptions options;
    api::Json body;
    body["line_id"] = lineId.toStdString();
    options.data = body;
    const std::function<std::vector<NodeDetail>(const api::Json&)> map = nodesOf;
    auto result = co_await client->request<std::vector<NodeDetail>>(QStringLiteral("/api/node_list"), api::Method::post,
                                                                    std::move(options), map);
    if (!result) co_return std::unexpected(result.error());
    co_return result->value_or(std::vector<NodeDetail>{});
}

QCoro::Task<api::Result<std::vector<NodeDetail>>> NodeDetailDatasource::getAutoNodeList()
{
    const auto client = m_client;
    const std::function<std::vector<NodeDetail>(const api::Json&)> map = nodesOf;
    auto result = co_await client->request<std::vector<NodeDetail>>(QStringLiteral("/api/auto_node_list"),
                                                                    api::Method::get, api::RequestOptions{}, map);
    if (!result) co_return std::unexpected(result.error());
    co_return result->value_or(std::vector<NodeDetail>{});
}

QCoro::Task<api::Result<ConnectionConfig>> NodeDetailDatasource::startConnect(qint64 nodeId)
{
    const auto client = m_client;
    api::RequestOptions options;
    options.queryParameters = {{QStringLiteral("id"), QString::number(nodeId)}};
    options.showErrorToast = false;
    const std::function<ConnectionConfig(const api::Json&)> map = configOf;
    auto result = co_await client->request<ConnectionConfig>(QStringLiteral("/api/start_connect"), api::Method::post,
                                                             std::move(options), map);
    if (!result) co_return std::unexpected(result.error());
    if (!*result) co_return std::unexpected(api::ResponseFailure::unexpected(QStringLiteral("连接配置为空")));
    co_return ConnectionConfig(**result);
}

QCoro::Task<api::Result<api::Done>> NodeDetailDatasource::stopConnect(QString connectId)
{
    return api::reportConnectionStop(m_client, std::move(connectId));
}

const di::Provider<std::shared_ptr<NodeDatasource>> nodeDatasourceProvider("nodeDatasourceProvider", [](di::Ref& ref) {
    return std::make_shared<NodeDatasource>(ref.watch(api::httpClientProvider));
});
const di::Provider<std::shared_ptr<NodeDetailDatasource>>
    nodeDetailDatasourceProvider("nodeDetailDatasourceProvider", [](di::Ref& ref) {
        return std::make_shared<NodeDetailDatasource>(ref.watch(api::httpClientProvider));
    });

} // namespace tavrel::node
