#pragma once

#include <QPointer>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/time/clock.h"
#include "app/feature/customer_service/model/customer_service_state.h"

namespace tavrel::customer_service {

/// The service's redirect to its customer-service page.
inline constexpr const char* kCustomerServicePath = "/api/redirect/customer-service";

/// The signed customer-service address on `apiDomain`: its path with one trailing "/" removed
/// plus the redirect path, the query "uid", "ts" (`epochSeconds`), "sign" (lower-case MD5 of
/// uid, ts and `signingKey`) and "lang" ("en" for an English language code, else "zh"), and
/// an empty fragment. Any query or fragment of the domain is dropped.
QString buildCustomerServiceUrl(const QString& apiDomain, const QString& languageCode, const QString& uid,
                                const QString& signingKey, qint64 epochSeconds);

/// Prepares the customer-service address for the signed-in user.
class CustomerServiceNotifier : public di::Notifier<CustomerServiceState> {
public:
    explicit CustomerServiceNotifier(di::Container& container) : m_container(&container) { }

    /// The resolved customer-service address, or none after a failure (then the state is
    /// failed with the text for the user). Everything but the redirect resolution runs at once.
    QCoro::Task<std::optional<QString>> prepareCustomerServiceUrl();
    /// Back to idle; nothing after the notifier is gone.
    void resetToIdle();

private:
    QPointer<di::Container> m_container;
};

/// Lives while the drawer watches it.
extern const di::NotifierProvider<CustomerServiceNotifier> customerServiceNotifierProvider;

/// The clock of the signed address's time stamp.

} // namespace tavrel::customer_service
