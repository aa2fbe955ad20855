#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/desktop_tun_channel_logic.h"

namespace tavrel::host {

/// The helper's operations on Linux: an ELF x86-64 check in place of the PE check, the
/// listener's owner from /proc, and a detached start (directly as root, through pkexec otherwise).
class PosixTunnelHelperPlatform final : public TunnelHelperPlatform {
public:
    /// `executableDirectory` empty: the directory of the running program. `elevator` empty:
    /// the helper starts directly as root and through pkexec otherwise; a given elevator
    /// program is always used (it takes the helper's command line as its arguments).
    explicit PosixTunnelHelperPlatform(std::string executableDirectory = {}, std::string elevator = {});

    PathStyle pathStyle() const override { return PathStyle::posix; }
    std::u16string helperFileName() const override { return Utf8ToWide(tun_helper::kPosixExecutableName); }
    std::u16string executableDirectory() override;
    bool isRegularFile(const std::u16string& path) override;
    bool isX64Executable(const std::u16string& path) override;
    bool isDirectory(const std::u16string& path) override;
    std::uint32_t findTcpListenerProcess(std::uint16_t port) override;
    bool isProcessImage(std::uint32_t processId, const std::u16string& path) override;
    bool runsWithHelperRights(std::uint32_t processId) override;
    LaunchOutcome startElevated(const HelperLaunch& launch) override;
    bool startWaitsForLauncher() const override { return true; }

private:
    std::string m_executableDirectory;
    std::string m_elevator;
};

/// A listener's process that /proc does not show (another user's, read without root).
inline constexpr std::uint32_t kUnknownListenerProcess = 0xFFFFFFFFu;

} // namespace tavrel::host
