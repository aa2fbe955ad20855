#pragma once

#include "http_host.h"

// The API paths of the stand-in service. Each routes_*.cpp file adds its paths to the
// table with one `RouteTable::Add` object; CMake picks such files up by name.

#include <nlohmann/json.hpp>

#include <QtGlobal>

#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::backend {

using json = nlohmann::ordered_json;

/// State the paths share: issued tokens and whatever sample data a path keeps. All of it is
/// written to the state folder after each request that changed it, and read back at start.
struct Store {
    struct Token {
        qint64 userId = 0;
        std::string deviceKey; ///< the X-App-Device-Id it was issued for; empty when none
    };
    std::map<std::string, Token> tokens; ///< token → its user and device
    json data = json::object(); ///< free for routes, one key per feature

    /// Issues `token` (a new random one when empty) for `userId` on `deviceKey`; returns it.
    std::string issueToken(qint64 userId, std::string token = {}, std::string deviceKey = {});
    std::optional<qint64> userFor(const std::string& token) const;
    void revoke(const std::string& token) { tokens.erase(token); }
    /// Revokes the tokens of `userId` for which `which` holds; returns how many.
    size_t revokeWhere(qint64 userId, const std::function<bool(const std::string&, const Token&)>& which);

    /// The whole store as one JSON object, and back. `fromJson` refuses content of the wrong
    /// shape with a message and leaves the store as it was.
    json toJson() const;
    bool fromJson(const json& saved, std::string& error);
};

/// Grants `userId` membership of `group` (50, 100, 200) for `seconds` more: from the end of a
/// grant of that group still running, else from `now`. What the service's own events give (a
/// free-membership claim, a paid order); the user record lists it. Returns the new end.
qint64 grantMembership(Store& store, qint64 userId, int group, qint64 seconds, qint64 now);

struct ApiRequest {
    std::string method; ///< "GET", "POST", …
    std::string path; ///< without query
    std::map<std::string, std::string> params; ///< values of {name} segments of the route path
    json query = json::object(); ///< query items in the order sent, decoded texts
    json body; ///< the JSON body; null when empty; text when not JSON
    std::optional<qint64> userId; ///< the signed-in user, when the token is known
    Store& store;
    std::string deviceId = {}; ///< the X-App-Device-Id header, empty when absent
    std::string token = {}; ///< the bearer token as sent, empty when absent
    std::string pagesBaseUrl = {}; ///< the page host, "https://<address>:<port>"
};

/// A refusal: the envelope's errCode and msg, and the HTTP status to send them with.
struct ApiError {
    int errCode = -1;
    std::string msg;
    int httpStatus = 200;
};

/// The envelope's data (null for none) or a refusal.
using ApiResult = std::expected<json, ApiError>;

enum class Access {
    Open, ///< no app key needed; a signature, when sent, must still be right (the ping probes)
    Signed, ///< app key and signature required
    User, ///< signed, and a valid bearer token; otherwise errCode 3
};

struct Route {
    std::string method; ///< "GET", "POST", …, or "*" for any
    std::string path; ///< exact, or with {name} segments, e.g. "/api/order/{id}"
    Access access = Access::Signed;
    std::function<ApiResult(const ApiRequest&)> handler;
};

class RouteTable {
public:
    static const std::vector<Route>& all() { return routes(); }

    /// Registers routes at start-up: `static const RouteTable::Add paths{{…}};`
    struct Add {
        Add(std::initializer_list<Route> list) { routes().insert(routes().end(), list); }
    };

    enum class Match { Found, NoPath, WrongMethod };
    /// Finds the route for a method and path, filling `params`.
    static Match find(const std::string& method, const std::string& path, const Route*& route,
                      std::map<std::string, std::string>& params);

private:
    static std::vector<Route>& routes();
};

/// A control path a routes file adds for its own sample data: `POST /control/<path>` with a
/// JSON object body. The handler answers extra fields for the reply, or throws
/// std::invalid_argument for a bad body (400 with its text).
struct ControlRoute {
    std::string path; ///< e.g. "/control/support/update"
    std::function<json(const json& body, Store& store)> handler;
};

class ControlTable {
public:
    static const std::vector<ControlRoute>& all() { return routes(); }
    struct Add {
        Add(std::initializer_list<ControlRoute> list) { routes().insert(routes().end(), list); }
    };

private:
    static std::vector<ControlRoute>& routes()
    {
        static std::vector<ControlRoute> table;
        return table;
    }
};

/// What a page of the page host gets: the request, its query items and a form body's fields
/// together as one object of texts, and the store.
struct PageRequest {
    const HttpRequest& http;
    json query;
    Store& store;
};

/// A page of the page host that a routes file serves itself (`/pages/<name>`, any method),
/// before the generic pages.
struct PageRoute {
    QString name; ///< e.g. "campaign" for /pages/campaign
    std::function<HttpReply(const PageRequest&)> handler;
};

class PageTable {
public:
    static const std::vector<PageRoute>& all() { return routes(); }
    struct Add {
        Add(std::initializer_list<PageRoute> list) { routes().insert(routes().end(), list); }
    };

private:
    static std::vector<PageRoute>& routes()
    {
        static std::vector<PageRoute> table;
        return table;
    }
};

/// What a route of the tools host gets: the request, whether it came over TLS, and the base
/// address of the listener it came to (so a redirect can stay on it or cross to the other one).
struct ToolRequest {
    const HttpRequest& http;
    bool secure; ///< arrived on the HTTPS listener
    QString baseUrl; ///< e.g. "https://127.0.0.1:40030"
    QString otherBaseUrl; ///< the other listener (the plain one for an HTTPS request, and the reverse)
};

/// A path of the tools host: the stand-in for the public services the network tools reach.
/// It answers raw bodies (no API envelope) on both the HTTPS and the plain-HTTP listener.
struct ToolRoute {
    QString path; ///< e.g. "/dns-query"
    bool prefix = false; ///< also answers every path below `path` + "/"
    /// The tool endpoint settings this route serves: setting name → scheme ("https" or "http").
    /// The port file lists each as `<scheme base><path>` under "toolEndpoints", which is what
    /// a client's settings file takes as is. The scheme "refused" lists a plain address on the
    /// tools host's address where nothing listens (a connection target that refuses).
    std::vector<std::pair<QString, QString>> endpoints;
    std::function<HttpReply(const ToolRequest&)> handler;
};

/// The key the stand-in's WHOIS API takes (written to the port file as "whoisApiKey").
QString standinWhoisApiKey();

class ToolTable {
public:
    static const std::vector<ToolRoute>& all() { return routes(); }
    struct Add {
        Add(std::initializer_list<ToolRoute> list) { routes().insert(routes().end(), list); }
    };

private:
    static std::vector<ToolRoute>& routes()
    {
        static std::vector<ToolRoute> table;
        return table;
    }
};

} // namespace tavrel::backend
