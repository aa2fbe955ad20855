// The WHOIS tool's two answers (the WHOIS API's and the IP-geolocation service's) and its
// stored histories, and the public-address providers' answers: whatever reads must not crash,
// and a record that reads writes and reads back equal.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <type_traits>

#include "app/feature/network_tools/data/tool_history.h"
#include "app/feature/network_tools/model/network_info_records.h"
#include "app/feature/network_tools/model/tool_input.h"
#include "app/feature/network_tools/model/whois_records.h"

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

template <class T>
void answerRoundTrip(const std::expected<T, QString>& read)
{
    if (!read) return;
    T record = *read;
    if constexpr (std::is_same_v<T, tavrel::tools::IpInfo>) record.ip = QStringLiteral("192.0.2.1");
    else record.domain = QStringLiteral("example.test");
    const auto again = T::fromJson(tavrel::json::Reader(record.toJson()));
    if (!(again == record)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavrel::tools;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    answerRoundTrip(readIpLookupAnswer(text));
    answerRoundTrip(readWhoisAnswer(text));
    // A refusal's reason: one short, non-empty line, or none.
    if (const auto reason = serviceReasonOf(text))
        if (reason->isEmpty() || reason->size() > kServiceReasonChars + 1 || reason->contains(QLatin1Char('\n')))
            std::abort();
    roundTrip<IpInfo>(text);
    roundTrip<WhoisResult>(text);
    const QString decoded = QString::fromUtf8(text.data(), qsizetype(text.size()));
    for (const PublicIpAnswer kind : {PublicIpAnswer::text, PublicIpAnswer::jsonQuery, PublicIpAnswer::jsonIp}) {
        const auto address = extractPublicIp(kind, decoded);
        if (address && address->isEmpty()) std::abort();
    }
    // What the lookups take as typed input: an address reads back as itself, and a reverse
    // name is always a name the checks accept.
    if (const auto address = ipAddressOf(decoded)) {
        if (!ipAddressOf(address->toString())) std::abort();
        if (domainNameProblem(reverseLookupName(*address))) std::abort();
    }
    (void)domainNameProblem(decoded);
    (void)isInternalHost(decoded);
    return 0;
}
