// The notification centre's stored list as a start reads it back from the preferences: what
// decodes writes back and decodes equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/feature/smart_notifications/model/smart_notification.h"

using tavrel::smart_notifications::StoredNotifications;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parsed = StoredNotifications::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) return 0;
    const auto again = StoredNotifications::decode(parsed->encode());
    if (!again || *again != *parsed) std::abort();
    return 0;
}
