// Fails on a request entry point that no ActionGate holds, naming the file and the line.
//
// A page reaches C++ through its controllers' `Q_INVOKABLE`s. One that starts a service request
// or a long operation (it awaits, or calls a coroutine, by itself or through the functions of its
// own class or file that it calls) lets the second click of a double click start a second one
// unless an ActionGate lets it through: `if (m_sending) return;` and the like see only what the
// first click has already set, and a quick failure has cleared it again. Such an entry point asks
// a gate (`enter` for a click, `hold` for what no click starts, or `holdDuring`), or hands its
// work to one function that does.
//
// The entry points are listed from the code: every `Q_INVOKABLE` declared in a header under app/,
// looked up in the sources beside it. The coroutines are every function declared or defined to
// return `QCoro::Task` under app/, engine/ and base/. A call of the class's own function follows
// it into every override in the classes derived from it (a base's entry point that reaches its
// request through a virtual function only a page's class fills in), and a call on the object a
// provider gives (`notifier(userInfoNotifierProvider)->refresh()`, or a name bound to it) is
// resolved in that object's class, so that a name too common to trust on its own is still seen.
//
// Usage: entry_gate_check <source root>                      every entry point under <root>/app
//        entry_gate_check <source root> <probe file> <n>     the probe (a class and its
//                                                            definitions in one file) must give n

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "qml_source.h"

namespace fs = std::filesystem;
using qml_source::readAll;
using qml_source::withoutComments;

namespace {

int lineOf(const std::string& text, size_t at)
{
    return int(std::count(text.begin(), text.begin() + long(at), '\n')) + 1;
}

// A function defined in a source: its class (empty for a free one), its name and its body.
struct Definition {
    std::string cls;
    std::string name;
    std::string body;
    fs::path file;
};

// The text with its strings blanked, so that braces and parentheses in them count for nothing.
std::string withoutStrings(const std::string& text)
{
    std::string out = text;
    char quote = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (quote) {
            if (c == '\\' && i + 1 < out.size()) {
                out[i] = out[i + 1] = ' ';
                ++i;
            } else if (c == quote) {
                quote = 0;
            } else if (c != '\n') {
                out[i] = ' ';
            }
        } else if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(out[i - 1]))))) {
            quote = c;
        }
    }
    return out;
}

// The functions a source defines at namespace level (inside a class body of a header, the inline
// ones too). A block whose head names no call (a class, an enum) is entered as a class body; a
// brace inside parentheses (a lambda handed to a provider) belongs to no function.
std::vector<Definition> definitionsOf(const std::string& text)
{
    std::vector<Definition> found;
    static const std::regex callHead(R"((?:(\w+)::)?(~?\w+)\s*\()");
    static const std::regex classHead(R"(\b(?:class|struct)\s+(?:\w+\s+)?(\w+)\s*(?:final\s*)?(?::[^{]*)?$)");
    std::vector<std::string> classes; // the class bodies open around here ("" for a namespace)
    size_t headStart = 0;
    int parens = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(') ++parens;
        else if (c == ')') parens = std::max(0, parens - 1);
        else if (c == ';' && parens == 0) headStart = i + 1;
        else if (c == '}' && parens == 0) {
            if (!classes.empty()) classes.pop_back();
            headStart = i + 1;
        } else if (c == '{' && parens == 0) {
            const std::string head = text.substr(headStart, i - headStart);
            std::smatch m;
            const bool namespaceBlock = std::regex_search(head, std::regex(R"(\bnamespace\b)"));
            const bool hasCall = !namespaceBlock && std::regex_search(head, m, callHead)
                && !std::regex_search(head, std::regex(R"(\b(?:class|struct|enum|union)\b[^(]*$)"));
            if (!hasCall) {
                std::smatch cm;
                classes.push_back(std::regex_search(head, cm, classHead) ? cm[1].str() : std::string());
                headStart = i + 1;
                continue;
            }
            // The body: up to the matching brace.
            int depth = 0;
            size_t j = i;
            for (; j < text.size(); ++j) {
                if (text[j] == '{') ++depth;
                else if (text[j] == '}' && --depth == 0) break;
            }
            std::string cls = m[1].matched ? m[1].str() : std::string();
            if (cls.empty())
                for (auto it = classes.rbegin(); it != classes.rend(); ++it)
                    if (!it->empty()) {
                        cls = *it;
                        break;
                    }
            found.push_back({cls, m[2].str(), text.substr(i, j - i + 1), {}});
            i = j;
            headStart = j + 1;
        }
    }
    return found;
}

// The names of the functions that return a coroutine task, declared or defined in `text`, of
// those declared to return something else (a name that is both says nothing of its own), and of
// those that return a gate's ticket.
void collectFunctions(const std::string& text, std::set<std::string>& coroutines, std::set<std::string>& plain,
                      std::set<std::string>& gates)
{
    static const std::regex declaration(
        R"((?:^|\n)[ \t]*(?:(?:static|virtual|inline|constexpr|explicit|friend|Q_INVOKABLE|\[\[nodiscard\]\])\s+)*)"
        R"(([A-Za-z_][\w:]*(?:\s*<[^;{}()]*>)?(?:\s*[\*&])*)\s+[\*&]?(?:\w+::)?(\w+)\s*\()");
    for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it) {
        const std::string type = (*it)[1];
        if (type == "return" || type == "co_return" || type == "else" || type == "new") continue;
        // A function that hands out a gate's ticket asks the gate for its caller (`CodeSender::click`).
        if (type.find("Ticket") != std::string::npos) gates.insert((*it)[2]);
        (type.find("Task") != std::string::npos ? coroutines : plain).insert((*it)[2]);
    }
}

// The last name of a type as written (`tavrel::qml::ListPageController` gives
// `ListPageController`, `di::Notifier<UserDisplayData>` gives `Notifier`).
std::string lastName(std::string type)
{
    if (const auto angle = type.find('<'); angle != std::string::npos) type.erase(angle);
    while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back()))) type.pop_back();
    if (const auto colons = type.rfind("::"); colons != std::string::npos) type.erase(0, colons + 2);
    return type;
}

// What a source tells of its types: each class's bases, the coroutines declared in each class
// body, and the class of the object each provider gives (`NotifierProvider<UserInfoNotifier>`,
// `Provider<std::shared_ptr<OrderDatasource>>`).
void collectTypes(const std::string& text, std::multimap<std::string, std::string>& derived,
                  std::set<std::pair<std::string, std::string>>& classCoroutines,
                  std::map<std::string, std::string>& providerClass)
{
    // Each regex reads only the short head it is handed: over whole files they cost seconds.
    static const std::regex classHead(R"(^(?:class|struct)\s+(?:\w+\s+)?(\w+)\s*(?:final\s*)?(:[^;{]*)?\{$)");
    static const std::regex base(R"((?:^|,)\s*(?:(?:public|protected|private|virtual)\s+)*([\w:]+))");
    static const std::regex task(
        R"((?:^|\n)[ \t]*(?:(?:static|virtual|inline|Q_INVOKABLE)\s+)*QCoro::Task\b[^;{}()]*?\s(\w+)\s*\()");
    const auto word = [&](size_t at, size_t length) {
        const auto edge = [&](size_t i) { return std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'; };
        return (at == 0 || !edge(at - 1)) && at + length < text.size() && !edge(at + length);
    };
    for (const std::string keyword : {"class", "struct"}) {
        for (size_t at = text.find(keyword); at != std::string::npos; at = text.find(keyword, at + 1)) {
            if (!word(at, keyword.size())) continue;
            const size_t open = text.find_first_of(";{()", at);
            if (open == std::string::npos || text[open] != '{') continue;
            const std::string head = text.substr(at, open - at + 1);
            std::smatch m;
            if (!std::regex_match(head, m, classHead)) continue;
            const std::string cls = m[1];
            if (m[2].matched) {
                // The bases, with their template arguments left out (they hold commas of their own).
                std::string bases = m[2].str().substr(1);
                for (size_t lt; (lt = bases.rfind('<')) != std::string::npos;) {
                    const size_t gt = bases.find('>', lt);
                    bases.erase(lt, gt == std::string::npos ? std::string::npos : gt - lt + 1);
                }
                for (std::sregex_iterator b(bases.begin(), bases.end(), base), e; b != e; ++b)
                    derived.insert({lastName((*b)[1]), cls});
            }
            // The class body: up to the matching brace.
            int depth = 0;
            size_t close = open;
            for (; close < text.size(); ++close) {
                if (text[close] == '{') ++depth;
                else if (text[close] == '}' && --depth == 0) break;
            }
            const std::string body = text.substr(open, close - open);
            if (body.find("Task") == std::string::npos) continue;
            for (std::sregex_iterator t(body.begin(), body.end(), task), e; t != e; ++t)
                classCoroutines.insert({cls, (*t)[1]});
        }
    }
    static const std::regex provider(R"(^Provider\s*<\s*(?:std::shared_ptr\s*<\s*)?([\w:]+)\s*>[\s>]*(\w+)\s*[;(={])");
    for (size_t at = text.find("Provider"); at != std::string::npos; at = text.find("Provider", at + 1)) {
        const size_t end = text.find_first_of(";({=", at);
        if (end == std::string::npos) break;
        const std::string head = text.substr(at, end - at + 1);
        std::smatch m;
        if (std::regex_search(head, m, provider)) providerClass[m[2]] = lastName(m[1]);
    }
}

struct EntryPoint {
    std::string cls;
    std::string name;
    fs::path header;
    int line;
};

// The `Q_INVOKABLE`s a header declares, each with its class; a const one only reads. A default
// argument may be braced (`= {}`).
std::vector<EntryPoint> entryPointsOf(const fs::path& file, const std::string& text)
{
    std::vector<EntryPoint> found;
    static const std::regex invokable(R"(Q_INVOKABLE\s+([^;{]*?)\b(\w+)\s*\(((?:[^;{}]|\{\})*?)\)\s*(const\b)?)");
    static const std::regex classHead(R"(\b(?:class|struct)\s+(?:\w+\s+)?(\w+)\s*(?:final\s*)?:)");
    for (std::sregex_iterator it(text.begin(), text.end(), invokable), end; it != end; ++it) {
        if ((*it)[4].matched) continue;
        const std::string before = text.substr(0, size_t(it->position(0)));
        std::string cls;
        for (std::sregex_iterator c(before.begin(), before.end(), classHead), e; c != e; ++c) cls = (*c)[1];
        found.push_back({cls, (*it)[2], file, lineOf(text, size_t(it->position(0)))});
    }
    return found;
}

struct Sources {
    std::set<std::string> coroutines;
    std::set<std::string> plain; // names of functions that return no task
    std::set<std::string> gates; // names of functions that return a gate's ticket
    // Whether a call of `name` on another object starts a coroutine of ours: only a name that
    // no function of ours returning something else, and no library type's member, shares.
    bool startsCoroutine(const std::string& name) const
    {
        static const std::set<std::string> library = {
            "read",    "clear",  "reset",  "show",    "hide",   "close",  "exchange", "call",  "disconnect",
            "copy",    "load",   "run",    "start",   "stop",   "open",   "send",     "later", "wait",
            "write",   "remove", "take",   "value",   "insert", "append", "find",     "emit",  "connect",
            "abort",   "cancel", "finish", "exec",    "get",    "post",   "put",      "erase", "swap",
            "release", "set",    "update", "refresh", "retry",  "setMode"};
        return coroutines.contains(name) && !plain.contains(name) && !library.contains(name);
    }
    // Definitions by class and by file: a call resolves in the caller's class, then its file.
    std::multimap<std::pair<std::string, std::string>, const Definition*> byClass;
    std::map<fs::path, std::vector<Definition>> byFile;
    // Each class's derived classes, the coroutines by class, and the class each provider gives.
    std::multimap<std::string, std::string> derived;
    std::set<std::pair<std::string, std::string>> classCoroutines;
    std::map<std::string, std::string> providerClass;

    // `cls` and every class derived from it, at any depth: where a call of `cls`'s own function
    // may land.
    std::vector<std::string> withOverriders(const std::string& cls) const
    {
        std::vector<std::string> out{cls};
        std::set<std::string> seen{cls};
        for (size_t i = 0; i < out.size(); ++i) {
            const auto [from, to] = derived.equal_range(out[i]);
            for (auto d = from; d != to; ++d)
                if (seen.insert(d->second).second) out.push_back(d->second);
        }
        return out;
    }
};

// An ActionGate asked: a click's `enter`, a `hold` for what no click starts, the helper that
// holds a ticket through a task, or a function of ours that hands out a ticket.
bool asksGate(const Sources& sources, const std::string& body)
{
    static const std::regex gate(R"((?:\.|->)\s*(?:enter\s*\(\s*\w|hold\s*\(\s*\))|\bholdDuring\s*\()");
    if (std::regex_search(body, gate)) return true;
    static const std::regex call(R"((?:\.|->)\s*(\w+)\s*\()");
    for (std::sregex_iterator it(body.begin(), body.end(), call), end; it != end; ++it)
        if (sources.gates.contains((*it)[1])) return true;
    return false;
}

// Coroutines that do local work only, so that an entry point starting them sends nothing and runs
// nothing long: the clipboard (with its toast), a stored preference, a toast's own time.
const std::set<std::string> kLocalWork = {
    "copyTask", // the clipboard and its toast
    "copyWhole", // the clipboard
    "copyWithToast", // the clipboard and its toast
    "changeThemeMode", // a stored preference
    "saveAutoMode", // a stored preference
    "later", // the toast test page's own delay
};
// Functions that await local work only (by class and name), for the same reason.
const std::set<std::pair<std::string, std::string>> kLocalFunctions = {
    {"ConnectionDetailController", "copy"}, // the clipboard
    {"DesktopCloseBehaviorController", "refresh"}, // whether the system has a tray
};

// Entry points that still wait for their gate, each with why it is not moved here: the tree run
// names them and passes, and fails once one is gated or gone (the list only shrinks).
const std::map<std::string, std::string> kAwaitingGate = {};

// The first coroutine that `body` starts on an object a provider gave: `notifier(p)->name(`,
// `read(p)->name(`, or a name bound to either first. Empty when it starts none.
std::string providedCoroutine(const Sources& sources, const std::string& body)
{
    static const std::regex direct(R"(\b(?:notifier|read)\s*\(\s*(\w+)\s*\)\s*->\s*(\w+)\s*\()");
    static const std::regex bound(R"(\b(\w+)\s*=\s*[^;]*?\b(?:notifier|read)\s*\(\s*(\w+)\s*\)\s*;)");
    if (body.find("notifier") == std::string::npos && body.find("read") == std::string::npos) return {};
    const auto starts = [&](const std::string& provider, const std::string& name) {
        const auto cls = sources.providerClass.find(provider);
        return cls != sources.providerClass.end() && sources.classCoroutines.contains({cls->second, name})
            && !kLocalWork.contains(name);
    };
    for (std::sregex_iterator it(body.begin(), body.end(), direct), end; it != end; ++it)
        if (starts((*it)[1], (*it)[2])) return (*it)[2];
    for (std::sregex_iterator it(body.begin(), body.end(), bound), end; it != end; ++it) {
        const std::regex use("\\b" + (*it)[1].str() + R"(\s*->\s*(\w+)\s*\()");
        const std::string after = body.substr(size_t(it->position(0) + it->length(0)));
        for (std::sregex_iterator u(after.begin(), after.end(), use), e; u != e; ++u)
            if (starts((*it)[2], (*u)[1])) return (*u)[1];
    }
    return {};
}

struct Reach {
    bool requests = false;
    bool gated = false;
    std::string through; // what starts it: `co_await` in a function, or the coroutine called
};

// What `def` reaches through the functions of its class and its file, `depth` calls deep.
void walk(const Sources& sources, const fs::path& file, const Definition& def, int depth,
          std::set<const Definition*>& seen, Reach& reach)
{
    if (!seen.insert(&def).second || kLocalFunctions.contains({def.cls, def.name})) return;
    if (asksGate(sources, def.body)) reach.gated = true;
    if (def.body.find("co_await") != std::string::npos && !reach.requests) {
        reach.requests = true;
        reach.through = "`co_await` in `" + def.name + "`";
    }
    if (const std::string provided = providedCoroutine(sources, def.body); !provided.empty() && !reach.requests) {
        reach.requests = true;
        reach.through = "the coroutine `" + provided + "` of a provided object";
    }
    static const std::regex call(R"((->|\.|::)?\s*\b(\w+)\s*\()");
    static const std::set<std::string> keywords = {"if",        "for",      "while",  "switch", "return",
                                                   "co_return", "co_await", "sizeof", "catch",  "decltype"};
    for (std::sregex_iterator it(def.body.begin(), def.body.end(), call), end; it != end; ++it) {
        const std::string name = (*it)[2];
        if (keywords.contains(name) || kLocalWork.contains(name)) continue;
        const bool onOther = (*it)[1].matched && (*it)[1].str() != "::";
        if (sources.startsCoroutine(name) && !reach.requests) {
            reach.requests = true;
            reach.through = "the coroutine `" + name + "`";
        }
        if (onOther || depth == 0) continue;
        // The class's own function, or any override of it in a class derived from it.
        bool resolved = false;
        for (const std::string& cls : sources.withOverriders(def.cls)) {
            const auto [from, to] = sources.byClass.equal_range({cls, name});
            for (auto d = from; d != to; ++d) {
                walk(sources, d->second->file, *d->second, depth - 1, seen, reach);
                resolved = true;
            }
        }
        if (resolved) continue;
        if (const auto f = sources.byFile.find(file); f != sources.byFile.end())
            for (const Definition& d : f->second)
                if (d.cls.empty() && d.name == name) walk(sources, file, d, depth - 1, seen, reach);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        std::cerr << "usage: entry_gate_check <source root> [<probe> <count>]\n";
        return 2;
    }
    const fs::path root = argv[1];
    const bool probe = argc == 4;
    Sources sources;
    for (const char* folder : {"app", "engine", "base"}) {
        if (!fs::is_directory(root / folder)) {
            std::cerr << "entry_gate_check: no folder " << (root / folder) << '\n';
            return 2;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            // The engine's C bindings share names with its coroutines, and no page reaches them.
            if (entry.path().parent_path().filename() == "bindings") continue;
            const std::string text = withoutComments(readAll(entry.path()));
            collectFunctions(text, sources.coroutines, sources.plain, sources.gates);
            collectTypes(withoutStrings(text), sources.derived, sources.classCoroutines, sources.providerClass);
        }
    }
    // The files read for entry points: a header and its source, or the probe alone.
    std::vector<fs::path> files;
    if (probe) {
        files.push_back(argv[2]);
    } else {
        for (const auto& entry : fs::recursive_directory_iterator(root / "app"))
            if (entry.is_regular_file() && (entry.path().extension() == ".h" || entry.path().extension() == ".cpp"))
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
    }
    std::vector<EntryPoint> entries;
    for (const fs::path& file : files) {
        const std::string text = withoutStrings(withoutComments(readAll(file)));
        if (probe) {
            collectFunctions(text, sources.coroutines, sources.plain, sources.gates);
            collectTypes(text, sources.derived, sources.classCoroutines, sources.providerClass);
        }
        if (file.extension() != ".cpp" || probe)
            for (EntryPoint& e : entryPointsOf(file, text)) entries.push_back(std::move(e));
        sources.byFile[file] = definitionsOf(text);
        for (Definition& d : sources.byFile[file]) d.file = file;
    }
    for (const auto& [file, defs] : sources.byFile)
        for (const Definition& d : defs)
            if (!d.cls.empty()) sources.byClass.insert({{d.cls, d.name}, &d});

    int found = 0;
    std::set<std::string> awaited;
    for (const EntryPoint& e : entries) {
        // The definition beside the header (or in the header itself), else anywhere in the class.
        fs::path source = e.header;
        if (!probe) source.replace_extension(".cpp");
        const Definition* def = nullptr;
        for (const fs::path& where : {source, e.header})
            if (const auto f = sources.byFile.find(where); f != sources.byFile.end())
                for (const Definition& d : f->second)
                    if (d.cls == e.cls && d.name == e.name) def = &d;
        if (!def)
            if (const auto it = sources.byClass.find({e.cls, e.name}); it != sources.byClass.end()) def = it->second;
        if (!def) continue;
        Reach reach;
        std::set<const Definition*> seen;
        walk(sources, sources.byFile.contains(source) ? source : e.header, *def, 3, seen, reach);
        const std::string qualified = e.cls + "::" + e.name;
        if (!probe)
            if (const auto waiting = kAwaitingGate.find(qualified); waiting != kAwaitingGate.end()) {
                awaited.insert(qualified);
                if (!reach.requests || reach.gated) {
                    std::cerr << "`" << qualified << "` is gated now: take it off the awaiting list\n";
                    ++found;
                } else {
                    std::cout << "awaiting its gate: `" << qualified << "` (" << waiting->second << ")\n";
                }
                continue;
            }
        if (!reach.requests || reach.gated) continue;
        const std::string shown = probe ? e.header.string() : fs::relative(e.header, root).generic_string();
        std::cerr << shown << ':' << e.line << ": `" << e.cls << "::" << e.name
                  << "` starts a request or a long operation (" << reach.through << ") that no ActionGate holds\n";
        ++found;
    }
    if (!probe) {
        for (const auto& [name, why] : kAwaitingGate)
            if (!awaited.contains(name)) {
                std::cerr << "`" << name << "` on the awaiting list is no entry point any more\n";
                ++found;
            }
        return found == 0 ? 0 : 1;
    }
    const int expected = std::stoi(argv[3]);
    std::cout << found << " of " << expected << " ungated entry points found in the probe\n";
    return found == expected ? 0 : 1;
}
