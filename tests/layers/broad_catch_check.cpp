// Fails on any handler that would take an abandoned wait and go on, naming the file and the line.
//
// The program's end cuts every pending wait short with WaitAbandoned, and the code after such a
// wait must not run. WaitAbandoned is no std::exception, so `catch (const std::exception&)` lets
// it pass; what can still take it is `catch (...)`, which must call rethrowIfAbandoned() before
// anything else, or end by raising whatever it took on (`throw;` last: a clean-up, which runs for
// an abandoned wait as a destructor would), or follow a handler of WaitAbandoned of its own; and
// a handler of WaitAbandoned itself, which must raise it on.
//
// Usage: broad_catch_check <source root>                   every .cpp and .h under base/, engine/,
//                                                          app/ and host/
//        broad_catch_check <source root> <probe> <n>       the probe must give exactly n lines

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "qml_source.h"

namespace fs = std::filesystem;
using qml_source::readAll;
using qml_source::withoutComments;

namespace {

struct Finding {
    int line;
    std::string what;
};

int lineOf(const std::string& text, std::size_t at)
{
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));
}

/// The body of the block whose `{` is at `open`, without its braces.
std::string blockAt(const std::string& text, std::size_t open)
{
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{') ++depth;
        if (text[i] == '}' && --depth == 0) return text.substr(open + 1, i - open - 1);
    }
    return text.substr(open + 1);
}

bool isWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::vector<Finding> handlers(const std::string& text)
{
    static const std::regex passesFirst(R"(^\s*(::)?(tavrel::)?rethrowIfAbandoned\s*\(\s*\)\s*;)");
    static const std::regex abandoned(R"(^\s*const\s+(::)?(tavrel::)?WaitAbandoned\s*&\s*\w*\s*$)");
    static const std::regex rethrows(R"(\bthrow\s*;)");
    static const std::regex rethrowsLast(R"(\bthrow\s*;\s*$)");
    static const std::regex anything(R"(^\s*\.\.\.\s*$)");
    std::vector<Finding> found;
    std::string previousCaught;
    std::size_t previousEnd = 0;
    // Plain searches find the handlers; the patterns look only at their short parts.
    for (std::size_t at = text.find("catch"); at != std::string::npos; at = text.find("catch", at + 5)) {
        if ((at > 0 && isWordChar(text[at - 1])) || (at + 5 < text.size() && isWordChar(text[at + 5]))) continue;
        const std::size_t paren = text.find_first_not_of(" \t\r\n", at + 5);
        if (paren == std::string::npos || text[paren] != '(') continue;
        const std::size_t close = text.find(')', paren);
        if (close == std::string::npos) break;
        const std::size_t open = text.find_first_not_of(" \t\r\n", close + 1);
        if (open == std::string::npos || text[open] != '{') continue;
        const std::string caught = text.substr(paren + 1, close - paren - 1);
        const std::string body = blockAt(text, open);
        // Handlers of one try follow each other with nothing but white space between them.
        const bool follows = previousEnd <= at && text.find_first_not_of(" \t\r\n", previousEnd) == at;
        if (std::regex_match(caught, anything)) {
            const bool afterOwnHandler = follows && std::regex_match(previousCaught, abandoned);
            if (!afterOwnHandler && !std::regex_search(body, passesFirst) && !std::regex_search(body, rethrowsLast))
                found.push_back({lineOf(text, at), "`catch (...)` does not call rethrowIfAbandoned() first"});
        } else if (std::regex_match(caught, abandoned) && !std::regex_search(body, rethrows)) {
            found.push_back({lineOf(text, at), "a handler of WaitAbandoned does not raise it on"});
        }
        previousCaught = caught;
        previousEnd = open + body.size() + 2;
    }
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    const auto take = [](const fs::path& p) { return p.extension() == ".cpp" || p.extension() == ".h"; };
    return qml_source::runCheck(argc, argv, "broad_catch_check", {"base", "engine", "app", "host"}, take, "handlers",
                                [](const fs::path&, const std::string& text) {
                                    return qml_source::printed(handlers(text), [](const Finding& f) { return f.what; });
                                });
}
