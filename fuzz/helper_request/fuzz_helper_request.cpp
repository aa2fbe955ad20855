// The helper's side of its control protocol: each line of the input is one request line, as
// the helper reads them from one connection (after its 64 KiB line limit), handled in turn by
// one handler. Every answer is an object with a boolean "ok" that can be written as a line, and
// the token never reaches the helper's log.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "standins/helper/helper_server.h"

namespace {
constexpr std::string_view kToken = "TavrelFuzzToken-0123456789abcdefghijklmnopq";
constexpr std::size_t kMaxLine = 64 * 1024;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    tavrel::helper::RequestHandler handler{std::string(kToken)};
    std::int64_t now = 1'700'000'000'000;
    while (!input.empty() && !handler.shutdownRequested()) {
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        if (line.size() > kMaxLine) break;

        bool closeAfter = false;
        const auto answer = handler.handle(line, ++now, &closeAfter);
        if (!answer.is_object() || !answer.contains("ok") || !answer["ok"].is_boolean()) std::abort();
        const std::string written = answer.dump();
        if (written.find('\n') != std::string::npos) std::abort();
        // A command named like the token is the sender's own doing; anything else must not log it.
        const bool tokenAsCommand = line.find(kToken) != line.rfind(kToken);
        for (const std::string& logged : handler.takeLog())
            if (!tokenAsCommand && logged.find(kToken) != std::string::npos) std::abort();
        if (closeAfter) break;
    }
    return 0;
}
