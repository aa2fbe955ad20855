// The strict JSON reader on hostile text: parseText and tryParseText agree, a value read back
// from its own text is the same value, and the record reader answers every member with a value
// or a JsonError, never anything else.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "base/json/json_reader.h"

using tavrel::json::Json;
using tavrel::json::JsonError;
using tavrel::json::Reader;

namespace {

template <class T>
void readAs(const Reader& reader, std::string_view key)
{
    try {
        (void)reader.get<T>(key);
        (void)reader.optional<T>(key);
    } catch (const JsonError&) { }
}

// Every integer the reader hands out is the number written, or it refuses.
void checkInteger(const Reader& reader, std::string_view key, const Json& member)
{
    try {
        const qint64 n = reader.get<qint64>(key);
        if (member.is_number_unsigned() && member.get<std::uint64_t>() != std::uint64_t(n)) std::abort();
        if (member.is_number_unsigned() && n < 0) std::abort();
    } catch (const JsonError&) { }
}

void readMembers(const Json& value)
{
    if (!value.is_object()) return;
    const Reader reader(value);
    for (const auto& [key, member] : value.items()) {
        readAs<QString>(reader, key);
        readAs<std::string>(reader, key);
        readAs<bool>(reader, key);
        readAs<int>(reader, key);
        readAs<double>(reader, key);
        readAs<QStringList>(reader, key);
        readAs<Json>(reader, key);
        checkInteger(reader, key, member);
        if (member.is_object()) readMembers(member);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<Json> quiet = tavrel::json::tryParseText(text);
    Json value;
    try {
        value = tavrel::json::parseText(text);
    } catch (const JsonError&) {
        if (quiet) std::abort();
        return 0;
    }
    if (!quiet || *quiet != value) std::abort();

    const Json again = tavrel::json::parseText(value.dump());
    if (again != value) std::abort();
    readMembers(value);
    return 0;
}
