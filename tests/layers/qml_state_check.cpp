// Fails on any page that compares a state property with a text, naming the file and the line.
//
// State properties are enums (`ListPageView.List`, `NotificationDialog.Menu`, ...). QML compares
// an enum with a text without a word of warning, and the comparison is then always false: the
// page never shows that state. This check is what stops such a line, in every form it takes:
// `a.kind === "x"`, `"x" === a.kind`, a bare `kind === "x"`, an operand and its text on two
// lines, `switch (a.kind) { case "x": ... }`, `==` and `!=` as well, and for every property the
// C++ side declares with an enum type (Q_PROPERTY of a Q_ENUM), beside the names below.
//
// Usage: qml_state_check <source root>                   every .qml under <root>/app
//        qml_state_check <source root> <probe.qml> <n>   the probe must give exactly n lines

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qml_source.h"

namespace fs = std::filesystem;
using qml_source::readAll;
using qml_source::withoutComments;

namespace {

// State-like names that may also come from maps and model roles, where no C++ type says so.
const std::set<std::string> kStateNames = {"view", "status", "channelView", "deviceView",  "publicIpState",
                                           "kind", "state",  "openDialog",  "versionMark", "versionTone"};

// The names of the properties the C++ side declares with an enum type: each Q_PROPERTY whose
// type's last part is an enum some class there marks Q_ENUM.
std::set<std::string> enumPropertyNames(const fs::path& app)
{
    static const std::regex qenum(R"(Q_ENUM\s*\(\s*(\w+)\s*\))");
    static const std::regex property(R"(Q_PROPERTY\s*\(\s*([\w:]+)\s+(\w+))");
    std::set<std::string> enums;
    std::vector<std::string> headers;
    for (const auto& entry : fs::recursive_directory_iterator(app)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
        headers.push_back(readAll(entry.path()));
        for (std::sregex_iterator it(headers.back().begin(), headers.back().end(), qenum), end; it != end; ++it)
            enums.insert((*it)[1]);
    }
    std::set<std::string> names;
    for (const std::string& text : headers)
        for (std::sregex_iterator it(text.begin(), text.end(), property), end; it != end; ++it) {
            const std::string type = (*it)[1];
            const auto colon = type.rfind(':');
            if (enums.contains(colon == std::string::npos ? type : type.substr(colon + 1))) names.insert((*it)[2]);
        }
    return names;
}

struct Finding {
    int line;
    std::string name;
};

// Every compare of one of `names` with a text in `text`, by line.
std::vector<Finding> compares(const std::string& text, const std::set<std::string>& names)
{
    std::string alternatives;
    for (const std::string& name : names) alternatives += (alternatives.empty() ? "" : "|") + name;
    // An operand: a bare name or the last part of a dotted path, not a `typeof` question.
    const std::string operand = R"((?:^|[^\w.$]|[\w$\]\)]\s*\.\s*)()" + alternatives + R"()\b)";
    const std::string op = R"(\s*(?:===|!==|==|!=)\s*)";
    const std::string literal = R"(["'`])";
    const std::vector<std::regex> forms = {
        std::regex(operand + op + literal),
        std::regex(literal + R"([^"'`\n]*)" + literal + op + R"((?:[\w$]+\s*\.\s*)*()" + alternatives + R"()\b)"),
        std::regex(R"(switch\s*\(\s*(?:[\w$]+\s*\.\s*)*()" + alternatives + R"()\s*\)\s*\{\s*case\s*["'`])"),
    };
    std::vector<Finding> found;
    for (const std::regex& form : forms)
        for (std::sregex_iterator it(text.begin(), text.end(), form), end; it != end; ++it) {
            const auto at = size_t(it->position(1));
            // The start of the dotted path, then the word before it.
            size_t start = at;
            while (start > 0
                   && (std::isalnum(static_cast<unsigned char>(text[start - 1])) || text[start - 1] == '_'
                       || text[start - 1] == '$' || text[start - 1] == '.'))
                --start;
            while (start > 0 && std::isspace(static_cast<unsigned char>(text[start - 1]))) --start;
            if (start >= 6 && text.compare(start - 6, 6, "typeof") == 0) continue;
            found.push_back({int(std::count(text.begin(), text.begin() + long(at), '\n')) + 1, (*it)[1]});
        }
    std::sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
    found.erase(
        std::unique(found.begin(), found.end(), [](const Finding& a, const Finding& b) { return a.line == b.line; }),
        found.end());
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    // The names are read from the root once the command line has been found sound.
    std::optional<std::set<std::string>> names;
    return qml_source::runCheck(
        argc, argv, "qml_state_check", {"app"}, [](const fs::path& p) { return p.extension() == ".qml"; }, "compares",
        [&](const fs::path&, const std::string& text) {
            if (!names) {
                names = enumPropertyNames(fs::path(argv[1]) / "app");
                names->insert(kStateNames.begin(), kStateNames.end());
            }
            return qml_source::printed(compares(text, *names), [](const Finding& f) {
                return "the state property `" + f.name + "` compared with a text (compare with its enum value)";
            });
        });
}
