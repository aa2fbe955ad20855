// What the host and the application read of the outside in the helper-protocol unit: the text
// of /proc/net/tcp and the kernel's netlink answer (the listener on the helper's port; an
// answer that has ended names at most one listener, one that goes on names none), the first bytes of the helper's image
// (PE or ELF header), a process's /proc status (its user ids) and Windows paths (normal form, comparison). The first two input bytes
// choose the port; the rest is the text, the image and the path.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/tun_helper/helper_protocol.h"

using namespace tavrel::tun_helper;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const auto port = std::uint16_t(data[0] << 8 | data[1]);
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);

    (void)findProcNetTcpListenerInode(rest, port);
    const InetDiagScan scan = scanInetDiagListeners(rest, port);
    if (scan.inode && scan.answer != InetDiagScan::Answer::ended) std::abort();
    // A status file names root only by its "Uid:" line.
    if (procStatusRunsAsRoot(rest).value_or(false) && rest.find("Uid:") == std::string_view::npos) std::abort();
    (void)isWindowsX64Pe(rest);
    (void)isElfX8664(rest);

    std::u16string path;
    for (std::size_t i = 0; i + 1 < rest.size(); i += 2)
        path.push_back(char16_t(std::uint8_t(rest[i]) | std::uint8_t(rest[i + 1]) << 8));
    const std::u16string normal = lexicallyNormalWindowsPath(path);
    if (lexicallyNormalWindowsPath(normal) != normal) std::abort();
    if (!sameWindowsPath(path, path) || !sameWindowsPath(path, normal)) std::abort();
    return 0;
}
