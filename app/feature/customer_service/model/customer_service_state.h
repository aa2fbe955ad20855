#pragma once

#include <QString>
#include <variant>

namespace tavrel::customer_service {

/// Nothing to report; the start state.
struct CustomerServiceIdle {
    bool operator==(const CustomerServiceIdle&) const = default;
};
/// The last preparation failed; `message` is the text the user is shown.
struct CustomerServiceFailed {
    QString message;
    bool operator==(const CustomerServiceFailed&) const = default;
};

/// Idle or failed, matched exhaustively.
using CustomerServiceState = std::variant<CustomerServiceIdle, CustomerServiceFailed>;

/// "CustomerServiceState.idle()" or "CustomerServiceState.failed(message: …)".
QString toString(const CustomerServiceState& state);

} // namespace tavrel::customer_service
