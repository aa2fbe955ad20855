#pragma once

// What the source checks share: reading a file, its text with the comments blanked, and the run
// itself (which files, how findings are printed, when the check passes).

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qml_source {

inline std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text with its comments blanked (kept as spaces and line breaks, so positions hold) and
// strings left as they are.
inline std::string withoutComments(const std::string& text)
{
    std::string out = text;
    char quote = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (quote) {
            if (c == '\\') ++i;
            else if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'' || c == '`') {
            quote = c;
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            while (i < out.size() && out[i] != '\n') out[i++] = ' ';
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            for (; i < out.size() && !(out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/'); ++i)
                if (out[i] != '\n') out[i] = ' ';
            if (i + 1 < out.size()) out[i] = out[i + 1] = ' ';
            ++i;
        }
    }
    return out;
}

// A check's command line is `<source root> [<probe> <count>]`. Without a probe it reads the files
// under the root's folders that it takes, and passes when it finds nothing; with one it reads the
// probe alone, and passes when it finds exactly <count> (so the check is seen to find what it is for).
struct CheckRun {
    std::filesystem::path root;
    std::vector<std::filesystem::path> files;
    std::optional<int> expected; // the probe's count

    std::string shown(const std::filesystem::path& file) const
    {
        return expected ? file.string() : std::filesystem::relative(file, root).generic_string();
    }

    // Prints `file:line: what` for each finding.
    void print(const std::filesystem::path& file, int line, const std::string& what) const
    {
        std::cerr << shown(file) << ':' << line << ": " << what << '\n';
    }

    // The exit code for `found` findings; a probe's run says how many of how many were `counted`.
    int verdict(int found, const char* counted) const
    {
        if (!expected) return found == 0 ? 0 : 1;
        std::cout << found << " of " << *expected << ' ' << counted << " found in the probe\n";
        return found == *expected ? 0 : 1;
    }
};

// The run the command line asks for, or nothing (having said why) when it is malformed or there
// is no file to read. `take(path)` picks the files under each of `folders`.
template <class Take>
std::optional<CheckRun> checkRun(int argc, char** argv, const char* name, std::initializer_list<const char*> folders,
                                 Take take)
{
    if (argc != 2 && argc != 4) {
        std::cerr << "usage: " << name << " <source root> [<probe> <count>]\n";
        return std::nullopt;
    }
    CheckRun run{argv[1], {}, std::nullopt};
    if (argc == 4) {
        run.files.push_back(argv[2]);
        run.expected = std::stoi(argv[3]);
    } else {
        for (const char* folder : folders) {
            if (!std::filesystem::is_directory(run.root / folder)) {
                std::cerr << name << ": no folder " << (run.root / folder) << '\n';
                return std::nullopt;
            }
            for (const auto& entry : std::filesystem::recursive_directory_iterator(run.root / folder))
                if (entry.is_regular_file() && take(entry.path())) run.files.push_back(entry.path());
        }
    }
    if (run.files.empty()) {
        std::cerr << name << ": no file to read under " << run.root << '\n';
        return std::nullopt;
    }
    return run;
}

// The (line, what) pairs the shared run prints.
template <class Findings, class What>
std::vector<std::pair<int, std::string>> printed(const Findings& findings, What what)
{
    std::vector<std::pair<int, std::string>> out;
    for (const auto& f : findings) out.emplace_back(f.line, what(f));
    return out;
}

// The whole of a check whose findings come file by file: `find(file, text)` gives the (line,
// what) pairs of a file's text with its comments blanked.
template <class Take, class Find>
int runCheck(int argc, char** argv, const char* name, std::initializer_list<const char*> folders, Take take,
             const char* counted, Find find)
{
    const std::optional<CheckRun> run = checkRun(argc, argv, name, folders, take);
    if (!run) return 2;
    int found = 0;
    for (const std::filesystem::path& file : run->files)
        for (const auto& [line, what] : find(file, withoutComments(readAll(file)))) {
            run->print(file, line, what);
            ++found;
        }
    return run->verdict(found, counted);
}

} // namespace qml_source
