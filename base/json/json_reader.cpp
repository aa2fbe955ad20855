#include "json_reader.h"

namespace tavrel::json {

namespace {
[[noreturn]] void wrong(const std::string& path, const char* expected, const Json& v)
{
    throw JsonError((path.empty() ? std::string("value") : path) + ": expected " + expected + ", got " + v.type_name());
}

// The depth is measured on the text before parsing: the parser itself does not recurse, but
// everything done with its value afterwards does.
bool withinDepth(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}
} // namespace

Json parseText(std::string_view text)
{
    if (!withinDepth(text)) throw JsonTooDeep("JSON nested deeper than " + std::to_string(kMaxDepth) + " levels");
    try {
        return Json::parse(text);
    } catch (const Json::exception& e) {
        throw JsonError(e.what());
    }
}

std::optional<Json> tryParseText(std::string_view text)
{
    if (!withinDepth(text)) return std::nullopt;
    Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

Reader::Reader(const Json& value, std::string path) : m_value(&value), m_path(std::move(path))
{
    if (!value.is_object()) wrong(m_path, "object", value);
}

const Json* Reader::find(std::string_view key) const
{
    auto it = m_value->find(key);
    if (it == m_value->end() || it->is_null()) return nullptr;
    return &*it;
}

std::string Reader::child(std::string_view key) const
{
    return m_path.empty() ? std::string(key) : m_path + "." + std::string(key);
}

template <>
QString Reader::convert<QString>(const Json& v, const std::string& path)
{
    if (!v.is_string()) wrong(path, "string", v);
    return QString::fromStdString(v.get<std::string>());
}

template <>
std::string Reader::convert<std::string>(const Json& v, const std::string& path)
{
    if (!v.is_string()) wrong(path, "string", v);
    return v.get<std::string>();
}

template <>
bool Reader::convert<bool>(const Json& v, const std::string& path)
{
    if (!v.is_boolean()) wrong(path, "boolean", v);
    return v.get<bool>();
}

template <>
qint64 Reader::convert<qint64>(const Json& v, const std::string& path)
{
    if (!v.is_number_integer()) wrong(path, "integer", v);
    // Above the signed range the text is kept unsigned; converting it would wrap
    // (18446744073709551615 would read as -1).
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
        throw JsonError(path + ": integer out of range");
    return v.get<qint64>();
}

template <>
int Reader::convert<int>(const Json& v, const std::string& path)
{
    const qint64 n = convert<qint64>(v, path);
    if (n < INT32_MIN || n > INT32_MAX) throw JsonError(path + ": integer out of range");
    return int(n);
}

template <>
double Reader::convert<double>(const Json& v, const std::string& path)
{
    if (!v.is_number()) wrong(path, "number", v);
    return v.get<double>();
}

template <>
QStringList Reader::convert<QStringList>(const Json& v, const std::string& path)
{
    if (!v.is_array()) wrong(path, "list", v);
    QStringList out;
    for (std::size_t i = 0; i < v.size(); ++i) out << convert<QString>(v[i], path + "[" + std::to_string(i) + "]");
    return out;
}

template <>
Json Reader::convert<Json>(const Json& v, const std::string&)
{
    return v;
}

} // namespace tavrel::json
