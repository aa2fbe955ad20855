#include "desktop_tun_channel_logic.h"

#include <algorithm>

namespace tavrel::host {

namespace {

bool isSeparator(char16_t c, PathStyle style)
{
    return c == u'/' || (style == PathStyle::windows && c == u'\\');
}

bool isDriveLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

const char* tunnelHelperStatusName(TunnelHelperStatus status)
{
    switch (status) {
    case TunnelHelperStatus::started: return "started";
    case TunnelHelperStatus::alreadyRunning: return "alreadyRunning";
    case TunnelHelperStatus::missing: return "missing";
    case TunnelHelperStatus::failed: return "failed";
    case TunnelHelperStatus::cancelled: return "cancelled";
    }
    return "failed";
}

ReplyMap BuildTunnelHelperReply(TunnelHelperStatus status, const std::string& message, std::int32_t errorCode)
{
    ReplyMap reply{{"status", std::string(tunnelHelperStatusName(status))}};
    if (!message.empty()) reply.emplace_back("message", message);
    if (errorCode != 0) reply.emplace_back("errorCode", errorCode);
    return reply;
}

ReplyMap BuildTunnelHelperReply(const TunnelHelperReply& reply)
{
    return BuildTunnelHelperReply(reply.status, reply.message, reply.errorCode);
}

TunnelHelperReply HandleStartTunnelHelper(const WorkingDirectoryArgument& argument, TunnelHelperPlatform& platform,
                                          std::uint16_t port)
{
    using S = TunnelHelperStatus;
    if (argument.kind == WorkingDirectoryArgument::Kind::absent) return {S::failed, "workingDirectory is required", 0};
    if (argument.kind != WorkingDirectoryArgument::Kind::text || argument.utf8.empty()
        || argument.utf8.find('"') != std::string::npos)
        return {S::failed, "workingDirectory is invalid", 0};

    const PathStyle style = platform.pathStyle();
    const std::u16string workingDirectory = Utf8ToWide(argument.utf8);
    const bool absolute =
        style == PathStyle::windows ? IsWindowsAbsolutePath(workingDirectory) : IsPosixAbsolutePath(workingDirectory);
    if (workingDirectory.empty() || !absolute) return {S::failed, "workingDirectory is invalid", 0};

    // Without the program's own folder the helper name would resolve against the current
    // folder, which is not where the shipped helper lives.
    const std::u16string directory = platform.executableDirectory();
    const std::u16string helperPath =
        directory.empty() ? std::u16string() : JoinPath(directory, platform.helperFileName(), style);
    if (helperPath.empty() || !platform.isRegularFile(helperPath))
        return {S::missing, "Windows TUN helper is missing", kErrorFileNotFound};
    if (!platform.isX64Executable(helperPath)) return {S::failed, "Windows TUN helper is not x64", kErrorBadExeFormat};
    if (!platform.isDirectory(workingDirectory))
        return {S::failed, "workingDirectory does not exist", kErrorPathNotFound};

    if (const std::uint32_t listener = platform.findTcpListenerProcess(port); listener != 0) {
        // A copy of the helper's file that anybody may start is not the helper: it must also
        // run with the rights the helper is started with.
        if (platform.isProcessImage(listener, helperPath) && platform.runsWithHelperRights(listener))
            return {S::alreadyRunning, "", 0};
        return {S::failed, "Port " + std::to_string(port) + " is already occupied", kErrorAlreadyExists};
    }

    const LaunchOutcome outcome = platform.startElevated(BuildHelperLaunch(helperPath, workingDirectory, style));
    if (outcome.ok) return {S::started, "", 0};
    if (outcome.errorCode == kErrorCancelled)
        return {S::cancelled, "Administrator authorization was cancelled", kErrorCancelled};
    return {S::failed, "Unable to start Windows TUN helper", outcome.errorCode};
}

std::u16string Utf8ToWide(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        char32_t c;
        std::size_t length;
        if (b < 0x80) {
            c = b;
            length = 1;
        } else if (b >= 0xC2 && b <= 0xDF) {
            c = b & 0x1F;
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            c = b & 0x0F;
            length = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            c = b & 0x07;
            length = 4;
        } else {
            return {};
        }
        if (i + length > n) return {};
        for (std::size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return {};
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogate code points and values past U+10FFFF are not UTF-8.
        if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))
            || (c >= 0xD800 && c <= 0xDFFF))
            return {};
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += length;
    }
    return out;
}

std::string WideToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return {};
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return {};
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool IsWindowsAbsolutePath(std::u16string_view path)
{
    if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == u':')
        return path.size() >= 3 && isSeparator(path[2], PathStyle::windows);
    // A root name other than a drive: "\\server\share" or "\\?\..." (either slash).
    return path.size() >= 3 && isSeparator(path[0], PathStyle::windows) && isSeparator(path[1], PathStyle::windows)
        && !isSeparator(path[2], PathStyle::windows);
}

bool IsPosixAbsolutePath(std::u16string_view path)
{
    return !path.empty() && path[0] == u'/';
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name, PathStyle style)
{
    std::u16string out(folder);
    if (out.empty() || !isSeparator(out.back(), style)) out += style == PathStyle::windows ? u'\\' : u'/';
    out += name;
    return out;
}

std::u16string DirectoryOfModulePath(std::u16string_view modulePath, PathStyle style)
{
    std::size_t end = modulePath.size();
    while (end > 0 && !isSeparator(modulePath[end - 1], style)) --end; // the last element
    if (end == 0) return {};
    while (end > 1 && isSeparator(modulePath[end - 1], style)) --end; // the separators before it
    // A root keeps its separator ("/", "C:\").
    if (end == 1 && isSeparator(modulePath[0], style)) return std::u16string(modulePath.substr(0, 1));
    if (style == PathStyle::windows && end == 2 && modulePath[1] == u':')
        return std::u16string(modulePath.substr(0, 3));
    return std::u16string(modulePath.substr(0, end));
}

std::u16string QuoteWindowsArgument(std::u16string_view argument)
{
    // Backslashes are literal except before a quote: there each one must be doubled, and so
    // must a run at the very end, or the closing quote would be read as part of the text.
    std::u16string out = u"\"";
    std::size_t backslashes = 0;
    for (char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        if (c == u'"') {
            out.append(backslashes * 2 + 1, u'\\');
            out += u'"';
        } else {
            out.append(backslashes, u'\\');
            out += c;
        }
        backslashes = 0;
    }
    out.append(backslashes * 2, u'\\');
    out += u'"';
    return out;
}

HelperLaunch BuildHelperLaunch(const std::u16string& helperPath, const std::u16string& workingDirectory,
                               PathStyle style)
{
    HelperLaunch launch;
    launch.helperPath = helperPath;
    launch.workingDirectory = workingDirectory;
    launch.tokenPath = JoinPath(workingDirectory, Utf8ToWide(tun_helper::kTokenFileName), style);
    launch.parameterText = u"-D " + QuoteWindowsArgument(workingDirectory) + u" tunnel install --auth-token-file "
        + QuoteWindowsArgument(launch.tokenPath);
    launch.arguments = {u"-D", workingDirectory, u"tunnel", u"install", u"--auth-token-file", launch.tokenPath};
    return launch;
}

} // namespace tavrel::host
