#include "helper_answer.h"

#include <nlohmann/json.hpp>

namespace libcore {

std::string helperAnswerProblem(std::string_view line, const std::string& command, const std::string& where)
{
    using json = nlohmann::ordered_json;
    const json answer = json::parse(line, nullptr, false);
    if (!answer.is_object() || !answer.contains("ok") || !answer["ok"].is_boolean())
        return where + " gave an answer that is not understood";
    if (answer["ok"].get<bool>()) return {};
    const std::string error =
        answer.contains("error") && answer["error"].is_string() ? answer["error"].get<std::string>() : "";
    if (error == "unauthorized") return where + " refused the token (unauthorized)";
    return where + " refused " + command + ": " + (error.empty() ? "no reason given" : error);
}

} // namespace libcore
