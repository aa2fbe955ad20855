// A stored tool history as the tools read it back (the DNS and the HTTP tester's record
// shapes): whatever reads must write and read back equal.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/feature/network_tools/data/tool_history.h"
#include "app/feature/network_tools/model/dns_records.h"
#include "app/feature/network_tools/model/http_test_records.h"

namespace {

template <class T>
void roundTrip(std::string_view text)
{
    const auto parsed = tavrel::tools::decodeToolHistory<T>(text);
    if (!parsed) return;
    const std::string again = tavrel::tools::encodeToolHistory(*parsed);
    const auto reread = tavrel::tools::decodeToolHistory<T>(again);
    if (!reread || *reread != *parsed) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    roundTrip<tavrel::tools::DnsQueryResult>(text);
    roundTrip<tavrel::tools::HttpTestHistory>(text);
    return 0;
}
