// Fails on any page whose endless motion goes on while its window shows no frames, naming the
// file and the line.
//
// An animation that loops for ever keeps the animation timer ticking (about 60 wake-ups a
// second) and asks for a frame on every tick, whether the window is on screen, hidden to the
// tray or minimised. Each one binds its `running` to `WindowExposure.exposed`, so it stops while
// its window shows nothing and starts again on show from what its state says. This check finds
// every such motion that does not: an animation or animator with `loops: Animation.Infinite`
// (or -1), in a block of its own or written on one line, as a property value source
// (`NumberAnimation on x { ... }`) or started by a call, unless an animation around it is bound;
// a repeating Timer; an AnimatedImage (`playing`) or AnimatedSprite.
//
// Usage: qml_animation_check <source root>                   every .qml under <root>/app
//        qml_animation_check <source root> <probe.qml> <n>   the probe must give exactly n lines

#include <algorithm>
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

constexpr const char* kGate = "WindowExposure.exposed";

// One `Type { ... }` or `Type on property { ... }` of a file.
struct Block {
    std::string type;
    size_t open = 0; // its `{`
    size_t close = 0; // its `}`
    int parent = -1; // the block it lies in
};

// Every object block, by the position of its brace; strings are skipped.
std::vector<Block> blocksOf(const std::string& text)
{
    static const std::regex head(R"(([A-Z]\w*)(\s+on\s+[\w.]+)?\s*$)");
    std::vector<Block> blocks;
    std::vector<int> open;
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == '\\') ++i;
            else if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'' || c == '`') {
            quote = c;
        } else if (c == '{') {
            // The words before the brace on its line name the type (a JavaScript block has none).
            const size_t lineStart = text.rfind('\n', i) == std::string::npos ? 0 : text.rfind('\n', i) + 1;
            const std::string before = text.substr(lineStart, i - lineStart);
            std::smatch m;
            Block b;
            b.open = i;
            b.parent = open.empty() ? -1 : open.back();
            if (std::regex_search(before, m, head)) {
                // `x: Foo {` and `Foo {` alike; not `function f() {`, `if (...) {` or `=> {`.
                const std::string lead = before.substr(0, size_t(m.position(0)));
                if (lead.find_first_not_of(" \t") == std::string::npos || lead.find(':') != std::string::npos
                    || lead.back() == ';' || lead.back() == '{')
                    b.type = m[1];
            }
            open.push_back(int(blocks.size()));
            blocks.push_back(b);
        } else if (c == '}' && !open.empty()) {
            blocks[size_t(open.back())].close = i;
            open.pop_back();
        }
    }
    return blocks;
}

// The block's own text: what lies in it outside the blocks within it.
std::string ownText(const std::string& text, const std::vector<Block>& blocks, size_t index)
{
    const Block& b = blocks[index];
    std::string out = text.substr(b.open + 1, b.close > b.open ? b.close - b.open - 1 : 0);
    for (const Block& inner : blocks)
        if (inner.parent == int(index) && inner.close > inner.open)
            std::fill(out.begin() + long(inner.open - b.open), out.begin() + long(inner.close - b.open), ' ');
    return out;
}

// Whether the block's own `running` (or `playing`) binding names the gate.
bool gated(const std::string& own)
{
    static const std::regex binding(R"(\b(?:running|playing)\s*:\s*([^;\n]*))");
    for (std::sregex_iterator it(own.begin(), own.end(), binding), end; it != end; ++it)
        if ((*it)[1].str().find(kGate) != std::string::npos) return true;
    return false;
}

bool isAnimation(const std::string& type)
{
    const auto endsWith = [&](const char* tail) {
        const std::string t = tail;
        return type.size() >= t.size() && type.compare(type.size() - t.size(), t.size(), t) == 0;
    };
    return endsWith("Animation") || endsWith("Animator");
}

// What keeps the block going for ever, or null when nothing does.
const char* endless(const std::string& type, const std::string& own)
{
    static const std::regex loops(R"(\bloops\s*:\s*(?:Animation\s*\.\s*Infinite|-\s*1)\b)");
    static const std::regex repeats(R"(\brepeat\s*:\s*(?!\s|false\b))");
    if (isAnimation(type) && std::regex_search(own, loops)) return "an endless animation";
    if (type == "Timer" && std::regex_search(own, repeats)) return "a repeating Timer";
    if (type == "AnimatedImage" || type == "AnimatedSprite") return "an animated image";
    return nullptr;
}

struct Finding {
    int line;
    std::string what;
};

std::vector<Finding> ungated(const std::string& text)
{
    const std::vector<Block> blocks = blocksOf(text);
    std::vector<Finding> found;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].type.empty()) continue;
        const char* what = endless(blocks[i].type, ownText(text, blocks, i));
        if (!what) continue;
        // Bound itself, or inside an animation that is.
        bool stops = false;
        for (int at = int(i); at >= 0 && !stops; at = blocks[size_t(at)].parent)
            stops = (at == int(i) || isAnimation(blocks[size_t(at)].type)) && gated(ownText(text, blocks, size_t(at)));
        if (!stops)
            found.push_back({int(std::count(text.begin(), text.begin() + long(blocks[i].open), '\n')) + 1,
                             std::string(what) + " (" + blocks[i].type + ")"});
    }
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    return qml_source::runCheck(
        argc, argv, "qml_animation_check", {"app"}, [](const fs::path& p) { return p.extension() == ".qml"; },
        "ungated motions",
        [](const fs::path&, const std::string& text) {
            return qml_source::printed(ungated(text), [](const Finding& f) {
                return f.what + " not bound to " + kGate + " (it would run while the window shows nothing)";
            });
        });
}
