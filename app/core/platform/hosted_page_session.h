#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "base/di/container.h"

namespace tavrel::platform {

/// Ties the hosted pages' web profile to the signed-in account: when the stored user id
/// changes (sign-out, account deletion, a sign-in as another account) every hosted window is
/// closed and every site's cookies, cache and storage are forgotten, before the next hosted
/// page opens. Kept alive by start-up; it does nothing on its own first reading.
class HostedPageSession {
public:
    explicit HostedPageSession(di::Container& container);

private:
    void userIdChanged(const std::optional<QString>& userId);

    QPointer<di::Container> m_container;
    QString m_userId;
    di::Subscription m_listening;
};

extern const di::Provider<std::shared_ptr<HostedPageSession>> hostedPageSessionProvider;

} // namespace tavrel::platform
