#include "singbox_desktop_tun_runtime.h"

namespace tavrel::vpn {

QCoro::Task<std::optional<QString>> SingboxDesktopTunRuntime::start(QString configPath)
{
    const auto service = m_service;
    const engine::EngineResult result = co_await service->start(configPath, false).run();
    if (!result) co_return std::optional<QString>(result.error());
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SingboxDesktopTunRuntime::stop()
{
    const auto service = m_service;
    const engine::EngineResult result = co_await service->stop().run();
    if (!result) co_return std::optional<QString>(result.error());
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SingboxDesktopTunRuntime::stopWithoutHelper()
{
    const auto service = m_service;
    const auto repository = m_options;
    // Every start hands the engine its options anew, so these matter only for this stop.
    engine::SingboxConfigOption options;
    if (repository) {
        const auto stored = co_await repository->getFullSingboxConfigOption().run();
        if (stored) options = *stored;
    }
    options.enableTunService = false;
    const engine::EngineResult off = co_await service->changeOptions(options).run();
    if (!off)
        co_return std::optional<QString>(
            QStringLiteral("engine kept running, its TUN service could not be turned off: ") + off.error());
    const engine::EngineResult result = co_await service->stop().run();
    if (!result) co_return std::optional<QString>(result.error());
    co_return std::nullopt;
}

} // namespace tavrel::vpn
