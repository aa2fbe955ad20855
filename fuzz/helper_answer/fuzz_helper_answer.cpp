// The helper's answer line as its two readers take it: the engine's side (success or the reason
// the command failed) and the application's at start (whether a tunnel is up, whether a stop
// was confirmed).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/core/vpn/desktop_tun_helper_answer.h"
#include "standins/libcore/src/helper_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::string where = "helper on 127.0.0.1:18020";
    const std::string problem = libcore::helperAnswerProblem(line, "tunStart", where);
    if (!problem.empty() && !problem.starts_with(where)) std::abort();
    // A tunnel reported up or down comes only with an answer that says ok, a refusal never.
    using tavrel::vpn::HelperTunnelState;
    const HelperTunnelState state = tavrel::vpn::helperTunnelStateFromAnswer(line);
    const bool ok = tavrel::vpn::helperAnswerOk(line);
    if ((state == HelperTunnelState::up || state == HelperTunnelState::down) && !ok) std::abort();
    if (state == HelperTunnelState::refused && ok) std::abort();
    return 0;
}
