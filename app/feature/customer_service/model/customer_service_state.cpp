#include "customer_service_state.h"

#include "base/async/async_value.h"

namespace tavrel::customer_service {

QString toString(const CustomerServiceState& state)
{
    return std::visit(overloaded{
                          [](const CustomerServiceIdle&) { return QStringLiteral("CustomerServiceState.idle()"); },
                          [](const CustomerServiceFailed& f) {
                              return QStringLiteral("CustomerServiceState.failed(message: ") + f.message
                                  + QLatin1Char(')');
                          },
                      },
                      state);
}

} // namespace tavrel::customer_service
