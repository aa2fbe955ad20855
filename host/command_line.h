#pragma once

#include <QStringList>
#include <string>
#include <string_view>

namespace tavrel::host {

/// UTF-16 to UTF-8; an unpaired surrogate (text that is not valid UTF-16) gives "".
std::string wideToUtf8(std::u16string_view text);
/// UTF-8 bytes as given; invalid UTF-8 gives "".
std::string validUtf8OrEmpty(std::string_view bytes);
/// The process's arguments without the program name, each as UTF-8 ("" for an invalid one).
QStringList collectCommandLineArguments(int argc, char** argv);

} // namespace tavrel::host
