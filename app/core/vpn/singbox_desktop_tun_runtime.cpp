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

} // namespace tavrel::vpn
