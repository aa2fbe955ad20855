// A message the engine library posts to a port, read the three ways the service reads them:
// as a status, as statistics and as the active groups (after the "error:" report check).
// Each gives a value or an error text; statistics and groups written back read back equal.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/bindings/receive_port.h"
#include "engine/status/singbox_status.h"

using namespace tavrel::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)PortMessage{true, std::string(text)}.describe();

    if (const auto status = parseSingboxStatus(text)) (void)describe(*status);
    if (commandClientError(text)) return 0;

    if (const auto stats = parseSingboxStats(text)) {
        (void)stats->toString();
        const auto again = parseSingboxStats(stats->toJson().dump());
        if (!again || *again != *stats) std::abort();
    }
    if (const auto groups = parseSingboxOutboundGroups(text)) {
        tavrel::json::Json list = tavrel::json::Json::array();
        for (const auto& g : *groups) {
            (void)g.toString();
            list.push_back(g.toJson());
        }
        const auto again = parseSingboxOutboundGroups(list.dump());
        if (!again || *again != *groups) std::abort();
    }
    return 0;
}
