#pragma once

#include <QString>
#include <optional>
#include <variant>

#include "base/json/json_reader.h"

namespace tavrel::float_ball {

/// How a tap opens the ball's page.
enum class FloatBallOpenType {
    /// In the client's campaign page.
    webview,
    /// In the system browser.
    external,
};

/// The open type of a service text: "external" and "browser" (exact case) open the system
/// browser; any other text, unknown ones included, opens the campaign page.
FloatBallOpenType floatBallOpenTypeOf(const QString& openType);

/// The service's promotion ball: whether it shows, its image and size, and the page it opens.
struct FloatBall {
    bool show = false;
    QString icon;
    QString openType = QStringLiteral("webview");
    QString url;
    bool closable = true;
    int width = 64;
    int height = 64;

    bool operator==(const FloatBall&) const = default;

    /// Shown only when the service wants it and there is an image to show.
    bool isVisible() const { return show && !icon.isEmpty(); }
    /// A tap opens something only when there is a page.
    bool isClickable() const { return !url.isEmpty(); }

    /// Missing or null members give the defaults, fractional sizes are truncated; a member of
    /// another JSON type fails the whole record (json::JsonError).
    static FloatBall fromJson(const json::Reader& r);
    /// The seven keys in the service's order.
    json::Json toJson() const;
};

/// The request failed in transport.
struct FloatBallNetwork {
    bool operator==(const FloatBallNetwork&) const = default;
};
/// Anything else; both parts are absent for a refusal by the service.
struct FloatBallUnexpected {
    std::optional<QString> error;
    std::optional<QString> stackTrace;
    bool operator==(const FloatBallUnexpected&) const = default;
};
/// Why the ball could not be loaded.
using FloatBallFailure = std::variant<FloatBallNetwork, FloatBallUnexpected>;

/// Nothing asked yet.
struct FloatBallInitial {
    bool operator==(const FloatBallInitial&) const = default;
};
/// The request is on its way.
struct FloatBallLoading {
    bool operator==(const FloatBallLoading&) const = default;
};
/// The service's record (visible or not).
struct FloatBallSuccess {
    FloatBall data;
    bool operator==(const FloatBallSuccess&) const = default;
};
/// The request failed; no ball shows.
struct FloatBallError {
    FloatBallFailure failure;
    bool operator==(const FloatBallError&) const = default;
};
using FloatBallState = std::variant<FloatBallInitial, FloatBallLoading, FloatBallSuccess, FloatBallError>;

} // namespace tavrel::float_ball
