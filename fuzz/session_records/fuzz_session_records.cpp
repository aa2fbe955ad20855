// The session store's user record (user info with its membership entries) as read back from
// the preference store's text, and written again: what reads must write back the same.
#include <cstddef>
#include <cstdint>

#include "app/core/session/user_info.h"

using namespace tavrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString stored = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<UserInfo> user;
    try {
        user = userRecordFromText(stored);
    } catch (const json::JsonError&) {
        return 0; // unreadable: the preference layer gives the default
    }
    if (!user) return 0;
    // What a signed-in screen asks of it.
    volatile bool active = user->hasAnyActiveVip();
    for (int group : {50, 100, 200}) active = active != user->vipInfoForGroup(group).has_value();
    (void)active;
    // Written and read back, the record is the one read.
    const QString written = userRecordToText(user);
    std::optional<UserInfo> again;
    try {
        again = userRecordFromText(written);
    } catch (const json::JsonError&) {
        __builtin_trap();
    }
    if (again != user) __builtin_trap();
    return 0;
}
