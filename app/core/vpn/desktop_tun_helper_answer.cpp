#include "desktop_tun_helper_answer.h"

#include <nlohmann/json.hpp>

namespace tavrel::vpn {

namespace {
using Json = nlohmann::ordered_json;

Json parsed(std::string_view line)
{
    return Json::parse(line.begin(), line.end(), nullptr, false);
}

bool okIs(const Json& answer, bool value)
{
    if (!answer.is_object()) return false;
    const auto ok = answer.find("ok");
    return ok != answer.end() && ok->is_boolean() && ok->get<bool>() == value;
}
} // namespace

HelperTunnelState helperTunnelStateFromAnswer(std::string_view line)
{
    const Json answer = parsed(line);
    if (okIs(answer, false)) return HelperTunnelState::refused;
    if (!okIs(answer, true)) return HelperTunnelState::unreadable;
    const auto tun = answer.find("tun");
    if (tun == answer.end() || tun->is_null()) return HelperTunnelState::down;
    return tun->is_object() ? HelperTunnelState::up : HelperTunnelState::unreadable;
}

bool helperAnswerOk(std::string_view line)
{
    return okIs(parsed(line), true);
}

std::string helperRequestLine(std::string_view token, std::string_view command)
{
    return Json{{"token", token}, {"command", command}}.dump() + "\n";
}

} // namespace tavrel::vpn
