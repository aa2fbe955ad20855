#include "version_update_datasource.h"
#include "base/async/latch.h"

namespace tavrel::version_update {

namespace {

QCoro::Task<api::Result<VersionUpdateInfo>> check(std::shared_ptr<api::DioHttpClient> client, QString version)
{
    api::RequestOptions options;
    json::Json body = json::Json::object();
    body["version"] = json::utf8(version);
    options.data = std::move(body);
    const std::function<VersionUpdateInfo(const json::Json&)> map = [](const json::Json& data) {
        return VersionUpdateInfo::fromJson(json::Reader(data, "data"));
    };
    auto r = co_await client->request<VersionUpdateInfo>(QStringLiteral("/api/update_version"), api::Method::post,
                                                         std::move(options), map);
    if (!r) co_return std::unexpected(r.error());
    if (!*r) co_return std::unexpected(api::ResponseFailure::unexpected(QStringLiteral("响应数据为空")));
    co_return VersionUpdateInfo(**r);
}

QCoro::Task<api::Result<VersionUpdateInfo>> checkInstalled(std::shared_ptr<VersionUpdateDatasource> datasource,
                                                           std::shared_ptr<platform::PackageInfoSource> packageInfo)
{
    try {
        if (!packageInfo) throw std::runtime_error("no package information source");
        const platform::PackageInfo info = co_await packageInfo->read();
        co_return co_await datasource->checkVersionUpdate(info.version);
    } catch (...) {
        rethrowIfAbandoned();
        co_return std::unexpected(api::ResponseFailure::unexpected(
            QStringLiteral("获取版本信息失败: ") + QString::fromStdString(describeError(std::current_exception()))));
    }
}

} // namespace

QCoro::Task<api::Result<VersionUpdateInfo>> VersionUpdateDatasource::checkVersionUpdate(QString version)
{
    return check(m_client, std::move(version));
}

QCoro::Task<api::Result<VersionUpdateInfo>> VersionUpdateRepository::checkVersionUpdate()
{
    return checkInstalled(m_datasource, m_packageInfo);
}

const di::Provider<std::shared_ptr<VersionUpdateDatasource>>
    versionUpdateDatasourceProvider("versionUpdateDatasourceProvider", [](di::Ref& ref) {
        return std::make_shared<VersionUpdateDatasource>(ref.watch(api::httpClientProvider));
    });

const di::Provider<std::shared_ptr<VersionUpdateRepository>>
    versionUpdateRepositoryProvider("versionUpdateRepositoryProvider", [](di::Ref& ref) {
        return std::make_shared<VersionUpdateRepository>(ref.watch(versionUpdateDatasourceProvider),
                                                         ref.read(platform::packageInfoSourceProvider));
    });

} // namespace tavrel::version_update
