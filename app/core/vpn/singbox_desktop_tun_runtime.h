#pragma once

#include <memory>

#include "app/core/vpn/desktop_tun_service.h"
#include "engine/service/singbox_service.h"

namespace tavrel::vpn {

/// The TUN service's engine: start and stop through the engine service, failures as their text.
class SingboxDesktopTunRuntime final : public DesktopTunRuntime {
public:
    explicit SingboxDesktopTunRuntime(std::shared_ptr<engine::SingboxService> service) : m_service(std::move(service)) {}
    /// Starts with the memory limit left on.
    QCoro::Task<std::optional<QString>> start(QString configPath) override;
    QCoro::Task<std::optional<QString>> stop() override;

private:
    std::shared_ptr<engine::SingboxService> m_service;
};

} // namespace tavrel::vpn
