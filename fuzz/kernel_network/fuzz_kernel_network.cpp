// The kernel's route tables and an interface's files as the connectivity plug-in, the system
// information and the network tools read them: no text crashes the readers, and every route
// they take names an interface safe to use as one component of a path.
#include <cstddef>
#include <cstdint>

#include "app/core/platform/kernel_network.h"

using namespace tavrel::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const auto& tables : {defaultRoutes(bytes, {}), defaultRoutes({}, bytes)})
        for (const DefaultRoute& route : tables) {
            const QString& name = route.interfaceName;
            if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")
                || route.prefixLength < 0 || route.prefixLength > 1)
                __builtin_trap();
        }
    const qsizetype half = bytes.size() / 2;
    (void)linkKindOf({size % 2 == 0, size % 3 == 0, bytes.left(half), bytes.mid(half)});
    return 0;
}
