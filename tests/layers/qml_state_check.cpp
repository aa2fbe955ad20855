// Fails on any page that compares a controller's state property with a text, naming the file
// and the line.
//
// The controllers' `view`, `status`, `channelView`, `deviceView` and `publicIpState` are enums
// (`ListPageView.List`, `ToolPageController.Ready`, ...). QML compares an enum with a text
// without a word of warning, and the comparison is then always false: the page never shows
// that state. This check is what stops such a line.
//
// Usage: qml_state_check <source root>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: qml_state_check <source root>\n";
        return 2;
    }
    const fs::path root = fs::path(argv[1]) / "app";
    const std::regex compared(R"(\.(view|status|channelView|deviceView|publicIpState)\s*[!=]==?\s*["'])");
    int found = 0;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".qml") continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (!std::regex_search(line, compared)) continue;
            std::cerr << fs::relative(entry.path(), argv[1]).string() << ':' << number
                      << ": a state property compared with a text (compare with its enum value): " << line << '\n';
            ++found;
        }
    }
    if (files == 0) {
        std::cerr << "no QML file under " << root << '\n';
        return 2;
    }
    return found == 0 ? 0 : 1;
}
