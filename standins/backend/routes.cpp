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

std::string Store::issueToken(qint64 userId, std::string token)
{
    if (token.empty()) token = randomHex(24).toStdString();
    tokens[token] = userId;
    return token;
}

std::optional<qint64> Store::userFor(const std::string& token) const
{
    const auto it = tokens.find(token);
    return it == tokens.end() ? std::nullopt : std::optional(it->second);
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
