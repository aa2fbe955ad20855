#pragma once
// How the engine reads the TUN helper's answer line (standins/README.md): plain C++ with the
// JSON library only, so that it can be tested and fuzzed on its own.
#include <string>
#include <string_view>

namespace libcore {

// The empty text when `line` is {"ok":true,...}; else why `command` failed, starting with
// `where` (the helper's address). Any bytes are read without failing.
std::string helperAnswerProblem(std::string_view line, const std::string& command, const std::string& where);

} // namespace libcore
