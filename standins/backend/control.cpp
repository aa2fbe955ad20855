// The control interface tests use to steer the stand-in: plain HTTP on loopback.
#include "backend.h"

#include <QRegularExpression>

namespace tavrel::backend {
namespace {

HttpReply done(json extra = json::object())
{
    json out{{"ok", true}};
    out.update(extra);
    return HttpReply::fromJson(200, out);
}

HttpReply refused(int status, const std::string& error)
{
    return HttpReply::fromJson(status, json{{"ok", false}, {"error", error}});
}

int intField(const json& body, const char* key, int fallback, int min, int max)
{
    if (!body.contains(key) || body[key].is_null()) return fallback;
    if (!body[key].is_number_integer()) throw std::invalid_argument(std::string(key) + " must be an integer");
    const auto v = body[key].get<long long>();
    if (v < min || v > max) throw std::invalid_argument(std::string(key) + " is out of range");
    return int(v);
}

std::string textField(const json& body, const char* key)
{
    if (!body.contains(key) || body[key].is_null()) return {};
    if (!body[key].is_string()) throw std::invalid_argument(std::string(key) + " must be a text");
    return body[key].get<std::string>();
}

} // namespace

HttpReply Backend::control(const HttpRequest& r)
{
    const json body = r.body.trimmed().isEmpty()
        ? json::object()
        : json::parse(r.body.constData(), r.body.constData() + r.body.size(), nullptr, false);
    if (body.is_discarded() || !body.is_object()) return refused(400, "the body must be a JSON object");
    if (r.path == u"/control/log") {
        if (r.method != "GET") return refused(405, "use GET");
        return HttpReply::fromJson(200, log_);
    }
    if (r.method != "POST") return refused(405, "use POST");

    try {
        static const QRegularExpression hostPath(QStringLiteral("^/control/host/(\\d{1,4})/(down|up)$"));
        if (const auto m = hostPath.match(r.path); m.hasMatch()) {
            const size_t index = m.captured(1).toUInt();
            if (index >= hosts_.size()) return refused(404, "no such API host");
            ApiHost& host = hosts_[index];
            const std::string mode = m.captured(2) == u"up" ? "up" : textField(body, "mode");
            if (mode == "up" || mode == "503") {
                if (!host.server->resume())
                    return refused(500, "cannot listen again: " + host.server->errorString().toStdString());
                host.mode = mode == "up" ? HostMode::Up : HostMode::Unavailable;
            } else if (mode.empty() || mode == "refuse") {
                host.server->stop();
                host.mode = HostMode::Refuse;
            } else {
                return refused(400, "mode must be \"refuse\" or \"503\"");
            }
            return done();
        }
        if (r.path == u"/control/fail-next") {
            FailRule rule;
            rule.path = textField(body, "path");
            if (rule.path.empty() || rule.path.front() != '/')
                return refused(400, "path must be an absolute path such as /api/ping");
            const std::string server = textField(body, "server");
            if (!server.empty() && server != "api" && server != "tools")
                return refused(400, "server must be \"api\" or \"tools\"");
            rule.tools = server == "tools";
            rule.host = intField(body, "host", -1, 0, int(hosts_.size()) - 1);
            if (rule.tools && rule.host >= 0) return refused(400, "host names an API host: not with the tools host");
            rule.status = intField(body, "status", 503, 0, 599);
            if (rule.status != 0 && rule.status < 100)
                return refused(400, "status must be 0 (answer normally) or 100-599");
            rule.times = intField(body, "times", 1, 1, 1000);
            rule.delayMs = intField(body, "delayMs", 0, 0, 600000);
            if (body.contains("drop") && !body["drop"].is_null()) {
                if (!body["drop"].is_boolean()) return refused(400, "drop must be true or false");
                rule.drop = body["drop"].get<bool>();
            }
            rule.bodyBytes = intField(body, "bodyBytes", 0, 0, 256 * 1024 * 1024);
            const std::string stream = textField(body, "stream");
            if (stream == "trickle") rule.stream = HttpReply::Stream::Trickle;
            else if (stream == "endless") rule.stream = HttpReply::Stream::Endless;
            else if (!stream.empty()) return refused(400, "stream must be \"trickle\" or \"endless\"");
            rule.trickleMs = intField(body, "trickleMs", 1000, 10, 60000);
            if (body.contains("dataText") && !body["dataText"].is_null())
                rule.dataText = QByteArray::fromStdString(textField(body, "dataText"));
            if (rule.tools && (rule.stream != HttpReply::Stream::None || rule.dataText || rule.bodyBytes > 0))
                return refused(400, "the tools host answers raw bodies: no envelope, stream or body size");
            if ((rule.stream != HttpReply::Stream::None || rule.dataText) && (rule.status == 0 || rule.drop))
                return refused(400, "a streamed or encrypted answer needs a status and no drop");
            if (body.contains("location") && !body["location"].is_null())
                rule.location = QByteArray::fromStdString(textField(body, "location"));
            if (body.contains("body") && !body["body"].is_null())
                rule.body = QByteArray::fromStdString(body["body"].is_string() ? body["body"].get<std::string>()
                                                                               : toText(body["body"]));
            rules_.push_back(std::move(rule));
            return done();
        }
        if (r.path == u"/control/token") {
            const std::string token = textField(body, "token");
            if (std::any_of(token.begin(), token.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; }))
                return refused(400, "token must not contain blanks or control characters");
            const int userId = intField(body, "userId", 1, 1, std::numeric_limits<int>::max());
            return done({{"token", store_.issueToken(userId, token)}, {"userId", userId}});
        }
        if (r.path == u"/control/revoke") {
            const std::string token = textField(body, "token");
            if (token.empty()) return refused(400, "token is required");
            store_.revoke(token);
            return done();
        }
        if (r.path == u"/control/reset") {
            rules_.clear();
            log_ = json::array();
            for (ApiHost& host : hosts_) {
                host.server->resume();
                host.mode = HostMode::Up;
            }
            return done();
        }
        for (const ControlRoute& route : ControlTable::all())
            if (r.path == QString::fromStdString(route.path)) return done(route.handler(body, store_));
    } catch (const std::exception& e) {
        return refused(400, e.what());
    }
    return refused(404, "unknown control path");
}

} // namespace tavrel::backend
