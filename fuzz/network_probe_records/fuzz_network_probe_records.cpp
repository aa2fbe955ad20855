// The ping and port-scan histories as the tools read them back, and a typed port number with
// its range: whatever reads must write and read back equal; a range is never larger than the
// ports there are.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/feature/network_tools/data/tool_history.h"
#include "app/feature/network_tools/model/ping_records.h"
#include "app/feature/network_tools/model/port_scan_records.h"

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
    roundTrip<tavrel::tools::PingStatistics>(text);
    roundTrip<tavrel::tools::ScanSummary>(text);
    if (size <= 64) {
        const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
        const qint64 start = tavrel::tools::readPortText(typed.section(QLatin1Char(','), 0, 0), 1);
        const qint64 end = tavrel::tools::readPortText(typed.section(QLatin1Char(','), 1, 1), 1024);
        const auto range = tavrel::tools::portRange(start, end);
        if (range && (range->empty() || range->size() > 65535 || range->front() != start || range->back() != end))
            std::abort();
    }
    return 0;
}
