#include "win32_tunnel_helper_platform.h"

// winsock2 before windows.h, as iphlpapi needs it.
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <shellapi.h>

#include <optional>
#include <vector>

namespace tavrel::host {

namespace {

constexpr DWORD kLongPathUnits = 32768;

const wchar_t* wide(const std::u16string& text)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::u16string fromWide(const wchar_t* text, std::size_t length)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

// Attributes of what the path names, symbolic links followed (a link's own attributes would
// describe the link, not the file behind it).
std::optional<DWORD> targetAttributes(const std::u16string& path)
{
    HANDLE file = ::CreateFileW(wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL ok = ::GetFileInformationByHandle(file, &info);
    ::CloseHandle(file);
    if (!ok) return std::nullopt;
    return info.dwFileAttributes;
}

} // namespace

std::u16string Win32TunnelHelperPlatform::executableDirectory()
{
    std::vector<wchar_t> buffer(kLongPathUnits);
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), kLongPathUnits);
    if (length == 0 || length >= kLongPathUnits) return {};
    return DirectoryOfModulePath(fromWide(buffer.data(), length), PathStyle::windows);
}

bool Win32TunnelHelperPlatform::isRegularFile(const std::u16string& path)
{
    const auto attributes = targetAttributes(path);
    return attributes && !(*attributes & FILE_ATTRIBUTE_DIRECTORY) && !(*attributes & FILE_ATTRIBUTE_DEVICE);
}

bool Win32TunnelHelperPlatform::isX64Executable(const std::u16string& path)
{
    DWORD type = 0;
    return ::GetBinaryTypeW(wide(path), &type) && type == SCS_64BIT_BINARY;
}

bool Win32TunnelHelperPlatform::isDirectory(const std::u16string& path)
{
    const auto attributes = targetAttributes(path);
    return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::uint32_t> Win32TunnelHelperPlatform::listenerRowOwner(std::uint16_t port)
{
    DWORD size = 0;
    if (::GetExtendedTcpTable(nullptr, &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_LISTENER, 0)
        != ERROR_INSUFFICIENT_BUFFER)
        return std::nullopt;
    std::vector<unsigned char> buffer(size, 0);
    if (::GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_LISTENER, 0) != NO_ERROR)
        return std::nullopt;
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        // The port is stored in network byte order in the low 16 bits.
        if (::ntohs(static_cast<u_short>(table->table[i].dwLocalPort)) == port) return table->table[i].dwOwningPid;
    }
    return std::nullopt;
}

std::uint32_t Win32TunnelHelperPlatform::findTcpListenerProcess(std::uint16_t port)
{
    return listenerRowOwner(port).value_or(0);
}

bool Win32TunnelHelperPlatform::isProcessImage(std::uint32_t processId, const std::u16string& path)
{
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return false;
    std::vector<wchar_t> buffer(kLongPathUnits);
    DWORD length = kLongPathUnits;
    const BOOL ok = ::QueryFullProcessImageNameW(process, 0, buffer.data(), &length);
    ::CloseHandle(process);
    if (!ok || length == 0) return false;
    const std::u16string image = tun_helper::lexicallyNormalWindowsPath(fromWide(buffer.data(), length));
    const std::u16string expected = tun_helper::lexicallyNormalWindowsPath(path);
    // Windows' own case-insensitive comparison, for names beyond ASCII too.
    return ::CompareStringOrdinal(wide(image), int(image.size()), wide(expected), int(expected.size()), TRUE)
        == CSTR_EQUAL;
}

bool Win32TunnelHelperPlatform::runsWithHelperRights(std::uint32_t processId)
{
    return tun_helper::processRunsWithHelperRights(processId).value_or(false);
}

LaunchOutcome Win32TunnelHelperPlatform::startElevated(const HelperLaunch& launch)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = wide(launch.helperPath);
    info.lpParameters = wide(launch.parameterText);
    info.lpDirectory = wide(launch.workingDirectory);
    info.nShow = SW_HIDE;
    if (!::ShellExecuteExW(&info)) return {false, static_cast<std::int32_t>(::GetLastError())};
    if (info.hProcess) ::CloseHandle(info.hProcess);
    return {true, 0};
}

TunnelHelperPlatform& TunnelHelperPlatform::current()
{
    static Win32TunnelHelperPlatform platform;
    return platform;
}

} // namespace tavrel::host
