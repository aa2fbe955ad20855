#pragma once

#include <optional>

#include "host/desktop_tun_channel_logic.h"

namespace tavrel::host {

/// The helper's operations on Windows: GetBinaryTypeW, the owner of a listener from the
/// extended TCP table, the owner's full image path, and the elevated start through "runas".
class Win32TunnelHelperPlatform final : public TunnelHelperPlatform {
public:
    PathStyle pathStyle() const override { return PathStyle::windows; }
    std::u16string helperFileName() const override { return Utf8ToWide(tun_helper::kWindowsExecutableName); }
    std::u16string executableDirectory() override;
    bool isRegularFile(const std::u16string& path) override;
    bool isX64Executable(const std::u16string& path) override;
    bool isDirectory(const std::u16string& path) override;
    std::uint32_t findTcpListenerProcess(std::uint16_t port) override;
    bool isProcessImage(std::uint32_t processId, const std::u16string& path) override;
    bool runsWithHelperRights(std::uint32_t processId) override;
    LaunchOutcome startElevated(const HelperLaunch& launch) override;

    /// The owner recorded in the first IPv4 listener row for `port`, when there is such a row
    /// (Wine records 0 as the owner of every socket).
    static std::optional<std::uint32_t> listenerRowOwner(std::uint16_t port);
};

} // namespace tavrel::host
