#include "vpn_connect_attempt.h"

#include <QDebug>
#include <QUrl>

#include "app/core/api/domain_check_notifier.h"
#include "app/core/api/signed_in_session.h"
#include "app/core/identity/app_info.h"
#include "app/core/preferences/app_constants.h"
#include "app/core/settings/build_settings.h"
#include "app/core/vpn/desktop_tun_route_policy.h"
#include "app/core/vpn/vpn_node_source.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "base/logging/logger.h"
#include "engine/directories/app_directories.h"
#include "engine/options/config_option_repository.h"
#include "engine/service/singbox_service.h"
#include "base/async/latch.h"

namespace tavrel::vpn {

namespace {

// Debug lines of the connection go to the console only.
void debugLine(const QString& line)
{
    qDebug().noquote() << line;
}

QString errorText(const std::exception_ptr& e)
{
    return QString::fromStdString(describeError(e));
}

VpnConnectAttemptResult failed(VpnConnectionFailure failure)
{
    return std::unexpected(attempt::Failed{std::move(failure)});
}

VpnConnectAttemptResult superseded()
{
    return std::unexpected(attempt::Superseded{});
}

/// Whether the signed-in session has begun to end: an attempt it finds under way stores no
/// choice and starts no engine for an account that is going away.
bool sessionEnding(const QPointer<di::Container>& container)
{
    return container && container->read(api::sessionEndingProvider)->active();
}

VpnConnectAttemptResult sessionEnded()
{
    debugLine(QStringLiteral("[VpnConnect] the session is ending: the attempt starts nothing"));
    return std::unexpected(attempt::SessionEnded{});
}

} // namespace

QCoro::Task<VpnConnectAttemptResult> VpnConnectAttempt::run(QPointer<di::Container> container,
                                                            QPointer<VpnEngineSession> session, Request request,
                                                            Progress progress)
{
    if (!request.automatic && request.lineId.isEmpty()) co_return failed(failure::Step::invalidLine);
    std::exception_ptr raised;
    try {
        if (!container || !session) co_return superseded();
        const auto source = container->read(vpnNodeSourceProvider);
        VpnNodeSource::Loaded loaded;
        if (request.automatic) loaded = co_await source->loadAutoNodes();
        else loaded = co_await source->loadNodeList(request.lineId);
        if (!container || !session) co_return superseded();
        if (sessionEnding(container)) co_return sessionEnded();
        if (loaded && loaded->has_value()) {
            if ((*loaded)->empty()) {
                if (request.automatic) co_return failed(failure::Step::noNodes);
                logging::Logger::app().warning(QStringLiteral("[VpnConnect] line %1 has no nodes").arg(request.lineId));
                co_return co_await _unlessLineGone(container, request.lineId, failure::Step::noNodesInRegion);
            }
            const std::vector<node::NodeDetail> nodes = **loaded;
            const auto persistence = container->read(vpnPersistenceServiceProvider);
            if (request.automatic) co_await persistence->saveAutoMode();
            else
                co_await persistence->saveSelectedServer(request.region.countryName, request.region.isoCode,
                                                         request.lineId);
            if (!container || !session) co_return superseded();
            container->notifier(isAutoConnectModeProvider)->set(request.automatic);
            // Named, not a ?: temporary inside the co_await: g++ 12 destroys such a temporary twice.
            const QString prefix = request.automatic ? QStringLiteral("auto") : request.lineId;
            co_return co_await _fetchConfigsAndConnect(container, session, nodes, prefix, request.region,
                                                       std::move(progress));
        }
        if (loaded && !loaded->has_value()) {
            if (const auto* api = loaded->error().asApi(); api && AppConstants::isVipPermissionError(int(api->code)))
                co_return std::unexpected(attempt::Refused{api->code, api->message});
            logging::Logger::app().warning(QStringLiteral("[VpnConnect] node list failed: ")
                                           + loaded->error().toString());
        } else {
            logging::Logger::app().warning(QStringLiteral("[VpnConnect] node list did not settle"));
        }
        if (request.automatic) co_return failed(failure::Step::nodeFetchFailed);
        co_return co_await _unlessLineGone(container, request.lineId, failure::Step::nodeFetchFailed);
    } catch (...) {
        rethrowIfAbandoned();
        raised = std::current_exception();
    }
    co_return failed(failure::Raised{failure::Raised::Stage::connecting, errorText(raised)});
}

QCoro::Task<VpnConnectAttemptResult> VpnConnectAttempt::_unlessLineGone(QPointer<di::Container> container,
                                                                        QString lineId, failure::Step otherwise)
{
    // A line the service has taken away gives no nodes: the user must choose another, which
    // says more than a failure to retry. Only a list that was read and lacks the line says so.
    if (!container) co_return superseded();
    const auto source = container->read(vpnNodeSourceProvider);
    std::optional<bool> listed;
    try {
        listed = co_await source->lineListed(lineId);
    } catch (...) {
        rethrowIfAbandoned();
        // An unanswered look decides nothing; the step's own failure stands.
    }
    if (listed == false) {
        logging::Logger::app().warning(
            QStringLiteral("[VpnConnect] line %1 is no longer listed by the service").arg(lineId));
        co_return failed(failure::LineGone{lineId});
    }
    co_return failed(otherwise);
}

QCoro::Task<VpnConnectAttemptResult> VpnConnectAttempt::_fetchConfigsAndConnect(QPointer<di::Container> container,
                                                                                QPointer<VpnEngineSession> session,
                                                                                std::vector<node::NodeDetail> nodes,
                                                                                QString prefix, node::Region region,
                                                                                Progress progress)
{
    progress.fetchingConfigs(nodes, region);
    std::exception_ptr raised;
    try {
        std::vector<NodePair> pairs = usableNodePairs(nodes);
        if (pairs.empty()) co_return failed(failure::Step::noUsableNode);
        std::vector<node::ConnectionConfig> configs;
        for (const NodePair& p : pairs) configs.push_back(p.config);
        progress.chosen(configs, QString::number(pairs.front().node.id), region);
        co_return co_await _buildConfigAndConnect(container, session, std::move(pairs), prefix);
    } catch (...) {
        rethrowIfAbandoned();
        raised = std::current_exception();
    }
    co_return failed(failure::Raised{failure::Raised::Stage::configuring, errorText(raised)});
}

QCoro::Task<VpnConnectAttemptResult> VpnConnectAttempt::_buildConfigAndConnect(QPointer<di::Container> container,
                                                                               QPointer<VpnEngineSession> session,
                                                                               std::vector<NodePair> pairs,
                                                                               QString prefix)
{
    const auto gone = [&] { return !container || !session; };
    if (gone()) co_return superseded();
    const BuildSettings settings = container->read(buildSettingsProvider);
    const WindowsDnsSettings dns = container->read(windowsDnsSettingsProvider);
    const QByteArray bytes = runtimeDocumentText(pairs, prefix, dns, settings.controlApiSecret);
    const OutboundMode mode = container->read(outboundModeNotifierProvider);
    const QStringList bypassHosts = desktopTunApiBypassHosts(settings.apiHostNames());
    const QString apiHost = container->read(vpnApiHostProvider);
    co_await configureRuntimeOptions(*container, dns, mode, bypassHosts, apiHost);
    if (gone()) co_return superseded();
    if (container->read(appInfoProvider).isLoading()) {
        try {
            co_await container->future(appInfoProvider);
        } catch (...) {
            rethrowIfAbandoned();
            // The file does not depend on it; only its loading is awaited.
        }
        if (gone()) co_return superseded();
    }
    const engine::Directories directories = co_await container->future(engine::appDirectoriesProvider);
    if (gone()) co_return superseded();
    const QString path = engine::ProfilePathResolver(directories.workingDir).file(QLatin1String(kRuntimeConfigName));
    writeRuntimeConfigFile(path, bytes);

    const auto repository = container->read(engine::configOptionRepositoryProvider);
    const auto stored = co_await repository->getFullSingboxConfigOption().run();
    if (gone()) co_return superseded();
    if (!stored) {
        const QString text = QString::fromStdString(stored.error().toString());
        debugLine(QStringLiteral("[VpnConnect][desktop] failed to build options: ") + text);
        co_return failed(failure::engineFailureOf(text));
    }
    const engine::SingboxConfigOption options = runtimeOptionsCopy(*stored, dns);
    const auto service = container->read(engine::singboxServiceProvider);
    if (!session->runtimeReady()) {
        const engine::EngineResult setup = co_await service->setup(directories, false).run();
        if (gone()) co_return superseded();
        if (!setup) {
            debugLine(QStringLiteral("[VpnConnect][desktop] failed to setup runtime: ") + setup.error());
            co_return failed(failure::engineFailureOf(setup.error()));
        }
        session->markRuntimeReady();
    }
    const engine::EngineResult applied = co_await service->changeOptions(options).run();
    if (gone()) co_return superseded();
    if (!applied) {
        debugLine(QStringLiteral("[VpnConnect][desktop] failed to apply options: ") + applied.error());
        co_return failed(failure::engineFailureOf(applied.error()));
    }
    debugLine(QStringLiteral("[VpnConnect][desktop] runtime options: ") + options.toString());
    // Checked with no wait between it and the start, which from then on a stop would take over.
    if (sessionEnding(container)) co_return sessionEnded();
    const std::optional<DesktopTunOperationResult> result = co_await session->start(path);
    if (!result) co_return superseded();
    if (result->ok()) co_return VpnConnectAttemptResult{};
    debugLine(QStringLiteral("[VpnConnect][desktop] failed to start runtime config: ")
              + desktopTunFailureCodeName(*result->failureCode) + QLatin1Char(' ')
              + result->message.value_or(QString()));
    co_return failed(desktopTunUserError(*result));
}

const di::Provider<QString> vpnApiHostProvider("vpnApiHostProvider", [](di::Ref& ref) {
    const BuildSettings& settings = ref.read(buildSettingsProvider);
    QString base = settings.apiBaseUrls.isEmpty() ? QString() : settings.apiBaseUrls.first();
    if (const auto checked = ref.read(api::domainCheckNotifierProvider).valueOrNull(); checked && !checked->isEmpty())
        base = *checked;
    return QUrl(base).host();
});

} // namespace tavrel::vpn
