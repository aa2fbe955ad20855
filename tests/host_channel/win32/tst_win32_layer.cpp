// The Windows layer under Wine: registry, binary types, the TCP table's owner, the helper's
// command line as Windows reads it back, and the whole channel handler on the real calls.
// Run as `tst_win32_layer <pe32 sample>`. When started with "-D" it plays the helper: it
// writes the arguments it received to "args.txt" in the working folder it was given.

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/desktop_tun_channel_logic.h"
#include "host/win32/win32_host_calls.h"
#include "host/win32/win32_tunnel_helper_platform.h"

using namespace tavrel::host;

namespace {

int g_passed = 0;
int g_failed = 0;
int g_skipped = 0;

void skip(const char* what)
{
    ++g_skipped;
    std::printf("SKIP: %s\n", what);
}

void check(bool ok, const char* what, int line)
{
    if (ok) {
        ++g_passed;
    } else {
        ++g_failed;
        std::printf("FAIL line %d: %s\n", line, what);
    }
}
#define CHECK(cond) check((cond), #cond, __LINE__)

std::u16string u16(const std::wstring& text)
{
    return std::u16string(text.begin(), text.end());
}
std::wstring wstr(const std::u16string& text)
{
    return std::wstring(text.begin(), text.end());
}

std::wstring modulePath()
{
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    return std::wstring(buffer, n);
}

std::wstring tempFolder(const wchar_t* name)
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    std::wstring folder = std::wstring(base) + name;
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// A loopback listener on a free port; the port in host order.
SOCKET openListener(std::uint16_t& port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(s, 4);
    int length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return s;
}

int playHelper(int argc, wchar_t** argv)
{
    // argv: program -D <folder> tunnel install --auth-token-file <token path>
    if (argc < 3) return 2;
    std::ofstream out(std::filesystem::path(std::wstring(argv[2]) + L"\\args.txt"), std::ios::binary);
    for (int i = 1; i < argc; ++i) out << tavrel::host::win32::WideToUtf8(argv[i]) << "\n";
    return 0;
}

int playListener(std::uint16_t port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, 4) != 0) return 3;
    Sleep(60000);
    return 0;
}

void registryRead()
{
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    DWORD value = 0;
    CHECK(RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &value, sizeof value)
          == ERROR_SUCCESS);
    CHECK(win32::ReadAppsUseLightTheme() == std::optional<std::uint32_t>(0));
    value = 1;
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &value, sizeof value);
    CHECK(win32::ReadAppsUseLightTheme() == std::optional<std::uint32_t>(1));
    // A value of another type is not read as a DWORD.
    RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_SZ, L"0", 4);
    CHECK(!win32::ReadAppsUseLightTheme());
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme");
    CHECK(!win32::ReadAppsUseLightTheme());
}

void binaryTypes(const std::wstring& pe32)
{
    Win32TunnelHelperPlatform platform;
    CHECK(platform.isX64Executable(u16(modulePath())));
    DWORD type = 99;
    CHECK(GetBinaryTypeW(pe32.c_str(), &type) && type == SCS_32BIT_BINARY);
    CHECK(!platform.isX64Executable(u16(pe32)));
    const std::wstring text = tempFolder(L"tavrel-binary") + L"\\notes.txt";
    std::ofstream(std::filesystem::path(text)) << "not a program\n";
    CHECK(!platform.isX64Executable(u16(text)));
    CHECK(platform.isRegularFile(u16(text)));
    CHECK(!platform.isDirectory(u16(text)));
    CHECK(platform.isDirectory(u16(tempFolder(L"tavrel-binary"))));
    CHECK(!platform.isRegularFile(u16(tempFolder(L"tavrel-binary"))));
    CHECK(!platform.isRegularFile(u16(text + L".missing")));
}

// Wine 8 keeps sockets in its server process and records no owner in the TCP table.
bool tableRecordsOwners()
{
    std::uint16_t port = 0;
    SOCKET s = openListener(port);
    const bool records = Win32TunnelHelperPlatform::listenerRowOwner(port).value_or(0) != 0;
    closesocket(s);
    return records;
}

void tcpTableOwner()
{
    Win32TunnelHelperPlatform platform;
    std::uint16_t port = 0;
    SOCKET s = openListener(port);
    CHECK(port != 0);
    const auto row = Win32TunnelHelperPlatform::listenerRowOwner(port);
    CHECK(row.has_value());
    if (row.value_or(0) != 0) {
        CHECK(*row == GetCurrentProcessId());
        CHECK(platform.findTcpListenerProcess(port) == GetCurrentProcessId());
    } else {
        skip("the TCP table records no owning process here");
    }
    const std::wstring self = modulePath();
    const DWORD pid = GetCurrentProcessId();
    CHECK(platform.isProcessImage(pid, u16(self)));
    // Letter case, forward slashes and ".." elements do not make it another file.
    std::wstring shuffled = self;
    for (auto& c : shuffled) c = (c == L'\\') ? L'/' : wchar_t(towupper(c));
    const auto slash = shuffled.rfind(L'/');
    shuffled = shuffled.substr(0, slash) + L"/sub/.." + shuffled.substr(slash);
    CHECK(platform.isProcessImage(pid, u16(shuffled)));
    CHECK(!platform.isProcessImage(pid, u16(self + L".other")));
    CHECK(!platform.isProcessImage(0x7FFFFFF0, u16(self)));
    // Its own token is readable; a process that does not exist has no rights.
    CHECK(tavrel::tun_helper::processRunsWithHelperRights(pid).has_value());
    CHECK(!tavrel::tun_helper::processRunsWithHelperRights(0x7FFFFFF0).has_value());
    CHECK(!platform.runsWithHelperRights(0x7FFFFFF0));
    closesocket(s);
    CHECK(!Win32TunnelHelperPlatform::listenerRowOwner(port).has_value());
    CHECK(platform.findTcpListenerProcess(port) == 0);
}

void commandLineQuoting()
{
    struct Case {
        std::wstring folder;
        std::wstring token;
    };
    const Case cases[] = {
        {L"C:\\Users\\Ann\\AppData\\Roaming\\Tavrel", L"C:\\Users\\Ann\\AppData\\Roaming\\Tavrel\\tunnel-auth-token"},
        {L"C:\\Program Data\\Tavrel\\", L"C:\\Program Data\\Tavrel\\tunnel-auth-token"},
        {L"D:\\a b\\\\", L"D:\\a b\\\\tunnel-auth-token"},
        {L"\\\\server\\share\\\u4e2d\u6587", L"\\\\server\\share\\\u4e2d\u6587\\tunnel-auth-token"},
    };
    for (const auto& c : cases) {
        const HelperLaunch launch = BuildHelperLaunch(u"C:\\bin\\TavrelCli.exe", u16(c.folder), PathStyle::windows);
        const std::wstring line = L"TavrelCli.exe " + wstr(launch.parameterText);
        int argc = 0;
        wchar_t** argv = CommandLineToArgvW(line.c_str(), &argc);
        CHECK(argv != nullptr && argc == 7);
        if (!argv || argc != 7) continue;
        CHECK(std::wstring(argv[1]) == L"-D");
        CHECK(std::wstring(argv[2]) == c.folder);
        CHECK(std::wstring(argv[3]) == L"tunnel");
        CHECK(std::wstring(argv[4]) == L"install");
        CHECK(std::wstring(argv[5]) == L"--auth-token-file");
        CHECK(std::wstring(argv[6]) == c.token);
        LocalFree(argv);
    }
}

void conversions()
{
    const char* samples[] = {"C:\\tun", "C:\\\xe4\xb8\xad\xe6\x96\x87", "\xf0\x9f\x98\x80", "\xc3\x28", "\xed\xa0\x80"};
    for (const char* sample : samples) {
        const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, sample, -1, nullptr, 0);
        std::wstring expected;
        if (n > 1) {
            expected.resize(std::size_t(n));
            MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, sample, -1, expected.data(), n);
            expected.resize(std::size_t(n - 1));
        }
        CHECK(wstr(Utf8ToWide(sample)) == expected);
    }
}

// The session's end and the console's end events that run the quit sequence, and the console
// handler installed on the real call.
void sessionEnd()
{
    CHECK(win32::IsSessionEndMessage(WM_QUERYENDSESSION, 0));
    CHECK(win32::IsSessionEndMessage(WM_ENDSESSION, TRUE));
    CHECK(!win32::IsSessionEndMessage(WM_ENDSESSION, FALSE)); // the session goes on
    CHECK(!win32::IsSessionEndMessage(WM_CLOSE, 0));
    for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT})
        CHECK(win32::IsConsoleEndEvent(event));
    CHECK(!win32::IsConsoleEndEvent(7));
    CHECK(win32::WatchConsoleEnd([] {}, 0));
    win32::EndRequestDone();
}

void handlerOnTheRealCalls(const std::wstring& pe32)
{
    Win32TunnelHelperPlatform platform;
    const std::wstring self = modulePath();
    const std::wstring directory = self.substr(0, self.rfind(L'\\'));
    CHECK(wstr(platform.executableDirectory()) == directory);
    const std::wstring helper = directory + L"\\TavrelCli.exe";
    const std::wstring folder = tempFolder(L"tavrel-work") + L"\\";
    const std::string folderUtf8 = win32::WideToUtf8(folder.c_str());
    const WorkingDirectoryArgument argument{WorkingDirectoryArgument::Kind::text, folderUtf8};

    DeleteFileW(helper.c_str());
    CHECK(HandleStartTunnelHelper(argument, platform)
          == (TunnelHelperReply{TunnelHelperStatus::missing, "Windows TUN helper is missing", 2}));

    CopyFileW(pe32.c_str(), helper.c_str(), FALSE);
    CHECK(HandleStartTunnelHelper(argument, platform)
          == (TunnelHelperReply{TunnelHelperStatus::failed, "Windows TUN helper is not x64", 193}));

    // The helper is this program under the helper's name.
    CHECK(CopyFileW(self.c_str(), helper.c_str(), FALSE));
    std::uint16_t port = 0;
    SOCKET s = openListener(port);
    std::wstring commandLine = L"\"" + helper + L"\" --listen " + std::to_wstring(port + 1);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION listener{};
    CHECK(CreateProcessW(helper.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                         &listener));
    // The image of another process started from the helper's path.
    CHECK(platform.isProcessImage(listener.dwProcessId, u16(helper)));
    CHECK(!platform.isProcessImage(listener.dwProcessId, u16(self)));
    if (tableRecordsOwners()) {
        CHECK(HandleStartTunnelHelper(argument, platform, port)
              == (TunnelHelperReply{TunnelHelperStatus::failed, "Port " + std::to_string(port) + " is already occupied",
                                    183}));
        for (int i = 0; i < 200 && platform.findTcpListenerProcess(port + 1) == 0; ++i) Sleep(25);
        CHECK(HandleStartTunnelHelper(argument, platform, port + 1)
              == (TunnelHelperReply{TunnelHelperStatus::alreadyRunning, "", 0}));
    } else {
        skip("occupied and alreadyRunning need the TCP table's owners");
    }
    closesocket(s);
    TerminateProcess(listener.hProcess, 0);
    WaitForSingleObject(listener.hProcess, 5000);
    CloseHandle(listener.hProcess);
    CloseHandle(listener.hThread);

    // The start: the helper receives the folder (with its trailing backslash) and the token path intact.
    const std::wstring argsFile = folder + L"args.txt";
    DeleteFileW(argsFile.c_str());
    CHECK(HandleStartTunnelHelper(argument, platform, port) == (TunnelHelperReply{TunnelHelperStatus::started, "", 0}));
    std::string received;
    for (int i = 0; i < 400; ++i) {
        std::ifstream in(std::filesystem::path(argsFile), std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), {});
        if (received.find("--auth-token-file") != std::string::npos && received.back() == '\n'
            && std::count(received.begin(), received.end(), '\n') == 6)
            break;
        Sleep(25);
    }
    CHECK(received
          == "-D\n" + folderUtf8 + "\ntunnel\ninstall\n--auth-token-file\n" + folderUtf8 + "tunnel-auth-token\n");
    DeleteFileW(helper.c_str());
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc >= 2 && std::wstring(argv[1]) == L"-D") return playHelper(argc, argv);
    if (argc >= 3 && std::wstring(argv[1]) == L"--listen") return playListener(std::uint16_t(_wtoi(argv[2])));
    if (argc < 2) {
        std::printf("usage: tst_win32_layer <pe32 sample>\n");
        return 2;
    }
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    registryRead();
    binaryTypes(argv[1]);
    tcpTableOwner();
    commandLineQuoting();
    conversions();
    sessionEnd();
    handlerOnTheRealCalls(argv[1]);
    WSACleanup();
    if (g_skipped) std::printf("%d passed, %d failed, %d skipped\n", g_passed, g_failed, g_skipped);
    else std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
