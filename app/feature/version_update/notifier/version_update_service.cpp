#include "version_update_service.h"

#include "base/preferences/preference_store.h"
#include "app/feature/version_update/notifier/version_update_dialog.h"
#include "app/feature/version_update/notifier/version_update_notifier.h"
#include "base/time/container_clock.h"
#include "base/async/latch.h"

namespace tavrel::version_update {

namespace {

QString flag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

QString errorText()
{
    return QString::fromStdString(describeError(std::current_exception()));
}

} // namespace

QCoro::Task<> VersionUpdateService::silentCheckForUpdate(QPointer<QObject> context)
{
    return silent(shared_from_this(), std::move(context));
}

QCoro::Task<> VersionUpdateService::manualCheckForUpdate(QPointer<QObject> context)
{
    // The reset of an earlier check must not turn this one's "checking" into idle.
    m_statusReset.reset();
    return manual(shared_from_this(), std::move(context));
}

QCoro::Task<> VersionUpdateService::silent(std::shared_ptr<VersionUpdateService> self, QPointer<QObject> context)
{
    try {
        consoleLine(QStringLiteral("🔍 开始首页静默检查版本更新（忽略24小时限制）..."));
        if (!context) {
            consoleLine(QStringLiteral("❌ 首页Context已失效，跳过版本检查"));
            co_return;
        }
        consoleLine(QStringLiteral("🔍 首页Context: mounted=true ")
                    + QString::fromUtf8(context->metaObject()->className()));
        QPointer<di::Container> c = self->m_container;
        if (!c) throw std::runtime_error("the container is gone");
        consoleLine(QStringLiteral("📡 开始API版本检查（首页静默）..."));
        auto notifier = c->notifier(versionUpdateNotifierProvider);
        const VersionUpdateState state = co_await notifier->checkForUpdate();
        consoleLine(QStringLiteral("📡 Notifier直接返回状态: ") + typeName(state));
        consoleLine(QStringLiteral("📡 详细状态信息: ") + toString(state));
        consoleLine(std::visit(
            overloaded{
                [](const VersionUpdateInitial&) { return QStringLiteral("❌ 状态仍为initial"); },
                [](const VersionUpdateChecking&) { return QStringLiteral("⏳ 状态为checking"); },
                [](const VersionUpdateNoUpdate&) { return QStringLiteral("✅ 无需更新"); },
                [](const VersionUpdateAvailable& a) {
                    return QStringLiteral("🆕 发现更新: %1, 强制=%2")
                        .arg(a.updateInfo.latestVersion, flag(a.updateInfo.forceUpdate));
                },
                [](const VersionUpdateError& e) { return QStringLiteral("❌ 检查失败: ") + e.failure.toString(); },
            },
            state));
        if (!c) throw std::runtime_error("the container is gone");
        auto preferences = co_await c->future(sharedPreferencesProvider);
        if (!context) co_return;
        co_await handleUpdateResult(self, context, state, preferences);
        self->updateLastCheckTime(*preferences);
    } catch (...) {
        rethrowIfAbandoned();
        consoleLine(QStringLiteral("❌ 首页静默检查版本更新失败: ") + errorText());
    }
}

QCoro::Task<> VersionUpdateService::handleUpdateResult(std::shared_ptr<VersionUpdateService> self,
                                                       QPointer<QObject> context, VersionUpdateState state,
                                                       std::shared_ptr<PreferenceStore> preferences)
{
    if (!context) {
        consoleLine(QStringLiteral("⚠️ Context已不可用，无法处理更新结果"));
        co_return;
    }
    consoleLine(QStringLiteral("🔄 开始处理更新结果: ") + typeName(state));
    const auto* available = std::get_if<VersionUpdateAvailable>(&state);
    if (!available) {
        consoleLine(std::visit(
            overloaded{
                [](const VersionUpdateInitial&) { return QStringLiteral("📄 版本检查状态: initial"); },
                [](const VersionUpdateChecking&) { return QStringLiteral("📄 版本检查状态: checking"); },
                [](const VersionUpdateNoUpdate&) { return QStringLiteral("✅ 无需更新"); },
                [](const VersionUpdateAvailable&) { return QString(); },
                [](const VersionUpdateError& e) { return QStringLiteral("❌ 版本检查失败: ") + e.failure.toString(); },
            },
            state));
        co_return;
    }
    const VersionUpdateInfo info = available->updateInfo;
    consoleLine(QStringLiteral("🆕 发现版本更新: ") + info.latestVersion);
    consoleLine(QStringLiteral("🆕 是否强制更新: ") + flag(info.forceUpdate));
    consoleLine(QStringLiteral("🔍 不再检查跳过版本，直接显示更新弹窗"));
    preferences->remove(QString::fromLatin1(kSkipVersionKey));
    consoleLine(QStringLiteral("🗑️ 已清除跳过版本记录"));
    consoleLine(QStringLiteral("📱 显示版本更新弹窗..."));
    consoleLine(QStringLiteral("📱 Context mounted=") + flag(bool(context)));
    if (!context) {
        consoleLine(QStringLiteral("❌ Context未mounted，无法显示弹窗"));
        co_return;
    }
    consoleLine(QStringLiteral("📱 显示VPN风格版本更新弹窗..."));
    const auto onLater = [] { consoleLine(QStringLiteral("📱 用户选择稍后更新，但不记录跳过版本")); };
    // show() never throws; what it cannot do it writes to the console itself.
    co_await VersionUpdateDialog::show(self->m_container, context, info, onLater);
}

void VersionUpdateService::updateLastCheckTime(PreferenceStore& preferences)
{
    preferences.set(QString::fromLatin1(kLastCheckTimeKey), QVariant(qint64(clockOf(m_container).epochMs())));
}

QCoro::Task<> VersionUpdateService::manual(std::shared_ptr<VersionUpdateService> self, QPointer<QObject> context)
{
    try {
        consoleLine(QStringLiteral("🔍 开始手动检查版本更新..."));
        self->setStatus(VersionCheckStatus::checking);
        consoleLine(QStringLiteral("📡 开始API版本检查（手动）..."));
        QPointer<di::Container> c = self->m_container;
        if (!c) throw std::runtime_error("the container is gone");
        auto notifier = c->notifier(versionUpdateNotifierProvider);
        const VersionUpdateState state = co_await notifier->checkForUpdate();
        consoleLine(QStringLiteral("📡 手动版本检查结果: ") + typeName(state));
        if (!c) throw std::runtime_error("the container is gone");
        auto preferences = co_await c->future(sharedPreferencesProvider);
        if (!context) {
            self->setStatus(VersionCheckStatus::idle);
            co_return;
        }
        co_await handleUpdateResultSilent(self, context, state, preferences);
    } catch (...) {
        rethrowIfAbandoned();
        consoleLine(QStringLiteral("❌ 手动检查版本更新失败: ") + errorText());
        self->showStatusBriefly(VersionCheckStatus::error);
    }
}

QCoro::Task<> VersionUpdateService::handleUpdateResultSilent(std::shared_ptr<VersionUpdateService> self,
                                                             QPointer<QObject> context, VersionUpdateState state,
                                                             std::shared_ptr<PreferenceStore> preferences)
{
    if (!context) {
        consoleLine(QStringLiteral("⚠️ Context已不可用，无法处理更新结果"));
        self->setStatus(VersionCheckStatus::idle);
        co_return;
    }
    consoleLine(QStringLiteral("🔄 开始处理更新结果(静默): ") + typeName(state));
    if (std::holds_alternative<VersionUpdateNoUpdate>(state)) {
        consoleLine(QStringLiteral("✅ 无需更新"));
        self->showStatusBriefly(VersionCheckStatus::latest);
        co_return;
    }
    if (const auto* e = std::get_if<VersionUpdateError>(&state)) {
        consoleLine(QStringLiteral("❌ 版本检查失败: ") + e->failure.toString());
        self->showStatusBriefly(VersionCheckStatus::error);
        co_return;
    }
    if (std::holds_alternative<VersionUpdateInitial>(state)) {
        consoleLine(QStringLiteral("📄 版本检查状态: initial"));
        self->setStatus(VersionCheckStatus::idle);
        co_return;
    }
    if (std::holds_alternative<VersionUpdateChecking>(state)) {
        consoleLine(QStringLiteral("📄 版本检查状态: checking"));
        co_return;
    }
    const VersionUpdateInfo info = std::get<VersionUpdateAvailable>(state).updateInfo;
    consoleLine(QStringLiteral("🆕 发现版本更新: ") + info.latestVersion);
    self->setStatus(VersionCheckStatus::available);
    preferences->remove(QString::fromLatin1(kSkipVersionKey));
    if (context) {
        const auto onLater = [] { consoleLine(QStringLiteral("📱 用户选择稍后更新")); };
        co_await VersionUpdateDialog::show(self->m_container, context, info, onLater);
    }
    self->setStatus(VersionCheckStatus::idle);
}

void VersionUpdateService::setStatus(VersionCheckStatus status)
{
    if (m_container) m_container->notifier(versionCheckStatusProvider)->set(status);
}

void VersionUpdateService::showStatusBriefly(VersionCheckStatus status)
{
    setStatus(status);
    if (!m_container) return;
    Clock* clock = m_container->read(clockProvider);
    std::weak_ptr<VersionUpdateService> weak = weak_from_this();
    m_statusReset = clock->schedule(kStatusResetDelay, [weak] {
        if (auto self = weak.lock()) self->setStatus(VersionCheckStatus::idle);
    });
}

const di::Provider<std::shared_ptr<VersionUpdateService>>
    versionUpdateServiceProvider("versionUpdateServiceProvider",
                                 [](di::Ref& ref) { return std::make_shared<VersionUpdateService>(ref.container()); });

} // namespace tavrel::version_update
