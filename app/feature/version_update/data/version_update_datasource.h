#pragma once

#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/api/dio_http_client.h"
#include "base/di/container.h"
#include "base/platform/package_info.h"
#include "app/feature/version_update/model/version_update_info.h"

namespace tavrel::version_update {

/// The service's version call.
class VersionUpdateDatasource {
public:
    explicit VersionUpdateDatasource(std::shared_ptr<api::DioHttpClient> client) : m_client(std::move(client)) { }

    /// POST /api/update_version with {"version": version}; the error toast stays on. A missing
    /// or null data is the unexpected failure "响应数据为空".
    QCoro::Task<api::Result<VersionUpdateInfo>> checkVersionUpdate(QString version);

private:
    std::shared_ptr<api::DioHttpClient> m_client;
};

/// Sends the installed program's version (without the build number) to the data source.
class VersionUpdateRepository {
public:
    VersionUpdateRepository(std::shared_ptr<VersionUpdateDatasource> datasource,
                            std::shared_ptr<platform::PackageInfoSource> packageInfo)
        : m_datasource(std::move(datasource)), m_packageInfo(std::move(packageInfo))
    { }

    /// The data source's answer; anything thrown on the way becomes the unexpected failure
    /// "获取版本信息失败: " and its text. Never throws.
    QCoro::Task<api::Result<VersionUpdateInfo>> checkVersionUpdate();

private:
    std::shared_ptr<VersionUpdateDatasource> m_datasource;
    std::shared_ptr<platform::PackageInfoSource> m_packageInfo;
};

/// Rebuilt with the API client.
extern const di::Provider<std::shared_ptr<VersionUpdateDatasource>> versionUpdateDatasourceProvider;
extern const di::Provider<std::shared_ptr<VersionUpdateRepository>> versionUpdateRepositoryProvider;

} // namespace tavrel::version_update
