#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

#include "base/json/json_reader.h"

// The three messages a hosted campaign page and the client exchange. This unit needs nothing
// beyond base and Qt Core, so the fuzz build compiles it on its own.

namespace tavrel::activity::bridge {

/// Page to client: one call of a bridge method.
struct BridgeRequest {
    /// The page's call identifier, echoed by the answer; never empty.
    QString callId;
    /// The method's name, such as "user.getInfo"; never empty.
    QString method;
    /// Always a JSON object (empty when the page sent none, or no object).
    json::Json params = json::Json::object();
    bool operator==(const BridgeRequest&) const = default;

    /// The request in `text`, or nothing when it is no JSON object with non-empty string
    /// `callId` and `method`. Never throws.
    static std::optional<BridgeRequest> tryParse(QByteArrayView text);
    /// The object a page posts: callId, method, params.
    json::Json toJson() const;
};

/// Client to page: the answer to one request.
struct BridgeResponse {
    QString callId;
    /// 0 is success.
    int code = 0;
    std::optional<json::Json> data;
    std::optional<QString> msg;
    bool operator==(const BridgeResponse&) const = default;

    /// Code 0 with `data` and no message.
    static BridgeResponse ok(QString callId, std::optional<json::Json> data = std::nullopt);
    /// `code` with `msg` and no data.
    static BridgeResponse error(QString callId, int code, QString msg);
    /// Keys callId, code, data (when present), msg (when present), in this order.
    json::Json toJson() const;
};

/// Client to page: an event that answers no request ("loginChanged").
struct BridgeEvent {
    QString event;
    json::Json data = json::Json::object();
    bool operator==(const BridgeEvent&) const = default;

    /// Keys type ("event"), event, data, in this order.
    json::Json toJson() const;
};

} // namespace tavrel::activity::bridge
