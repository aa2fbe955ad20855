#include "win32_host_calls.h"

#include <dwmapi.h>
#include <io.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>

namespace tavrel::host::win32 {

namespace {
// Not in every SDK's headers yet; the value is fixed by Windows 10 20H1 and later.
constexpr DWORD kDwmwaUseImmersiveDarkMode = 20;
constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
} // namespace

void AttachOrCreateConsole(const std::function<void()>& resyncEngineStreams)
{
    if (::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!::IsDebuggerPresent() || !::AllocConsole()) return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout)) _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr)) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    if (resyncEngineStreams) resyncEngineStreams();
}

void InitializeCom()
{
    (void)::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void UninitializeCom()
{
    ::CoUninitialize();
}

std::optional<std::uint32_t> ReadRegistryDword(HKEY root, const wchar_t* key, const wchar_t* value)
{
    DWORD data = 0;
    DWORD size = sizeof data;
    if (::RegGetValueW(root, key, value, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS) return std::nullopt;
    return data;
}

std::optional<std::uint32_t> ReadAppsUseLightTheme()
{
    return ReadRegistryDword(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme");
}

HRESULT SetImmersiveDarkMode(HWND window, bool dark)
{
    const BOOL value = dark ? TRUE : FALSE;
    return ::DwmSetWindowAttribute(window, kDwmwaUseImmersiveDarkMode, &value, sizeof value);
}

void ApplyWindowTheme(HWND window)
{
    if (const auto light = ReadAppsUseLightTheme()) SetImmersiveDarkMode(window, *light == 0);
}

bool IsSessionEndMessage(UINT message, WPARAM wParam)
{
    return message == WM_QUERYENDSESSION || (message == WM_ENDSESSION && wParam != 0);
}

bool IsConsoleEndEvent(DWORD controlType)
{
    switch (controlType) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: return true;
    default: return false;
    }
}

namespace {
std::function<void()> g_requestEnd;
DWORD g_endWaitLimitMs = 0;
HANDLE g_endDone = nullptr;

BOOL WINAPI onConsoleControl(DWORD controlType)
{
    if (!IsConsoleEndEvent(controlType) || !g_requestEnd) return FALSE;
    g_requestEnd();
    // Returning ends the process at once for these events: wait for the quit sequence.
    ::WaitForSingleObject(g_endDone, g_endWaitLimitMs);
    return TRUE;
}
} // namespace

bool WatchConsoleEnd(std::function<void()> requestEnd, DWORD waitLimitMs)
{
    if (g_endDone) return true;
    g_endDone = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!g_endDone) return false;
    g_requestEnd = std::move(requestEnd);
    g_endWaitLimitMs = waitLimitMs;
    return ::SetConsoleCtrlHandler(onConsoleControl, TRUE) != 0;
}

void EndRequestDone()
{
    if (g_endDone) ::SetEvent(g_endDone);
}

std::string WideToUtf8(const wchar_t* text)
{
    if (!text || !*text) return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string out(std::size_t(length), '\0');
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out.data(), length, nullptr, nullptr) != length)
        return {};
    out.resize(std::size_t(length - 1)); // without the terminator
    return out;
}

std::vector<std::string> CollectCommandLineArguments()
{
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!argv) return {};
    std::vector<std::string> out;
    for (int i = 1; i < count; ++i) out.push_back(WideToUtf8(argv[i]));
    ::LocalFree(argv);
    return out;
}

} // namespace tavrel::host::win32
