// The program's resources as Windows reads them from an executable built with the resource
// script (host/win32/resources/tavrel.rc): icon group 101 with its seven images, the manifest
// and the version block.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int g_failed = 0;
int g_passed = 0;

void check(bool ok, const char* what, int line)
{
    ok ? ++g_passed : ++g_failed;
    if (!ok) std::printf("FAIL line %d: %s\n", line, what);
}
#define CHECK(x) check((x), #x, __LINE__)

#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
struct GroupIconHeader {
    WORD reserved, type, count;
};
#pragma pack(pop)

std::string resourceText(LPCWSTR name, LPCWSTR type)
{
    HRSRC found = FindResourceW(nullptr, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    const char* bytes = static_cast<const char*>(LockResource(loaded));
    return bytes ? std::string(bytes, SizeofResource(nullptr, found)) : std::string();
}

std::wstring versionString(const std::vector<char>& block, const wchar_t* key)
{
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + key;
    wchar_t* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value) return {};
    return std::wstring(value, wcsnlen(value, length));
}

} // namespace

int wmain()
{
    // Icon 101: one group of seven 32-bit images, largest first.
    const std::string group = resourceText(MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    CHECK(group.size() >= sizeof(GroupIconHeader));
    if (group.size() >= sizeof(GroupIconHeader)) {
        GroupIconHeader header;
        std::memcpy(&header, group.data(), sizeof header);
        CHECK(header.type == 1 && header.count == 7);
        const int sizes[] = {256, 128, 64, 48, 32, 24, 16};
        for (int i = 0; i < header.count && i < 7 && group.size() >= sizeof header + (i + 1) * sizeof(GroupIconEntry);
             ++i) {
            GroupIconEntry entry;
            std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
            CHECK((entry.width == 0 ? 256 : entry.width) == sizes[i]);
            CHECK(entry.bitCount == 32);
        }
    }
    HICON icon =
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101), IMAGE_ICON, 48, 48, 0));
    CHECK(icon != nullptr);
    if (icon) DestroyIcon(icon);

    // The manifest: unelevated, per-monitor DPI aware (v2), Windows 10 listed.
    const std::string manifest = resourceText(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
    CHECK(manifest.find("level=\"asInvoker\"") != std::string::npos);
    CHECK(manifest.find("uiAccess=\"false\"") != std::string::npos);
    CHECK(manifest.find(">PerMonitorV2<") != std::string::npos);
    CHECK(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != std::string::npos);

    // The version block, read the way Explorer reads it.
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    DWORD ignored = 0;
    std::vector<char> block(GetFileVersionInfoSizeW(self, &ignored));
    CHECK(!block.empty() && GetFileVersionInfoW(self, 0, DWORD(block.size()), block.data()));
    if (!block.empty()) {
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        CHECK(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed);
        if (fixed) {
            CHECK(fixed->dwFileVersionMS == 0x00010000 && fixed->dwFileVersionLS == 0x00020002);
            CHECK(fixed->dwProductVersionMS == 0x00010000 && fixed->dwProductVersionLS == 0x00020002);
        }
        CHECK(versionString(block, L"FileVersion") == L"1.0.2+2");
        CHECK(versionString(block, L"ProductVersion") == L"1.0.2+2");
        CHECK(versionString(block, L"FileDescription") == L"Tavrel");
        CHECK(versionString(block, L"ProductName") == L"Tavrel");
        CHECK(versionString(block, L"CompanyName") == L"com.kestro.dovrem");
        CHECK(versionString(block, L"InternalName") == L"com.kestro.dovrem");
        CHECK(versionString(block, L"OriginalFilename") == L"Tavrel.exe");
    }

    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
