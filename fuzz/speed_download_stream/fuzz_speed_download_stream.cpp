// The speed test's download reader over whatever a server sends: no input crashes it, and fed
// in pieces it reads exactly what it reads from the whole.
#include <cstddef>
#include <cstdint>

#include "app/feature/speed_test/data/http_download_stream.h"

using namespace tavrel::speed_test;

namespace {

struct Outcome {
    qint64 body = 0;
    int heads = 0;
    bool ended = false;
    bool failed = false;
    bool operator==(const Outcome&) const = default;
};

Outcome read(const char* data, qsizetype size, qsizetype piece)
{
    HttpDownloadStream stream;
    Outcome out;
    for (qsizetype at = 0; at < size && !out.ended && !out.failed;) {
        const qsizetype n = std::min(piece, size - at);
        qsizetype done = 0;
        while (done < n) {
            const auto step = stream.feed(data + at + done, n - done);
            if (step.consumed < 0 || step.consumed > n - done) __builtin_trap();
            out.body += step.bodyBytes;
            done += step.consumed;
            if (!step.error.isEmpty()) out.failed = true;
            if (step.headReady) ++out.heads;
            if (step.ended) out.ended = true;
            if (out.failed || out.ended || (step.consumed == 0 && !step.headReady)) break;
        }
        if (out.failed || out.ended) break;
        at += n;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const auto* text = reinterpret_cast<const char*>(data + 1);
    const auto length = qsizetype(size - 1);
    const Outcome whole = read(text, length, std::max<qsizetype>(length, 1));
    const Outcome pieces = read(text, length, 1 + data[0] % 13);
    if (whole.body > length) __builtin_trap();
    // What a piece cut short is still to come: the same bytes read alike, unless the whole
    // reading stopped early on an end or a failure that the pieces also reach.
    if (!(whole == pieces)) __builtin_trap();
    return 0;
}
