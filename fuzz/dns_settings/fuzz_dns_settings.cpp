// The stored DNS settings record (the preference windows_dns_settings_v1): its text is either
// refused with a reason (the notifier then keeps it aside) or read into a record that, stored
// again, reads back the same, so a choice once saved is never lost on the next start.
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "app/core/vpn/desktop/windows_dns_settings.h"

using tavrel::vpn::WindowsDnsException;
using tavrel::vpn::WindowsDnsSettings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto record = WindowsDnsSettings::tryDecode(text);
    if (!record) return 0;
    const auto again = WindowsDnsSettings::tryDecode(record->encode());
    if (!again || *again != *record) std::abort();

    // The address check on its own, as the page's input field uses it: an address it accepts
    // is accepted again unchanged.
    for (const bool isLocal : {true, false}) {
        try {
            const QString address = tavrel::vpn::normalizeWindowsDnsAddress(text, isLocal);
            if (tavrel::vpn::normalizeWindowsDnsAddress(address, isLocal) != address) std::abort();
            (void)tavrel::vpn::windowsDnsNeedsBootstrap(address);
        } catch (const WindowsDnsException&) { }
    }
    return 0;
}
