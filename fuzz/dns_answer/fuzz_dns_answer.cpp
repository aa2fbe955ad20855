// A DNS-over-HTTPS JSON answer as the DNS tool reads it, after its bytes are decoded by the
// answer's Content-Type (the first bytes up to a newline stand for that header); and the same
// bytes as the HTTP tester's preview of an answer (also a short one, so that the cut is
// reached): the preview of the whole decodes as the whole does, and a JSON body laid out
// reads back as the same value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <QByteArray>

#include "app/feature/network_tools/data/tool_text.h"
#include "app/feature/network_tools/model/dns_records.h"
#include "app/feature/network_tools/model/http_test_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const auto cut = all.find('\n');
    const QByteArray contentType =
        cut == std::string_view::npos ? QByteArray() : QByteArray(all.data(), qsizetype(cut));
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
    const QByteArray bytes(body.data(), qsizetype(body.size()));
    const auto whole = tavrel::tools::previewHttpBody(bytes, contentType, bytes.size());
    if (whole.has_value() != text.has_value() || (whole && whole->truncated)) std::abort();
    const auto cut16 = tavrel::tools::previewHttpBody(bytes, contentType, 16);
    if (cut16 && cut16->bytes != bytes.size()) std::abort();
    if (text) {
        const QByteArray original = text->toUtf8();
        const QByteArray laidOut = tavrel::tools::reindentJson(*text).toUtf8();
        const auto a = tavrel::json::tryParseText(std::string_view(original.constData(), std::size_t(original.size())));
        const auto b = tavrel::json::tryParseText(std::string_view(laidOut.constData(), std::size_t(laidOut.size())));
        if (a && (!b || *a != *b)) std::abort();
    }
    return 0;
}
