#pragma once

#include <memory>

#include "app/core/vpn/desktop_tun_service.h"
#include "engine/options/config_option_repository.h"
#include "engine/service/singbox_service.h"

namespace tavrel::vpn {

/// The TUN service's engine: start and stop through the engine service, failures as their text.
class SingboxDesktopTunRuntime final : public DesktopTunRuntime {
public:
    /// `options` gives the stored options a local stop hands the engine (defaults without it).
    explicit SingboxDesktopTunRuntime(std::shared_ptr<engine::SingboxService> service,
                                      std::shared_ptr<engine::ConfigOptionRepository> options = nullptr)
        : m_service(std::move(service)), m_options(std::move(options))
    { }
    /// Starts with the memory limit left on.
    QCoro::Task<std::optional<QString>> start(QString configPath) override;
    QCoro::Task<std::optional<QString>> stop() override;
    /// Turns the engine's TUN service off first: an engine told so releases its device without
    /// the helper. Options the engine refuses leave it running rather than let it call out.
    QCoro::Task<std::optional<QString>> stopWithoutHelper() override;

private:
    std::shared_ptr<engine::SingboxService> m_service;
    std::shared_ptr<engine::ConfigOptionRepository> m_options;
};

} // namespace tavrel::vpn
