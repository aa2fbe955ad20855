#include "host/tun_helper/helper_protocol.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

#ifdef __linux__
#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#ifdef _WIN32
#include <windows.h>
#endif

namespace tavrel::tun_helper {

namespace {

unsigned byteAt(std::string_view bytes, std::size_t i)
{
    return static_cast<unsigned char>(bytes[i]);
}

std::uint32_t le32(std::string_view bytes, std::size_t at)
{
    return std::uint32_t(byteAt(bytes, at)) | std::uint32_t(byteAt(bytes, at + 1)) << 8
        | std::uint32_t(byteAt(bytes, at + 2)) << 16 | std::uint32_t(byteAt(bytes, at + 3)) << 24;
}

std::uint16_t le16(std::string_view bytes, std::size_t at)
{
    return std::uint16_t(byteAt(bytes, at) | byteAt(bytes, at + 1) << 8);
}

// The whole text as one unsigned number in `base`; nothing for anything else.
template <class N>
std::optional<N> wholeNumber(std::string_view text, int base)
{
    N value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool isDriveLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

char16_t foldAscii(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c;
}

// Whether process `pid` holds the socket named `wanted` ("socket:[inode]") among its descriptors.
bool holdsSocket(const std::filesystem::path& process, const std::string& wanted)
{
    namespace fs = std::filesystem;
    std::error_code fdError;
    for (fs::directory_iterator fd(process / "fd", fdError), end; !fdError && fd != end; fd.increment(fdError)) {
        std::error_code linkError;
        if (fs::read_symlink(fd->path(), linkError) == wanted && !linkError) return true;
    }
    return false;
}

// The process whose descriptors hold the socket `inode`; `likelyOwner` is read first.
std::optional<std::uint32_t> socketOwner(std::uint64_t inode, const std::filesystem::path& procRoot,
                                         std::optional<std::uint32_t> likelyOwner)
{
    namespace fs = std::filesystem;
    const std::string wanted = "socket:[" + std::to_string(inode) + "]";
    if (likelyOwner && *likelyOwner != 0 && holdsSocket(procRoot / std::to_string(*likelyOwner), wanted))
        return likelyOwner;
    std::error_code error;
    // Processes come and go during the walk: whatever vanishes is skipped.
    for (fs::directory_iterator process(procRoot, error), end; !error && process != end; process.increment(error)) {
        const auto pid = wholeNumber<std::uint32_t>(process->path().filename().string(), 10);
        if (!pid || *pid == 0) continue;
        if (holdsSocket(process->path(), wanted)) return pid;
    }
    return std::nullopt;
}

} // namespace

bool isWindowsX64Pe(std::string_view bytes)
{
    if (bytes.size() < 64 || bytes[0] != 'M' || bytes[1] != 'Z') return false;
    const std::uint64_t offset = le32(bytes, 60);
    if (offset + 6 > bytes.size()) return false;
    return le32(bytes, std::size_t(offset)) == 0x4550 && le16(bytes, std::size_t(offset) + 4) == 0x8664;
}

bool isElfX8664(std::string_view bytes)
{
    // e_ident: magic, class 2 (64-bit), data 1 (little-endian); e_type EXEC or DYN; e_machine 62.
    if (bytes.size() < 20
        || bytes.substr(0, 4)
            != std::string_view("\x7f"
                                "ELF",
                                4))
        return false;
    if (byteAt(bytes, 4) != 2 || byteAt(bytes, 5) != 1) return false;
    const unsigned type = le16(bytes, 16);
    return (type == 2 || type == 3) && le16(bytes, 18) == 62;
}

std::optional<bool> procStatusRunsAsRoot(std::string_view status)
{
    // "Uid:" then the real, effective, saved and file-system ids, separated by tabs.
    for (std::size_t at = 0; at < status.size();) {
        std::size_t end = status.find('\n', at);
        if (end == std::string_view::npos) end = status.size();
        std::string_view line = status.substr(at, end - at);
        at = end + 1;
        if (line.substr(0, 4) != "Uid:") continue;
        line.remove_prefix(4);
        std::uint64_t ids[4] = {};
        for (std::uint64_t& id : ids) {
            const std::size_t from = line.find_first_not_of(" \t");
            if (from == std::string_view::npos) return std::nullopt;
            line.remove_prefix(from);
            const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), id);
            if (error != std::errc() || (rest != line.data() + line.size() && *rest != ' ' && *rest != '\t'))
                return std::nullopt;
            line.remove_prefix(std::size_t(rest - line.data()));
        }
        return ids[1] == 0;
    }
    return std::nullopt;
}

#ifdef _WIN32

std::optional<bool> processRunsWithHelperRights(std::uint32_t processId)
{
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return std::nullopt;
    HANDLE token = nullptr;
    const BOOL opened = ::OpenProcessToken(process, TOKEN_QUERY, &token);
    ::CloseHandle(process);
    if (!opened) return std::nullopt;
    std::optional<bool> rights;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size))
        rights = elevation.TokenIsElevated != 0;
    if (!rights.value_or(false)) {
        // The system account's token is not "elevated" in this sense, yet holds every right.
        alignas(TOKEN_USER) unsigned char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
        if (::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
            const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer);
            rights = ::IsWellKnownSid(user->User.Sid, WinLocalSystemSid) != FALSE || rights.value_or(false);
        }
    }
    ::CloseHandle(token);
    return rights;
}

#else

std::optional<bool> processRunsWithHelperRights(std::uint32_t processId)
{
    if (processId == 0) return std::nullopt;
    std::ifstream in("/proc/" + std::to_string(processId) + "/status", std::ios::binary);
    if (!in) return std::nullopt;
    const std::string status((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return procStatusRunsAsRoot(status);
}

#endif

std::optional<std::uint64_t> findProcNetTcpListenerInode(std::string_view procNetTcp, std::uint16_t port)
{
    std::istringstream lines{std::string(procNetTcp)};
    std::string line;
    std::getline(lines, line); // headings
    while (std::getline(lines, line)) {
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
        std::istringstream row(line);
        const std::vector<std::string> fields{std::istream_iterator<std::string>(row),
                                              std::istream_iterator<std::string>()};
        if (fields.size() < 10 || fields[3] != "0A") continue; // 0A: LISTEN
        const std::string_view local = fields[1];
        const std::size_t colon = local.rfind(':');
        if (colon == std::string_view::npos) continue;
        if (wholeNumber<std::uint32_t>(local.substr(colon + 1), 16) != std::optional<std::uint32_t>(port)) continue;
        if (const auto inode = wholeNumber<std::uint64_t>(fields[9], 10); inode && *inode != 0) return inode;
    }
    return std::nullopt;
}

std::optional<ProcListener> findProcListener(std::uint16_t port, const std::filesystem::path& procRoot,
                                             std::optional<std::uint32_t> likelyOwner)
{
    std::ifstream file(procRoot / "net" / "tcp", std::ios::binary);
    if (!file) return std::nullopt;
    const std::string table{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto inode = findProcNetTcpListenerInode(table, port);
    if (!inode) return std::nullopt;
    return ProcListener{*inode, socketOwner(*inode, procRoot, likelyOwner)};
}

#ifdef __linux__

InetDiagScan scanInetDiagListeners(std::string_view answer, std::uint16_t port)
{
    using Answer = InetDiagScan::Answer;
    constexpr int kTcpListen = 10;
    std::size_t at = 0;
    while (at < answer.size()) {
        nlmsghdr header{};
        if (answer.size() - at < sizeof header) return {std::nullopt, Answer::failed};
        // Copied out: the bytes need not be aligned for the structures.
        std::memcpy(&header, answer.data() + at, sizeof header);
        if (header.nlmsg_len < sizeof header || header.nlmsg_len > answer.size() - at)
            return {std::nullopt, Answer::failed};
        if (header.nlmsg_type == NLMSG_DONE) return {std::nullopt, Answer::ended};
        if (header.nlmsg_type == NLMSG_ERROR) return {std::nullopt, Answer::failed};
        if (header.nlmsg_type == SOCK_DIAG_BY_FAMILY && header.nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg))) {
            inet_diag_msg socket{};
            std::memcpy(&socket, answer.data() + at + NLMSG_HDRLEN, sizeof socket);
            if (socket.idiag_family == AF_INET && socket.idiag_state == kTcpListen
                && ntohs(socket.id.idiag_sport) == port && socket.idiag_inode != 0)
                return {std::uint64_t(socket.idiag_inode), Answer::ended};
        }
        at += std::min<std::size_t>(NLMSG_ALIGN(header.nlmsg_len), answer.size() - at);
    }
    return {std::nullopt, answer.empty() ? Answer::failed : Answer::continues};
}

namespace {

// The listener's inode as the kernel's socket diagnostics tell it; an outer nothing when they
// cannot be asked, an inner nothing when nothing listens.
std::optional<std::optional<std::uint64_t>> askInetDiag(std::uint16_t port)
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return std::nullopt;
    const timeval limit{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = 1u << 10; // LISTEN only: the kernel skips the other sockets
    message.request.id.idiag_sport = htons(port);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    std::optional<std::optional<std::uint64_t>> result;
    if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel)
        == ssize_t(sizeof message)) {
        alignas(nlmsghdr) char buffer[16384];
        for (;;) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            const InetDiagScan scan = scanInetDiagListeners(std::string_view(buffer, std::size_t(got)), port);
            if (scan.answer == InetDiagScan::Answer::failed) break;
            if (scan.answer == InetDiagScan::Answer::ended) {
                result = scan.inode;
                break;
            }
        }
    }
    ::close(fd);
    return result;
}

} // namespace

std::optional<ProcListener> findSystemListener(std::uint16_t port, std::optional<std::uint32_t> likelyOwner)
{
    const auto asked = askInetDiag(port);
    if (!asked) return findProcListener(port, "/proc", likelyOwner);
    if (!*asked) return std::nullopt;
    return ProcListener{**asked, socketOwner(**asked, "/proc", likelyOwner)};
}

#else

InetDiagScan scanInetDiagListeners(std::string_view, std::uint16_t)
{
    return {std::nullopt, InetDiagScan::Answer::failed};
}

std::optional<ProcListener> findSystemListener(std::uint16_t port, std::optional<std::uint32_t> likelyOwner)
{
    return findProcListener(port, "/proc", likelyOwner);
}

#endif

std::u16string lexicallyNormalWindowsPath(std::u16string_view input)
{
    std::u16string path(input);
    std::replace(path.begin(), path.end(), u'/', u'\\');

    std::u16string root;
    std::size_t pos = 0;
    if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == u':') {
        root = path.substr(0, 2);
        pos = 2;
    } else if (path.size() >= 4 && path[0] == u'\\' && path[1] == u'\\' && (path[2] == u'?' || path[2] == u'.')
               && path[3] == u'\\') {
        root = path.substr(0, 3);
        pos = 3;
    } else if (path.size() >= 3 && path[0] == u'\\' && path[1] == u'\\' && path[2] != u'\\') {
        const std::size_t end = path.find(u'\\', 2);
        root = path.substr(0, end);
        pos = end == std::u16string::npos ? path.size() : end;
    }
    const bool rooted = pos < path.size() && path[pos] == u'\\';

    std::vector<std::u16string> elements;
    while (pos < path.size()) {
        while (pos < path.size() && path[pos] == u'\\') ++pos;
        const std::size_t end = std::min(path.find(u'\\', pos), path.size());
        std::u16string element = path.substr(pos, end - pos);
        pos = end;
        if (element.empty() || element == u".") continue;
        if (element == u"..") {
            if (!elements.empty() && elements.back() != u"..") {
                elements.pop_back();
                continue;
            }
            if (rooted) continue; // nothing above the root
        }
        elements.push_back(std::move(element));
    }

    std::u16string out = root;
    if (rooted) out += u'\\';
    // A relative path whose first element reads like a drive ("C:x", a stream of the file "C")
    // keeps its ".\\": without it the normal form would name a path on drive C.
    if (root.empty() && !rooted && !elements.empty() && elements[0].size() >= 2 && isDriveLetter(elements[0][0])
        && elements[0][1] == u':')
        out += u".\\";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i > 0) out += u'\\';
        out += elements[i];
    }
    return out;
}

bool sameWindowsPath(std::u16string_view a, std::u16string_view b)
{
    const std::u16string na = lexicallyNormalWindowsPath(a);
    const std::u16string nb = lexicallyNormalWindowsPath(b);
    return na.size() == nb.size() && std::equal(na.begin(), na.end(), nb.begin(), [](char16_t x, char16_t y) {
               return foldAscii(x) == foldAscii(y);
           });
}

} // namespace tavrel::tun_helper
