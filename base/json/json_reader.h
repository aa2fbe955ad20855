#pragma once

#include <QString>
#include <QStringList>
#include <expected>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavrel::json {

/// Every JSON value in the client: keeps member order, tells integers from reals.
using Json = nlohmann::ordered_json;

/// A value had the wrong shape; `what()` names the path, e.g. "data.nodes[2].port: expected integer, got string".
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Text whose arrays and objects nest deeper than `kMaxDepth`.
class JsonTooDeep : public JsonError {
public:
    using JsonError::JsonError;
};

/// The one way records read JSON: a missing or null member gives the default, a member of
/// the wrong type fails the whole value.
class Reader {
public:
    /// `value` must be an object.
    explicit Reader(const Json& value, std::string path = {});

    template <class T>
    T get(std::string_view key, T fallback = T{}) const
    {
        const Json* v = find(key);
        if (!v) return fallback;
        return convert<T>(*v, child(key));
    }
    /// Absent when missing or null.
    template <class T>
    std::optional<T> optional(std::string_view key) const
    {
        const Json* v = find(key);
        if (!v) return std::nullopt;
        return convert<T>(*v, child(key));
    }
    /// A nested record; fails when present and not an object.
    template <class T>
    std::optional<T> record(std::string_view key, T (*fromJson)(const Reader&)) const
    {
        const Json* v = find(key);
        if (!v) return std::nullopt;
        return fromJson(Reader(*v, child(key)));
    }
    /// A list of records; a missing or null list is empty.
    template <class T>
    std::vector<T> records(std::string_view key, T (*fromJson)(const Reader&)) const
    {
        std::vector<T> out;
        const Json* v = find(key);
        if (!v) return out;
        if (!v->is_array()) throw JsonError(child(key) + ": expected list, got " + v->type_name());
        for (std::size_t i = 0; i < v->size(); ++i)
            out.push_back(fromJson(Reader((*v)[i], child(key) + "[" + std::to_string(i) + "]")));
        return out;
    }
    bool has(std::string_view key) const { return find(key) != nullptr; }
    const Json& raw() const { return *m_value; }
    const std::string& path() const { return m_path; }

private:
    const Json* find(std::string_view key) const;
    std::string child(std::string_view key) const;
    template <class T>
    static T convert(const Json& v, const std::string& path);

    const Json* m_value;
    std::string m_path;
};

template <>
QString Reader::convert<QString>(const Json& v, const std::string& path);
template <>
std::string Reader::convert<std::string>(const Json& v, const std::string& path);
template <>
bool Reader::convert<bool>(const Json& v, const std::string& path);
template <>
int Reader::convert<int>(const Json& v, const std::string& path);
template <>
qint64 Reader::convert<qint64>(const Json& v, const std::string& path);
template <>
double Reader::convert<double>(const Json& v, const std::string& path);
template <>
QStringList Reader::convert<QStringList>(const Json& v, const std::string& path);
template <>
Json Reader::convert<Json>(const Json& v, const std::string& path);

/// Deeper nesting is refused. Nothing the client reads comes near it, and copying, printing
/// or comparing a value recurses once per level: a hostile answer of thousands of levels would
/// overflow the stack.
inline constexpr int kMaxDepth = 256;

/// Parses JSON text: the one way external text (answers, files, messages) becomes a value.
/// Bad text throws a JsonError, arrays and objects nested deeper than `kMaxDepth` a
/// JsonTooDeep; the text says what was wrong.
Json parseText(std::string_view text);
/// The same without throwing: nothing when `parseText` would throw.
std::optional<Json> tryParseText(std::string_view text);

/// Parses text and reads a record from it; the error text says what was wrong.
template <class T>
std::expected<T, std::string> parse(std::string_view text, T (*fromJson)(const Reader&))
{
    try {
        return fromJson(Reader(parseText(text)));
    } catch (const std::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

/// UTF-8 text of a QString, for building JSON.
inline std::string utf8(const QString& s)
{
    return s.toStdString();
}

} // namespace tavrel::json
