#include "device_datasource.h"

namespace tavrel::device {

namespace {

// A list wrapper: std::vector cannot carry the mapper's strict reading on its own.
struct DeviceList {
    std::vector<DeviceInfo> items;
};

QCoro::Task<api::Result<api::Done>> send(std::shared_ptr<api::DioHttpClient> client, QString path, json::Json body,
                                         bool toast)
{
    api::RequestOptions options;
    options.data = std::move(body);
    options.showErrorToast = toast;
    auto r = co_await client->request<api::RawData>(std::move(path), api::Method::post, std::move(options));
    if (!r) co_return std::unexpected(r.error());
    co_return api::Done{};
}

QCoro::Task<api::Result<std::vector<DeviceInfo>>> list(std::shared_ptr<api::DioHttpClient> client)
{
    const std::function<DeviceList(const json::Json&)> map = [](const json::Json& data) {
        DeviceList out;
        if (!data.is_array()) return out;
        for (std::size_t i = 0; i < data.size(); ++i)
            out.items.push_back(DeviceInfo::fromJson(json::Reader(data[i], "[" + std::to_string(i) + "]")));
        return out;
    };
    auto r = co_await client->request<DeviceList>(QStringLiteral("/api/device_list"), api::Method::get, {}, map);
    if (!r) co_return std::unexpected(r.error());
    if (!*r) co_return std::vector<DeviceInfo>();
    co_return std::vector<DeviceInfo>((*r)->items);
}

} // namespace

QCoro::Task<api::Result<api::Done>> DeviceDatasource::reportDevice(ReportDeviceRequest request)
{
    return send(m_client, QStringLiteral("/api/report_device"), request.toJson(), false);
}

QCoro::Task<api::Result<std::vector<DeviceInfo>>> DeviceDatasource::getDeviceList()
{
    return list(m_client);
}

QCoro::Task<api::Result<api::Done>> DeviceDatasource::revokeDevice(qint64 id)
{
    json::Json body = json::Json::object();
    body["id"] = std::to_string(id);
    return send(m_client, QStringLiteral("/api/revoke_device"), std::move(body), true);
}

const di::Provider<std::shared_ptr<DeviceDatasource>> deviceDatasourceProvider(
    "deviceDatasourceProvider",
    [](di::Ref& ref) { return std::make_shared<DeviceDatasource>(ref.watch(api::httpClientProvider)); },
    di::Lifetime::AutoDispose);

} // namespace tavrel::device
