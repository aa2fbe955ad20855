// preferences.json as the store opens it: the file's bytes are either refused with an
// exception (the store then sets the file aside) or read into values that, written back the
// way the store writes them, read back equal and hold the same JSON values as the file.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include <nlohmann/json.hpp>

#include "base/json/json_reader.h"
#include "base/platform/preference_storage.h"

using tavrel::platform::parsePreferencesFile;
using tavrel::platform::preferencesFileText;

namespace {
// Member order aside: the store keeps its values sorted by key.
nlohmann::json unordered(const QByteArray& text)
{
    return nlohmann::json::parse(tavrel::json::parseText(text.toStdString()).dump());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::map<QString, QVariant> values;
    try {
        values = parsePreferencesFile(bytes);
    } catch (const std::exception&) {
        return 0;
    }
    const QByteArray written = preferencesFileText(values);
    if (parsePreferencesFile(written) != values) std::abort();
    if (unordered(written) != unordered(bytes)) std::abort();
    return 0;
}
