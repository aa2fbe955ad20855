#pragma once

#include <memory>
#include <variant>
#include <vector>

#include "app/core/api/dio_http_client.h"
#include "app/core/api/done.h"
#include "app/feature/device/model/device_models.h"

namespace tavrel::device {

/// The service's device calls.
class DeviceDatasource {
public:
    explicit DeviceDatasource(std::shared_ptr<api::DioHttpClient> client) : m_client(std::move(client)) { }

    /// POST /api/report_device, the error toast off.
    QCoro::Task<api::Result<api::Done>> reportDevice(ReportDeviceRequest request);
    /// GET /api/device_list; data null or not a list gives an empty list.
    QCoro::Task<api::Result<std::vector<DeviceInfo>>> getDeviceList();
    /// POST /api/revoke_device with the id as decimal text.
    QCoro::Task<api::Result<api::Done>> revokeDevice(qint64 id);

private:
    std::shared_ptr<api::DioHttpClient> m_client;
};

/// Rebuilt with the API client.
extern const di::Provider<std::shared_ptr<DeviceDatasource>> deviceDatasourceProvider;

} // namespace tavrel::device
