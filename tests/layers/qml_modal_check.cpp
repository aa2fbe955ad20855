// Fails on a page that makes a modal surface of its own, or on an action that keeps a busy flag
// of its own, naming the file and the line.
//
// Every dialog, sheet, pop-up and drawer is shown on the one modal primitive (WindowLayer, with
// its drawer and menu forms), which owns the barrier and keeps the rest of the closing gesture
// from what lay beneath. A page that declares a Popup, Dialog, Drawer, Menu, ToolTip, ComboBox
// or Window itself (under any module name, its brace on its line or the next), makes an item
// over itself with `createObject`, or draws a barrier of its own (a dim, by its colour or its
// opacity, or a click catcher, a MouseArea or a TapHandler, over the whole of what it covers),
// has none of that: the second click of a double click on its button reaches the page. In C++,
// an action that a busy flag guards (`if (m_sending) return;`, a stage under way, a copy of
// either, the id of the request under way) lets the rest of a double click through once a fast
// failure has cleared the flag: every such action goes through an ActionGate.
//
// Usage: qml_modal_check <source root>                      every .qml and notifier under <root>/app
//        qml_modal_check <source root> <probe file> <n>     the probe must give exactly n lines

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "qml_source.h"

namespace fs = std::filesystem;
using qml_source::readAll;
using qml_source::withoutComments;

namespace {

// The primitive's own files: the only ones that may make a popup. Beside them, the tooltip's own
// (a hint that takes no input) and the hosted page's window (a top-level window of its own, over
// no page).
const std::set<std::string> kPrimitive = {"WindowLayer.qml", "ModalDrawer.qml", "ModalMenu.qml", "AppToolTip.qml",
                                          "WebViewWindow.qml"};

struct Finding {
    int line;
    std::string what;
};

struct Object {
    std::string type;
    size_t bodyStart = 0;
    size_t bodyEnd = 0; // its closing brace
    bool fillsParent = false;
    bool layered = false; // has a `z:` or a `visible:` of its own: a layer shown on a state
    bool dims = false; // a translucent black (by its colour or by its opacity) or the scrim
    Object* parent = nullptr;
};

int lineOf(const std::string& text, size_t at)
{
    return int(std::count(text.begin(), text.begin() + long(at), '\n')) + 1;
}

// The object declarations of a QML file as a tree, with the properties the check reads. A
// declaration is a type name (capitalised, maybe dotted) before `{`, alone or after `name:`;
// any other brace (a script block, an object literal) is a plain block of its parent.
std::vector<Finding> qmlFindings(const std::string& text)
{
    std::vector<Finding> found;
    std::vector<std::unique_ptr<Object>> objects;
    std::vector<Object*> stack; // nullptr for a plain block
    static const std::regex decl(R"((?:^|[\s:;{])([A-Z][\w]*(?:\.[A-Z][\w]*)?)\s*$)");
    // By the type's own name, whatever the module is imported as (`T.Popup`, `QQC.Popup`).
    static const std::set<std::string> popups = {"Popup",   "Dialog",   "Drawer", "Menu",
                                                 "ToolTip", "ComboBox", "Window", "ApplicationWindow"};
    // Made from a component, from a text, or incubated: all the same surface of its own.
    static const std::regex made(R"(\b(createObject|createQmlObject|incubateObject)\s*\()");
    for (std::sregex_iterator it(text.begin(), text.end(), made), end; it != end; ++it)
        found.push_back({lineOf(text, size_t(it->position(0))),
                         "an item made by `" + (*it)[1].str() + "` over the page (a route, or a WindowLayer)"});
    char quote = 0;
    size_t lineStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == '\\') ++i;
            else if (c == quote) quote = 0;
            continue;
        }
        if (c == '"' || c == '\'' || c == '`') {
            quote = c;
        } else if (c == '\n') {
            lineStart = i + 1;
        } else if (c == '{') {
            std::string before = text.substr(lineStart, i - lineStart);
            if (before.find_first_not_of(" \t\r") == std::string::npos) {
                // A brace on a line of its own opens what the line above ends with.
                size_t end = lineStart;
                while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
                const size_t newline = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
                const size_t start = newline == std::string::npos ? 0 : newline + 1;
                before = text.substr(start, end - start);
            }
            std::smatch m;
            Object* parent = nullptr;
            for (auto it = stack.rbegin(); it != stack.rend(); ++it)
                if (*it) {
                    parent = *it;
                    break;
                }
            // A plain block inside an object literal or script stays plain.
            const bool inScript = !stack.empty() && stack.back() == nullptr;
            if (!inScript && std::regex_search(before, m, decl)) {
                auto object = std::make_unique<Object>();
                object->type = m[1];
                object->bodyStart = i;
                object->parent = parent;
                const std::string own = object->type.substr(object->type.rfind('.') + 1);
                if (popups.contains(own))
                    found.push_back(
                        {lineOf(text, i), "a `" + object->type + "` of its own (show it on a WindowLayer)"});
                stack.push_back(object.get());
                objects.push_back(std::move(object));
            } else {
                stack.push_back(nullptr);
            }
        } else if (c == '}') {
            if (stack.empty()) continue;
            Object* closing = stack.back();
            stack.pop_back();
            if (!closing) continue;
            closing->bodyEnd = i;
            // The object's own lines: its text without its children's.
            std::string own;
            int depth = 0;
            for (size_t j = closing->bodyStart + 1; j < i; ++j) {
                if (text[j] == '{') ++depth;
                else if (text[j] == '}') --depth;
                else if (depth == 0) own += text[j];
            }
            static const std::regex fill(R"(anchors\.fill\s*:\s*parent\b)");
            static const std::regex layer(R"((?:^|[\s;])(?:z|visible)\s*:)");
            static const std::regex dim(
                R"(color\s*:[^\n]*(?:Qt\.rgba\(\s*0\s*,\s*0\s*,\s*0\s*,|palette\.scrim|"#[0-9a-fA-F]{2}000000"|Qt\.alpha\())");
            // Filling by anchors, or by a width and a height that are another item's whole ones.
            static const std::regex wide(R"((?:^|[\s;])width\s*:\s*[\w.]*\bwidth[ \t]*(?:$|[;\n]))");
            static const std::regex tall(R"((?:^|[\s;])height\s*:\s*[\w.]*\bheight[ \t]*(?:$|[;\n]))");
            closing->fillsParent =
                std::regex_search(own, fill) || (std::regex_search(own, wide) && std::regex_search(own, tall));
            closing->layered = std::regex_search(own, layer);
            static const std::regex black(
                R"re(color\s*:\s*(?:"(?:black|#000|#000000)"|Qt\.rgba\(\s*0\s*,\s*0\s*,\s*0\s*,\s*1(?:\.0*)?\s*\)))re");
            static const std::regex faded(R"((?:^|[\s;])opacity\s*:)");
            closing->dims =
                std::regex_search(own, dim) || (std::regex_search(own, black) && std::regex_search(own, faded));
            if (closing->fillsParent && closing->dims && closing->type == "Rectangle")
                found.push_back(
                    {lineOf(text, closing->bodyStart), "a dim over the whole page (the barrier is WindowLayer's)"});
        }
    }
    // A click catcher over the whole of a layer: a MouseArea filling an object that fills its own
    // parent and is shown on a state (or lifted above the page), or that dims; or a TapHandler,
    // which covers its object by itself, on such an object.
    for (const auto& object : objects) {
        const bool catcher = (object->type == "MouseArea" && object->fillsParent) || object->type == "TapHandler";
        if (!catcher || !object->parent) continue;
        const Object* over = object->parent;
        if (over->fillsParent && (over->layered || over->dims))
            found.push_back(
                {lineOf(text, object->bodyStart), "a click catcher over a whole layer (the barrier is WindowLayer's)"});
    }
    // A delegate's click that opens a layer by a flag of the page's (`onClicked: page.detailsOpen =
    // true` with `visible: page.detailsOpen` on the layer): QML decides, no gate holds the rest of
    // the gesture, and each row may open its own. The flag is a `property bool` of the file that a
    // `visible`, `open`, `opened` or `active` binding reads.
    static const std::regex raise(R"((?:^|[^\w.])(?:\w+\.)?(\w+)\s*=\s*true\b)");
    for (const auto& object : objects) {
        if (object->type != "MouseArea" && object->type != "TapHandler") continue;
        bool inDelegate = false;
        for (const Object* up = object->parent; up && !inDelegate; up = up->parent) inDelegate = up->type == "Repeater";
        if (!inDelegate) continue;
        const std::string body = text.substr(object->bodyStart, object->bodyEnd - object->bodyStart);
        for (std::sregex_iterator it(body.begin(), body.end(), raise), end; it != end; ++it) {
            const std::string flag = (*it)[1];
            const bool declared = std::regex_search(text, std::regex(R"(\bproperty\s+bool\s+)" + flag + "\\b"));
            const bool shows = std::regex_search(
                text, std::regex(R"((?:^|[\s;{])(?:visible|open|opened|active)\s*:[^\n]*\b)" + flag + "\\b"));
            if (!declared || !shows) continue;
            found.push_back({lineOf(text, object->bodyStart),
                             "a delegate's click that opens a layer behind the QML flag `" + flag
                                 + "` (a controller's gated action opens it)"});
            break;
        }
    }
    return found;
}

// An action guarded by a busy flag of its own: `if (m_sending) return;`, alone or beside other
// conditions, in a controller's source, where the flag is a member the same file raises around
// an awaited request (`m_sending = true` or `setSending(true)`).
std::vector<Finding> busyFlagFindings(const std::string& text)
{
    std::vector<Finding> found;
    if (text.find("co_await") == std::string::npos) return found;
    static const std::regex guard(R"(if\s*\(([^;{}]*)\)\s*(?:co_)?return\s*;)");
    // A busy flag by its name: something under way (`m_sending`, `m_addSubmitting`, `m_inFlight`)
    // or busy, as the member or its getter (`signingIn()`).
    static const std::regex flag(
        R"((!?)\b(?:m_(\w*(?:ing|[bB]usy|[iI]nFlight)\w*)\b|(\w*(?:ing|[bB]usy|InFlight)\w*)\s*\(\s*\)))");
    for (std::sregex_iterator it(text.begin(), text.end(), guard), end; it != end; ++it) {
        const std::string condition = (*it)[1];
        for (std::sregex_iterator f(condition.begin(), condition.end(), flag), e; f != e; ++f) {
            // A negated flag (`!m_ready`) waits for something; a busy guard refuses while it is set.
            if ((*f)[1].length() > 0) continue;
            // A comparison (`if (m_saving == saving) return;`) is a setter's, not a guard.
            const size_t after = size_t(f->position(0) + f->length(0));
            const size_t next = condition.find_first_not_of(" \t\n", after);
            if (next != std::string::npos && condition.compare(next, 2, "==") == 0) continue;
            if (next != std::string::npos && condition.compare(next, 2, "!=") == 0) continue;
            const bool member = (*f)[2].matched;
            const std::string name = member ? (*f)[2].str() : (*f)[3].str();
            std::string setter = name;
            setter[0] = char(std::toupper(static_cast<unsigned char>(setter[0])));
            setter = "set" + setter;
            // `m_isSharing` is raised by `setSharing(true)` as well as by `setIsSharing(true)`.
            std::string bare =
                name.starts_with("is") && name.size() > 2 && std::isupper(name[2]) ? name.substr(2) : name;
            bare = "set" + bare;
            const bool raised = (member && std::regex_search(text, std::regex("\\bm_" + name + R"(\s*=\s*true\b)")))
                || std::regex_search(text, std::regex("\\b" + setter + R"(\s*\(\s*true\s*\))"))
                || std::regex_search(text, std::regex("\\b" + bare + R"(\s*\(\s*true\s*\))"));
            if (!raised) continue;
            found.push_back({lineOf(text, size_t(it->position(0))),
                             "an action guarded by the busy flag `" + std::string(member ? "m_" : "") + name
                                 + (member ? "" : "()") + "` (ask an ActionGate)"});
            break;
        }
    }
    // The same flag in other clothes: a state compared with a stage under way (`m_state ==
    // State::Sending`), such a comparison or flag copied into a local first (`const bool busy =
    // ...; if (busy) return;`), or the id of the request under way (`if (m_requestId) return;`).
    static const std::regex stage(R"(\bm_(\w+)\s*==\s*((?:\w+::)*)(k?[A-Z]\w*(?:ing|Busy)\w*)\b)");
    static const std::regex copy(R"(\b(?:const\s+)?(?:bool|auto)\s+(\w+)\s*=\s*([^;]+);)");
    static const std::regex id(
        R"((!?)\bm_(\w*(?:[iI]d|Request|Reply)|(?:request|reply|pending)\w*)\b\s*(!=\s*(?:0|-1|nullptr)\b|\.has_value\(\s*\))?)");
    const auto stageRaised = [&](const std::smatch& m) {
        return std::regex_search(text, std::regex("\\bm_" + m[1].str() + R"(\s*=\s*(?:\w+::)*)" + m[3].str() + "\\b"));
    };
    // The other way round: refused unless the state is at rest (`m_state != State::Idle`), where
    // the same file moves it off its rest around the work.
    static const std::regex rest(R"(\bm_(\w+)\s*!=\s*((?:\w+::)*)(k?(?:Idle|Ready|None|Initial|Stopped)\w*)\b)");
    const auto leftRest = [&](const std::smatch& m) {
        const std::regex set("\\bm_" + m[1].str() + R"(\s*=\s*(?:\w+::)*(\w+))");
        for (std::sregex_iterator it(text.begin(), text.end(), set), end; it != end; ++it)
            if ((*it)[1].str() != m[3].str()) return true;
        return false;
    };
    std::map<std::string, std::string> copies; // local name -> what it copies
    for (std::sregex_iterator it(text.begin(), text.end(), copy), end; it != end; ++it) {
        const std::string from = (*it)[2];
        std::smatch m;
        if (std::regex_search(from, m, stage) && stageRaised(m)) copies[(*it)[1]] = m[0];
        else if (std::regex_search(from, m, std::regex(R"(\bm_\w*(?:ing|[bB]usy)\w*\b)"))
                 && std::regex_search(text, std::regex("\\b" + m[0].str() + R"(\s*=\s*true\b)")))
            copies[(*it)[1]] = m[0];
    }
    for (std::sregex_iterator it(text.begin(), text.end(), guard), end; it != end; ++it) {
        const std::string condition = (*it)[1];
        const int line = lineOf(text, size_t(it->position(0)));
        std::smatch m;
        if (std::regex_search(condition, m, stage) && stageRaised(m)) {
            found.push_back({line, "an action guarded by the stage `" + m[0].str() + "` (ask an ActionGate)"});
            continue;
        }
        if (std::regex_search(condition, m, rest) && leftRest(m)) {
            found.push_back({line, "an action guarded by the state at rest `" + m[0].str() + "` (ask an ActionGate)"});
            continue;
        }
        bool copied = false;
        for (const auto& [local, from] : copies)
            if (std::regex_search(condition, std::regex("(^|[^!\\w.>])" + local + R"(\b\s*($|\|\||&&|\)))"))) {
                found.push_back(
                    {line, "an action guarded by `" + local + "`, a copy of `" + from + "` (ask an ActionGate)"});
                copied = true;
                break;
            }
        if (copied) continue;
        for (std::sregex_iterator f(condition.begin(), condition.end(), id), e; f != e; ++f) {
            if ((*f)[1].length() > 0) continue;
            const size_t after = size_t(f->position(0) + f->length(0));
            const size_t next = condition.find_first_not_of(" \t\n", after);
            if (next != std::string::npos
                && (condition.compare(next, 2, "==") == 0 || condition.compare(next, 2, "!=") == 0))
                continue;
            // Compared from the other side (`id == m_id`): a setter's too.
            const size_t before =
                condition.find_last_not_of(" \t\n", size_t(f->position(0)) == 0 ? 0 : size_t(f->position(0)) - 1);
            if (f->position(0) > 0 && before != std::string::npos && condition[before] == '=') continue;
            const std::string name = (*f)[2];
            // Set to the request's own id around the await, not only cleared.
            const std::regex set("\\bm_" + name + R"(\s*=\s*(?!0\b|-1\b|nullptr\b|\{\}|std::nullopt\b)[^=;])");
            if (!std::regex_search(text, set)) continue;
            found.push_back({line, "an action guarded by `m_" + name + "`, the request under way (ask an ActionGate)"});
            break;
        }
    }
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    const auto take = [](const fs::path& p) {
        const bool qml = p.extension() == ".qml" && !kPrimitive.contains(p.filename().string());
        // What a page's click reaches: the notifiers, and every controller wherever it lives.
        const bool controller = p.extension() == ".cpp"
            && (p.parent_path().filename() == "notifier" || p.stem().string().ends_with("_controller"));
        return qml || controller;
    };
    return qml_source::runCheck(
        argc, argv, "qml_modal_check", {"app"}, take, "findings", [](const fs::path& file, const std::string& text) {
            return qml_source::printed(file.extension() == ".qml" ? qmlFindings(text) : busyFlagFindings(text),
                                       [](const Finding& f) { return f.what; });
        });
}
