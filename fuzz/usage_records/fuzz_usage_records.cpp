// The stored usage lists (samples, sessions, day records) as the statistics service reads them
// back after a restart, and written again: what reads must write back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/core/statistics/statistics_records.h"

using namespace tavrel::statistics;

namespace {

template <class T>
void roundTrip(std::string_view text, std::expected<std::vector<T>, std::string> (*decode)(std::string_view),
               std::string (*encode)(const std::vector<T>&))
{
    const auto list = decode(text);
    if (!list) return;
    const std::string written = encode(*list);
    const auto again = decode(written);
    if (!again || *again != *list) __builtin_trap();
    for (const auto& item : *list) (void)item.toJson();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    roundTrip<NetworkStats>(text, &decodeStoredSamples, &encodeStoredSamples);
    roundTrip<ConnectionSession>(text, &decodeStoredSessions, &encodeStoredSessions);
    roundTrip<DataUsageStats>(text, &decodeStoredDays, &encodeStoredDays);
    return 0;
}
