// The membership answers as the client reads them: the tiers and packages (with their price
// texts as shown), the payment channels, a created order and the order list (with the amount
// and time as shown). What reads must write back and read the same.
#include <cstddef>
#include <cstdint>

#include "app/feature/vip/model/order_model.h"
#include "app/feature/vip/model/package_models.h"
#include "app/feature/vip/model/payment_models.h"

using namespace tavrel;
using namespace tavrel::vip;

namespace {

template <class F>
void readOrSkip(F&& f)
{
    try {
        f();
    } catch (const json::JsonError&) {
        // A wrongly typed answer: the client reports a data-processing failure.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = json::tryParseText(text);
    // The price rules also see any text as it is.
    const QString raw = QString::fromUtf8(text.data(), qsizetype(text.size()));
    volatile qsizetype shown = formatPrice(raw).size() + decimalWithTwoPlaces(raw).value_or(QString()).size();
    (void)shown;
    if (!parsed) return 0;

    readOrSkip([&] {
        const PackageListData list = decodePackageListData(*parsed);
        for (const auto& g : list.packageGroups())
            for (const auto& p : g.packages) shown = formatPrice(p.price).size() + formatPrice(p.breakPrice).size();
        if (decodePackageListData(list.toJson()) != list) __builtin_trap();
    });
    readOrSkip([&] {
        const auto channels = decodePaymentChannels(*parsed);
        json::Json written = json::Json::array();
        for (const auto& c : channels) written.push_back(c.toJson());
        if (decodePaymentChannels(written) != channels) __builtin_trap();
    });
    readOrSkip([&] {
        if (!parsed->is_object()) return;
        const PaymentResponse r = PaymentResponse::fromJson(json::Reader(*parsed));
        if (PaymentResponse::fromJson(json::Reader(r.toJson())) != r) __builtin_trap();
    });
    readOrSkip([&] {
        const auto orders = decodeOrderList(*parsed);
        json::Json written = json::Json::array();
        for (const auto& o : orders) {
            shown = o.formattedAmount().size() + o.formattedCreatedAt().size() + o.payStatusText().size();
            written.push_back(o.toJson());
        }
        if (decodeOrderList(written) != orders) __builtin_trap();
    });
    return 0;
}
