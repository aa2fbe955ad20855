// The speed test's stored records as read back from the preference store, and the kernel's
// network tables the system information reads: what reads must write back the same, and no
// table text crashes its reader.
#include <cstddef>
#include <cstdint>

#include "app/feature/speed_test/data/proc_net_tables.h"
#include "app/feature/speed_test/model/speed_test_models.h"

using namespace tavrel::speed_test;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const QByteArray bytes(text.data(), qsizetype(size));
    (void)defaultRouteInterface(bytes);
    (void)wirelessSignalDbm(bytes, QStringLiteral("wlan0"));

    const auto records = decodeSpeedTestRecords(text);
    if (!records) return 0;
    // Written and read back, the list is the one read.
    const auto again = decodeSpeedTestRecords(encodeSpeedTestRecords(*records).toStdString());
    if (!again || *again != *records) __builtin_trap();
    return 0;
}
