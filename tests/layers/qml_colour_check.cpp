// Fails on any page that picks its colours by the theme's brightness itself, or that spells out
// a colour other pages spell out too, naming the file and the line.
//
// The theme gives every colour a light and a dark value under a name that says what it is for
// (`Theme.palette.textMuted`, `Theme.tint.wash`, `FaceATheme.rowFill`). A page that writes
// `Theme.dark ? a : b` keeps a second, private theme that drifts from the first and is
// forgotten in the next dark-mode fix; a hex colour that several pages write, or that the
// palette already holds, is a role without a name. So the check stops:
//   - `dark ?` in any form (`Theme.dark ?`, `FaceATheme.dark ?`, a local `dark ?`, the `?` on
//     the next line), unless both branches are texts that are not colours (an icon name, a
//     tool tip);
//   - a hex colour literal that two or more pages write, or whose value a palette role has.
// A hex colour that one page alone draws (a campaign picture's own gold) may stay.
//
// Usage: qml_colour_check <source root>                   every .qml under <root>/app
//        qml_colour_check <source root> <probe.qml> <n>   the probe must give exactly n lines

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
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

int lineAt(const std::string& text, size_t at)
{
    return int(std::count(text.begin(), text.begin() + long(at), '\n')) + 1;
}

// "#abc", "#aabbcc" or "#ffaabbcc" as eight upper-case ARGB digits.
std::string argbOf(std::string hex)
{
    std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (hex.size() == 3) hex = std::string{hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
    if (hex.size() == 6) hex = "FF" + hex;
    return hex;
}

// Every value (light and dark) of the palette roles in the theme's header.
std::set<std::string> paletteValues(const fs::path& header)
{
    static const std::regex role(R"(X\(\s*\w+\s*,\s*0x([0-9A-Fa-f]{8})\s*,\s*0x([0-9A-Fa-f]{8})\s*\))");
    std::set<std::string> values;
    const std::string text = readAll(header);
    for (std::sregex_iterator it(text.begin(), text.end(), role), end; it != end; ++it) {
        values.insert(argbOf((*it)[1]));
        values.insert(argbOf((*it)[2]));
    }
    return values;
}

struct Literal {
    int line;
    std::string argb;
    std::string spelled;
};

std::vector<Literal> hexLiterals(const std::string& text)
{
    static const std::regex hex(R"(["'`]#([0-9A-Fa-f]{8}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{3})["'`])");
    std::vector<Literal> out;
    for (std::sregex_iterator it(text.begin(), text.end(), hex), end; it != end; ++it)
        out.push_back({lineAt(text, size_t(it->position(0))), argbOf((*it)[1]), it->str(0)});
    return out;
}

// The lines of every colour choice by brightness.
std::vector<int> brightnessChoices(const std::string& text)
{
    static const std::regex choice(R"(\b[dD]ark\s*\?\s*)");
    // Both branches plain texts that are not colours: an icon name or a label, not a colour.
    static const std::regex texts(R"(^(["'])[^#"'][^"']*\1\s*:\s*(["'])[^#"'][^"']*\2)");
    std::vector<int> lines;
    for (std::sregex_iterator it(text.begin(), text.end(), choice), end; it != end; ++it) {
        const size_t after = size_t(it->position(0) + it->length(0));
        const std::string rest = text.substr(after, 200);
        if (std::regex_search(rest, texts, std::regex_constants::match_continuous)) continue;
        lines.push_back(lineAt(text, size_t(it->position(0))));
    }
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

} // namespace

int main(int argc, char** argv)
{
    const auto take = [root = fs::path(argc > 1 ? argv[1] : "")](const fs::path& p) {
        return p.extension() == ".qml" && !fs::relative(p, root).generic_string().starts_with("app/core/theme/");
    };
    std::optional<qml_source::CheckRun> run = qml_source::checkRun(argc, argv, "qml_colour_check", {"app"}, take);
    if (!run) return 2;
    const std::set<std::string> palette = paletteValues(run->root / "app/core/theme/app_theme.h");
    if (palette.empty()) {
        std::cerr << "no palette roles in app/core/theme/app_theme.h\n";
        return 2;
    }
    std::sort(run->files.begin(), run->files.end());

    std::map<fs::path, std::string> texts;
    std::map<std::string, std::set<fs::path>> pagesOf; // ARGB value -> the pages that write it
    for (const fs::path& file : run->files) {
        texts[file] = withoutComments(readAll(file));
        for (const Literal& l : hexLiterals(texts[file])) pagesOf[l.argb].insert(file);
    }

    int found = 0;
    for (const fs::path& file : run->files) {
        const std::string& text = texts[file];
        for (const int line : brightnessChoices(text)) {
            run->print(file, line, "a colour picked by `dark ?` (take a theme role)");
            ++found;
        }
        for (const Literal& l : hexLiterals(text)) {
            if (palette.contains(l.argb)) {
                run->print(file, l.line, l.spelled + " is a palette role's value (use the role)");
                ++found;
            } else if (pagesOf[l.argb].size() > 1) {
                run->print(file, l.line,
                           l.spelled + " is written by " + std::to_string(pagesOf[l.argb].size())
                               + " pages (give it a theme role)");
                ++found;
            }
        }
    }
    return run->verdict(found, "colour choices");
}
