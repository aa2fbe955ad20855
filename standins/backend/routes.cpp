#include "route.h"

#include "crypto.h"

#include <QString>

namespace tavrel::backend {
namespace {

std::vector<std::string> segments(const std::string& path)
{
    std::vector<std::string> out;
    for (const QString& s : QString::fromStdString(path).split(u'/')) out.push_back(s.toStdString());
    return out;
}

bool matches(const std::string& pattern, const std::string& path, std::map<std::string, std::string>& params)
{
    const auto want = segments(pattern), got = segments(path);
    if (want.size() != got.size()) return false;
    std::map<std::string, std::string> found;
    for (size_t i = 0; i < want.size(); ++i) {
        const std::string& w = want[i];
        if (w.size() > 2 && w.front() == '{' && w.back() == '}' && !got[i].empty())
            found[w.substr(1, w.size() - 2)] = got[i];
        else if (w != got[i]) return false;
    }
    params = std::move(found);
    return true;
}

} // namespace

std::string Store::issueToken(qint64 userId, std::string token, std::string deviceKey)
{
    if (token.empty()) token = randomHex(24).toStdString();
    tokens[token] = Token{userId, std::move(deviceKey)};
    return token;
}

std::optional<qint64> Store::userFor(const std::string& token) const
{
    const auto it = tokens.find(token);
    return it == tokens.end() ? std::nullopt : std::optional(it->second.userId);
}

size_t Store::revokeWhere(qint64 userId, const std::function<bool(const std::string&, const Token&)>& which)
{
    return std::erase_if(
        tokens, [&](const auto& entry) { return entry.second.userId == userId && which(entry.first, entry.second); });
}

json Store::toJson() const
{
    json saved = json::object();
    for (const auto& [token, t] : tokens) saved[token] = json{{"userId", t.userId}, {"deviceKey", t.deviceKey}};
    return json{{"version", 1}, {"tokens", saved}, {"data", data}};
}

bool Store::fromJson(const json& saved, std::string& error)
{
    if (!saved.is_object() || saved.value("version", json()) != 1) {
        error = "not a store of version 1";
        return false;
    }
    if (!saved.contains("tokens") || !saved["tokens"].is_object() || !saved.contains("data")
        || !saved["data"].is_object()) {
        error = "\"tokens\" and \"data\" must be objects";
        return false;
    }
    std::map<std::string, Token> read;
    for (const auto& [token, t] : saved["tokens"].items()) {
        if (token.empty() || !t.is_object() || !t.contains("userId") || !t["userId"].is_number_integer()
            || !t.contains("deviceKey") || !t["deviceKey"].is_string()) {
            error = "a token entry is not {\"userId\": integer, \"deviceKey\": text}";
            return false;
        }
        read[token] = Token{t["userId"].get<qint64>(), t["deviceKey"].get<std::string>()};
    }
    tokens = std::move(read);
    data = saved["data"];
    return true;
}

std::vector<Route>& RouteTable::routes()
{
    static std::vector<Route> table;
    return table;
}

RouteTable::Match RouteTable::find(const std::string& method, const std::string& path, const Route*& route,
                                   std::map<std::string, std::string>& params)
{
    Match result = Match::NoPath;
    for (const Route& r : routes()) {
        if (!matches(r.path, path, params)) continue;
        if (r.method == "*" || r.method == method) {
            route = &r;
            return Match::Found;
        }
        result = Match::WrongMethod;
    }
    return result;
}

} // namespace tavrel::backend
