#pragma once

// The few words of the helper's control protocol the application itself speaks: at start, to
// find and stop a tunnel that a run ended by force left up at the helper. One JSON line each
// way, the token in every request. Plain C++ with the JSON library, so it is fuzzed on its own.

#include <string>
#include <string_view>

namespace tavrel::vpn {

/// What the helper's answer to "status" says of the tunnel it holds for this client's token.
enum class HelperTunnelState {
    /// A tunnel is up.
    up,
    /// No tunnel.
    down,
    /// The helper refused the request (another client's token, a bad request).
    refused,
    /// Not an answer of the protocol.
    unreadable,
};

/// The answer line to "status" (without its line end); any bytes are read without failing.
HelperTunnelState helperTunnelStateFromAnswer(std::string_view line);
/// Whether an answer line is {"ok":true,...}.
bool helperAnswerOk(std::string_view line);
/// The request line of `command` with the token, ending in "\n".
std::string helperRequestLine(std::string_view token, std::string_view command);

/// What stopping a leftover tunnel did.
enum class HelperTunnelStop {
    /// Nothing to stop: no helper verified on the port, or it holds no tunnel of ours.
    none,
    /// The helper held a tunnel of this client's and has released it.
    stopped,
    /// The helper could not be asked, or did not confirm the stop.
    failed,
};

} // namespace tavrel::vpn
