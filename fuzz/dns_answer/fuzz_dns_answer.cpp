// A DNS-over-HTTPS JSON answer as the DNS tool reads it, after its bytes are decoded by the
// answer's Content-Type (the first bytes up to a newline stand for that header).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <QByteArray>

#include "app/feature/network_tools/data/tool_text.h"
#include "app/feature/network_tools/model/dns_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const auto cut = all.find('\n');
    const QByteArray contentType = cut == std::string_view::npos ? QByteArray() : QByteArray(all.data(), qsizetype(cut));
    const std::string_view body = cut == std::string_view::npos ? all : all.substr(cut + 1);

    const auto records = tavrel::tools::parseDnsAnswer(body);
    if (records)
        for (const auto& r : *records)
            if (tavrel::tools::DnsRecord::fromJson(tavrel::json::Reader(r.toJson())) != r) std::abort();

    const auto text = tavrel::tools::decodeByContentType(QByteArray(body.data(), qsizetype(body.size())), contentType);
    if (text) {
        const QByteArray utf8 = text->toUtf8();
        (void)tavrel::tools::parseDnsAnswer(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    }
    return 0;
}
