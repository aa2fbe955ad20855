#pragma once
// The engine's side of the TUN helper's control protocol (standins/README.md): one request
// line out, one answer line back, authenticated with the token the application wrote into
// the working folder.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "host/tun_helper/helper_protocol.h"

namespace libcore {

// TAVREL_HELPER_PORT when it holds a valid port (tests run helpers side by side), else 18020.
uint16_t helperPort();

// The token of `workingDir`'s token file, trimmed; nullopt with `*problem` set when the file
// is missing, unreadable or empty.
std::optional<std::string> readHelperToken(const std::filesystem::path& workingDir, std::string* problem);

// Sends `command` (with `options` when it is an object) to the helper on 127.0.0.1:port.
// Returns the empty text when the helper answered {"ok":true,...}, else why not.
std::string helperRequest(uint16_t port, const std::string& token, const std::string& command,
                          const nlohmann::ordered_json& options = nullptr);

} // namespace libcore
