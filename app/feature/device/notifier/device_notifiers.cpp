#include "device_notifiers.h"

#include <QGuiApplication>
#include <QLocale>
#include <QSysInfo>
#include <QTimeZone>
#include <QWindow>

#include "app/core/connectivity/connectivity_plugin.h"
#include "app/core/identity/app_info.h"
#include "app/core/session/auth_service.h"
#include "base/preferences/preference_store.h"
#include "base/time/clock.h"
#include "app/feature/device/data/device_datasource.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::device {

namespace {

const QString kLastTsKey = QStringLiteral("device_report_last_ts");
const QString kLastVersionKey = QStringLiteral("device_report_last_version");

const logging::Logger& log()
{
    return logging::Logger::app();
}

DeviceFacts systemFacts()
{
    DeviceFacts f;
    f.productName = QSysInfo::prettyProductName();
    f.osVersion = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QWindow* view = app->focusWindow();
        if (!view && !QGuiApplication::topLevelWindows().isEmpty()) view = QGuiApplication::topLevelWindows().first();
        if (view) f.viewSize = (QSizeF(view->size()) * view->devicePixelRatio()).toSize();
    }
    f.language = QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
    f.timezone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return f;
}

DeviceReportFailure mapFailure(const api::ResponseFailure& failure)
{
    return failure.when(
        [](const api::ApiFailure& a) -> DeviceReportFailure {
            return DeviceReportUnexpected{a.message, std::nullopt};
        },
        [](const api::DioErrorFailure&) -> DeviceReportFailure { return DeviceReportNetwork{}; },
        [](const api::UnexpectedFailure& u) -> DeviceReportFailure {
            return DeviceReportUnexpected{u.error, u.stackTrace};
        });
}

} // namespace

const di::Provider<std::function<DeviceFacts()>> deviceFactsProvider("deviceFactsProvider", [](di::Ref&) {
    return std::function<DeviceFacts()>(systemFacts);
});

QCoro::Task<> DeviceReportNotifier::reportIfNeeded(bool force)
{
    QPointer<DeviceReportNotifier> self(this);
    QPointer<di::Container> c = m_container;
    if (!c || !c->read(authServiceProvider)->isLoggedIn()) {
        setState(DeviceReportError{DeviceReportUnauthenticated{}});
        co_return;
    }
    try {
        auto store = co_await c->future(sharedPreferencesProvider);
        if (!c) co_return;
        const AppInfoEntity app = co_await c->future(appInfoProvider);
        if (!c) co_return;
        const qint64 now = c->read(clockProvider)->epochMs();
        const qint64 lastTs = store->get(kLastTsKey).value_or(QVariant(0)).toLongLong();
        const QString lastVersion = store->get(kLastVersionKey).value_or(QVariant(QString())).toString();
        if (!shouldReport(force, now, lastTs, lastVersion, app.version)) {
            log().debug(QStringLiteral("device_report skipped by throttle (lastTs=%1, lastVer=%2, ver=%3)")
                            .arg(lastTs)
                            .arg(lastVersion, app.version));
            co_return;
        }
        if (self) self->setState(DeviceReportLoading{});

        ReportDeviceRequest request;
        DeviceFacts facts;
        try {
            facts = c->read(deviceFactsProvider)();
        } catch (const std::exception& e) {
            log().warning(QStringLiteral("device_report read device_info failed: ") + QString::fromUtf8(e.what()));
        }
        if (facts.productName) {
            request.deviceModel = *facts.productName;
            request.brand = QStringLiteral("Microsoft");
        }
        std::optional<connectivity::ConnectionKinds> kinds;
        try {
            auto plugin = c->read(connectivity::connectivityPluginProvider);
            kinds = co_await plugin->checkConnectivity();
        } catch (...) {
            rethrowIfAbandoned();
            log().warning(QStringLiteral("device_report read connectivity failed: ")
                          + QString::fromStdString(describeError(std::current_exception())));
        }
        if (!c) co_return;
        request.network = networkName(kinds);
        request.language = facts.language;
        request.osVersion = facts.osVersion;
        request.appVersion = app.version;
        request.screenWidth = facts.viewSize.width();
        request.screenHeight = facts.viewSize.height();
        request.timezone = facts.timezone;

        auto datasource = c->read(deviceDatasourceProvider);
        const auto r = co_await datasource->reportDevice(request);
        if (r) {
            store->set(kLastTsKey, QVariant(now));
            store->set(kLastVersionKey, QVariant(app.version));
            log().info(QStringLiteral("device_report success"));
            if (self) self->setState(DeviceReportSuccess{});
        } else {
            log().warning(QStringLiteral("device_report failed: ") + r.error().toString());
            if (self) self->setState(DeviceReportError{mapFailure(r.error())});
        }
    } catch (...) {
        rethrowIfAbandoned();
        const std::string error = describeError(std::current_exception());
        log().error(QStringLiteral("device_report unexpected error"), error);
        if (self)
            self->setState(DeviceReportError{DeviceReportUnexpected{QString::fromStdString(error), std::nullopt}});
    }
}

const di::NotifierProvider<DeviceReportNotifier> deviceReportNotifierProvider(
    "deviceReportNotifierProvider",
    [](di::Ref& ref) { return std::make_shared<DeviceReportNotifier>(ref.container()); }, di::Lifetime::AutoDispose);

QCoro::Task<std::vector<DeviceInfo>> DeviceListNotifier::build()
{
    if (!m_container) throw std::runtime_error("加载设备列表失败");
    auto datasource = m_container->read(deviceDatasourceProvider);
    auto r = co_await datasource->getDeviceList();
    if (!r) throw std::runtime_error("加载设备列表失败");
    co_return std::vector<DeviceInfo>(*r);
}

QCoro::Task<bool> DeviceListNotifier::revokeDevice(qint64 id)
{
    QPointer<di::Container> c = m_container;
    if (!c) co_return false;
    auto datasource = c->read(deviceDatasourceProvider);
    const auto r = co_await datasource->revokeDevice(id);
    if (!r) co_return false;
    if (c) c->invalidate(deviceListNotifierProvider);
    co_return true;
}

const di::AsyncNotifierProvider<DeviceListNotifier> deviceListNotifierProvider(
    "deviceListNotifierProvider",
    [](di::Ref& ref) {
        ref.watch(deviceDatasourceProvider);
        return std::make_shared<DeviceListNotifier>(ref.container());
    },
    di::Lifetime::AutoDispose);

} // namespace tavrel::device
