#include "version_update_notifier.h"

#include <cstdio>

#include "app/feature/version_update/data/version_update_datasource.h"

namespace tavrel::version_update {

void consoleLine(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

QCoro::Task<VersionUpdateState> VersionUpdateNotifier::checkForUpdate()
{
    QPointer<VersionUpdateNotifier> self(this);
    QPointer<di::Container> c = m_container;
    consoleLine(QStringLiteral("🔄 VersionUpdateNotifier: 开始检查版本更新"));
    setState(VersionUpdateChecking{});

    VersionUpdateState next = VersionUpdateError{api::ResponseFailure::unexpected(QStringLiteral("容器已释放"))};
    if (c) {
        auto repository = c->read(versionUpdateRepositoryProvider);
        consoleLine(QStringLiteral("📡 VersionUpdateNotifier: 调用Repository检查版本"));
        const api::Result<VersionUpdateInfo> result = co_await repository->checkVersionUpdate();
        if (!result) {
            consoleLine(QStringLiteral("❌ VersionUpdateNotifier: 检查失败 - ") + result.error().toString());
            next = VersionUpdateError{result.error()};
        } else {
            consoleLine(
                QStringLiteral("📡 VersionUpdateNotifier: API响应 - hasUpdate=%1, version=%2")
                    .arg(result->hasUpdate ? QStringLiteral("true") : QStringLiteral("false"), result->latestVersion));
            if (result->hasUpdate) {
                next = VersionUpdateAvailable{*result};
                consoleLine(QStringLiteral("✅ VersionUpdateNotifier: 发现版本更新，创建updateAvailable状态"));
                consoleLine(QStringLiteral("✅ VersionUpdateNotifier: 新状态类型 - ") + typeName(next));
            } else {
                consoleLine(QStringLiteral("✅ VersionUpdateNotifier: 无需更新"));
                next = VersionUpdateNoUpdate{};
            }
        }
    }

    consoleLine(QStringLiteral("🔄 VersionUpdateNotifier: 设置新状态 - ") + typeName(next));
    if (self) {
        self->setState(next);
        consoleLine(QStringLiteral("🔄 VersionUpdateNotifier: 状态已设置，当前状态 - ") + typeName(self->state()));
    }
    consoleLine(QStringLiteral("🔄 VersionUpdateNotifier: 直接返回状态 - ") + typeName(next));
    co_return VersionUpdateState(next);
}

const di::NotifierProvider<VersionUpdateNotifier> versionUpdateNotifierProvider(
    "versionUpdateNotifierProvider",
    [](di::Ref& ref) { return std::make_shared<VersionUpdateNotifier>(ref.container()); }, di::Lifetime::AutoDispose);

} // namespace tavrel::version_update
